// Renders the level meter and loudness meter views (with a signal on them) and the plain processor
// editors into PNG files, in the language of the environment (LANG) at the display scale given:
//   klangorn_processor_editor_shots --out FOLDER --scale 1|2   (scripts/processor-editor-shots.sh runs all four)
#include "processors/VDither.h"
#include "processors/effects/VChorus.h"
#include "processors/effects/VNoiseGenerator.h"
#include "processors/effects/VPhaser.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "processors/reverb/VSimpleStereoReverb.h"
#include "processors/effects/VStereoEnhancer.h"
#include "processors/separation/VStereoSourceSeparation.h"
#include "processors/spectral/VNoiseReduction.h"
#include "processors/spectral/VPhaseVocoder.h"
#include "processors/spectral/VAutotune.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

#include "ShotToolSupport.h"

#include <cmath>

namespace
{
/** The level meter with fixed peaks instead of a playing engine. */
struct SignalLevelMeterView : VLevelMeterView
{
    using VLevelMeterView::VLevelMeterView;
    // Even channels read 0.5, about -6 dB as a linear gain, and odd ones 1.05, about +0.4 dB, so
    // one picture shows levels both below and above full scale.
    float readPeak (int channel) const override { return channel % 2 == 0 ? 0.5f : 1.05f; }
};

/** The loudness meter a minute into a programme. */
struct SignalLoudnessMeterView : VLoudnessMeterView
{
    using VLoudnessMeterView::VLoudnessMeterView;
    float readPeak (int channel, int) const override { return channel == 0 ? 0.7f : 0.85f; }
    // Returns the member as it stands, so saveMeters can change the reading between two calls of
    // pushHistory.
    Loudness readLoudness() const override { return loudness; }
    // Holds only until saveMeters assigns the whole struct in its loop; the five values follow the
    // field order of Loudness.
    Loudness loudness { -16.5, -19.2, -23.0, -28.0, -17.5 };
};

// Paints the view repeatedly into a scratch image that is then dropped, so any state the view
// moves on while painting has advanced before save takes the real picture.
void settle (juce::Component& view, int paints)
{
    // JUCE images need a positive width and height, so a view without a size still gets a 1 x 1
    // image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()), true);
    for (int i = 0; i < paints; ++i)
    {
        // A new context for each pass starts with a full clip and no leftover transform from the
        // pass before.
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}

// Each block builds its own meter first and the view on it second, so the view is destroyed before
// the meter it refers to. A failed save only clears ok, and the remaining pictures are still
// tried.
bool saveMeters (const juce::File& out, float scale, const juce::String& suffix)
{
    bool ok = true;
    {
        VLevelMeter meter;
        SignalLevelMeterView view (meter);
        settle (view, 40);
        ok &= save (view, scale, out.getChildFile ("level-meter-" + suffix));
    }
    {
        VLevelMeter meter;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (8));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (8));
        // The eight-channel layout is requested before the view is constructed on the meter. By
        // the rule in readPeak, channels 0, 2, 4 and 6 then read 0.5 and the others 1.05.
        meter.setBusesLayout (layout);
        SignalLevelMeterView view (meter);
        settle (view, 40);
        ok &= save (view, scale, out.getChildFile ("level-meter-8ch-" + suffix));
    }
    {
        VLoudnessMeter meter;
        SignalLoudnessMeterView view (meter);
        // 300 steps of 0.2 s cover t from 0 to 59.8, one minute of history. The first value swings
        // quickly between -23 and -13, with a period of about 7 s, while the third drifts by at
        // most 0.5 around -23.
        for (int i = 0; i < 300; ++i)
        {
            const double t = i * 0.2;
            view.loudness = { -18.0 + 5.0 * std::sin (t * 0.9), -20.0 + 2.0 * std::sin (t * 0.2),
                              -23.0 + 0.5 * std::sin (t * 0.05), -29.0 + std::sin (t * 0.1), -16.0 + std::sin (t * 0.07) };
            // Has to follow the assignment above, or the step would go by with the previous
            // reading.
            view.pushHistory();
        }
        settle (view, 30);
        ok &= save (view, scale, out.getChildFile ("loudness-meter-" + suffix));
    }
    {
        // Uses the plain view without fixed readings and without settle, on a meter prepared for
        // 8000 Hz that has not been given any audio.
        VLoudnessMeter meter;
        meter.prepareToPlay (8000.0, 512);
        VLoudnessMeterView view (meter);
        ok &= save (view, scale, out.getChildFile ("loudness-meter-8000hz-" + suffix));
    }
    return ok;
}

/** A noise reduction that has learnt the profile of two seconds of hiss with a hum. */
std::unique_ptr<VInternalAudioProcessor> makeNoiseReductionWithProfile()
{
    auto processor = std::make_unique<VNoiseReduction>();
    // 88200 samples are the two seconds at 44100 Hz.
    juce::AudioBuffer<float> noise (processor->getNumChannels(), 88200);
    // The fixed seed gives the same hiss on every run, so pictures from different runs can be
    // compared.
    juce::Random random (7);
    // The hiss stays within -0.01 and 0.01 and differs between channels. The hum has an amplitude
    // of 0.05 and the same phase in each channel; 0.0142 radians per sample is close to 100 Hz at
    // 44100 Hz.
    for (int c = 0; c < noise.getNumChannels(); ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, 0.02f * (random.nextFloat() - 0.5f) + 0.05f * std::sin (0.0142f * (float) i));
    processor->learnNoiseProfileFrom (noise);
    return processor;
}

int run (const juce::File& out, float scale)
{
    // The meters render their scales for the display's pixel density.
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    VProcessorEditorRegistry::registerBuiltInEditors();
    const auto suffix = shotSuffix (scale);
    bool ok = saveMeters (out, scale, suffix);

    // Pairs the stem of each file name with a factory, so a processor is created only when its
    // turn comes and is gone before the next one.
    const std::pair<const char*, std::function<std::unique_ptr<VInternalAudioProcessor>()>> editors[] = {
        { "pitch-correction", [] { return std::make_unique<VAutotune>(); } },
        { "noise-generator", [] { return std::make_unique<VNoiseGenerator>(); } },
        { "chorus", [] { return std::make_unique<VChorus>(); } },
        { "phaser", [] { return std::make_unique<VPhaser>(); } },
        { "simple-reverb", [] { return std::make_unique<VSimpleStereoReverb>(); } },
        { "dither", [] { return std::make_unique<VDither>(); } },
        { "vocal-removal", [] { return std::make_unique<VStereoSourceSeparation>(); } },
        { "noise-reduction", [] { return makeNoiseReductionWithProfile(); } },
        { "time-and-pitch", [] { return std::make_unique<VPhaseVocoder>(); } },
        { "stereo-enhancer", [] { return std::make_unique<VStereoEnhancer>(); } },
    };
    for (const auto& [name, make] : editors)
    {
        // Declared before the editor so that it is destroyed after it; a JUCE editor refers to its
        // processor until its own destructor has run.
        auto processor = make();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        // A processor without an editor ends the run at once, whereas a failed save lets the loop
        // go on.
        if (editor == nullptr)
            return 1;
        // Editors draw on the processor window's background.
        struct Background : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff33363a)); }
        } background;
        background.setSize (editor->getWidth(), editor->getHeight());
        background.addAndMakeVisible (*editor);
        ok &= save (background, scale, out.getChildFile (juce::String (name) + "-" + suffix));
        // The background does not own the editor. Detaching it here leaves the unique_ptr as the
        // one place that deletes it.
        background.removeChildComponent (editor.get());
    }
    // The scale factor belongs to the whole desktop, not to this run, so it is put back to 1.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    return runShotTool (argc, argv, "processor-editor-shots", run);
}
