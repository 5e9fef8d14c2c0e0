// Renders the processor editors and the level and loudness meter views (with a signal through
// those that show one) into PNG files, in the language of the environment (LANG) at the display
// scale given:
//   klangorn_shots processor-editors --out FOLDER --scale 1|2
#include "plugins/VVstPluginInstance.h"
#include "processors/analysis/VOscilloscope.h"
#include "processors/analysis/VPhasescope.h"
#include "processors/analysis/VSpectrum.h"
#include "processors/dynamics/VDeEsser.h"
#include "processors/dynamics/VLimiter.h"
#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "processors/effects/VAmplification.h"
#include "processors/effects/VChorus.h"
#include "processors/effects/VDelay.h"
#include "processors/effects/VDither.h"
#include "processors/effects/VEqualizer.h"
#include "processors/effects/VFadeEnvelope.h"
#include "processors/effects/VNoiseGenerator.h"
#include "processors/effects/VPhaser.h"
#include "processors/effects/VStereoEnhancer.h"
#include "processors/filters/VTextBookFilter.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "processors/reverb/VReverb.h"
#include "processors/reverb/VSimpleStereoReverb.h"
#include "processors/separation/VStereoSourceSeparation.h"
#include "processors/spectral/VAutotune.h"
#include "processors/spectral/VDoppler.h"
#include "processors/spectral/VNoiseReduction.h"
#include "processors/spectral/VPhaseVocoder.h"
#include "ui/processor_editors/VDeEsserView.h"
#include "ui/processor_editors/VEqualizerView.h"
#include "ui/processor_editors/VGenericPluginEditor.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VLimiterView.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VMultiBandCompressorView.h"
#include "ui/processor_editors/VOscilloscopeView.h"
#include "ui/processor_editors/VPhasescopeView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"
#include "ui/processor_editors/VRealtimeSpectrumView.h"
#include "ui/processor_editors/VSingleBandCompressorView.h"
#include "ui/processor_editors/VTextBookFilterView.h"

#include "ShotToolSupport.h"

#include <cmath>

namespace
{
/** The level meter with fixed peaks instead of a playing engine. */
struct SignalLevelMeterView : VLevelMeterView
{
    using VLevelMeterView::VLevelMeterView;
    // Fixed peaks for even and odd channels: 0.5 is about 6 dB below full scale, and 1.05 is
    // slightly above it, so the picture shows a normal level beside an overload.
    float readPeak (int channel) const override { return channel % 2 == 0 ? 0.5f : 1.05f; }
};

/** The loudness meter a minute into a programme. */
struct SignalLoudnessMeterView : VLoudnessMeterView
{
    using VLoudnessMeterView::VLoudnessMeterView;
    // The second argument does not matter here. Channel 0 reads about -3.1 dB and the others about
    // -1.4 dB.
    float readPeak (int channel, int) const override { return channel == 0 ? 0.7f : 0.85f; }
    // Hands out the public member below, so a caller sets the reading simply by assigning to it
    // before the view asks.
    Loudness readLoudness() const override { return loudness; }
    // Starting values only: saveMeters() assigns all five anew before each history entry it
    // pushes.
    Loudness loudness { -16.5, -19.2, -23.0, -28.0, -17.5 };
};

// Paints the view over and over into an image that is thrown away, so that whatever it carries
// from one paint to the next has moved on before save() takes the real picture. No message loop
// runs here, so timers do not fire in between.
void settle (juce::Component& view, int paints)
{
    // An image needs at least one pixel each way, so a view without a size still gets a valid 1 by
    // 1 target.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()), true);
    for (int i = 0; i < paints; ++i)
    {
        // A new context for each pass starts with a clean clip region and transform.
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}

// Each picture has its own scope with a new meter and view. The view is declared after its meter
// and so is destroyed before it, which matters because it refers to the meter.
bool saveMeters (const juce::File& out, float scale, const juce::String& suffix)
{
    // Results are joined with &=, which evaluates its right side even when ok is already false.
    // One failed file therefore does not stop the later pictures, but the final result stays
    // false.
    bool ok = true;
    {
        VLevelMeter meter;
        SignalLevelMeterView view (meter, shotUiContext().engine);
        settle (view, 40);
        ok &= save (view, scale, out.getChildFile ("level-meter-" + suffix));
    }
    {
        VLevelMeter meter;
        // Eight separate channels in and out. The layout is set before the view is built, so the
        // view's constructor already meets the meter after the change. Channels 0, 2, 4 and 6 then
        // read 0.5 and the others 1.05.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (8));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (8));
        meter.setBusesLayout (layout);
        SignalLevelMeterView view (meter, shotUiContext().engine);
        settle (view, 40);
        ok &= save (view, scale, out.getChildFile ("level-meter-8ch-" + suffix));
    }
    {
        VLoudnessMeter meter;
        SignalLoudnessMeterView view (meter, shotUiContext().engine);
        // 300 steps of 0.2 s make the minute of history. The time is only calculated, so the loop
        // does not wait.
        for (int i = 0; i < 300; ++i)
        {
            const double t = i * 0.2;
            // Each value swings around its own centre at its own speed, so the curves stay apart.
            // The first moves between -23 and -13 about every 7 s, while the third stays within
            // half a unit of -23.
            view.loudness = { -18.0 + 5.0 * std::sin (t * 0.9), -20.0 + 2.0 * std::sin (t * 0.2),
                              -23.0 + 0.5 * std::sin (t * 0.05), -29.0 + std::sin (t * 0.1), -16.0 + std::sin (t * 0.07) };
            // Comes after the assignment, so that an entry read through readLoudness() holds this
            // step's values and not the previous ones.
            view.pushHistory();
        }
        settle (view, 30);
        ok &= save (view, scale, out.getChildFile ("loudness-meter-" + suffix));
    }
    {
        VLoudnessMeter meter;
        // The plain view is used here, without the fixed readings, and no audio is fed: the
        // picture shows the meter just after it was prepared at the low rate of 8000 Hz.
        meter.prepareToPlay (8000.0, 512);
        VLoudnessMeterView view (meter, shotUiContext().engine);
        ok &= save (view, scale, out.getChildFile ("loudness-meter-8000hz-" + suffix));
    }
    return ok;
}

/** The Engineering Filter, a band-pass with noise running through it (so its spectrum follows
    the curve), showing its magnitude and then its phase response. */
bool saveEngineeringFilter (const juce::File& out, float scale, const juce::String& suffix)
{
    VTextBookFilter filter;
    filter.prepareToPlay (44100.0, 512);
    // Pairs of parameter index and value. The two cutoffs put the pass band between 400 Hz and 4
    // kHz.
    const std::pair<int, float> settings[] = { { VTextBookFilter::familyParameter, 2.0f }, { VTextBookFilter::kindParameter, 3.0f },
                                               { VTextBookFilter::orderParameter, 4.0f }, { VTextBookFilter::passRippleParameter, 0.5f },
                                               { VTextBookFilter::cutoff1Parameter, 400.0f }, { VTextBookFilter::cutoff2Parameter, 4000.0f } };
    for (const auto& [index, value] : settings)
        filter.setParameterValue (index, value, true);
    // The caller owns the editor, while the processor keeps a plain pointer to it as its active
    // editor. That is why editorBeingDeleted() has to be called further down.
    std::unique_ptr<juce::AudioProcessorEditor> editor (filter.createEditorIfNeeded());
    auto* view = dynamic_cast<VTextBookFilterView*> (editor.get());
    if (view == nullptr)
        return false;

    // A fixed seed gives the same noise on every run, so pictures from two runs can be compared.
    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Runs at least 30 rounds so that the spectrum has signal to follow, then goes on until the
    // view reports its response as up to date. The limit of 400 rounds, about 8 s of waiting at 20
    // ms each, keeps the tool from hanging.
    for (int i = 0; i < 400 && (i < 30 || ! view->isResponseUpToDate()); ++i)
    {
        // White noise between -0.25 and 0.25, drawn separately for each channel. The block is
        // refilled each round because processBlock() works in place and leaves its output there.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < block.getNumSamples(); ++k)
                block.setSample (c, k, 0.5f * (random.nextFloat() - 0.5f));
        filter.processBlock (block, midi);
        // Timers and asynchronous updates of the editor are delivered by the message loop, so it
        // has to run between the blocks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    bool ok = save (*view, scale, out.getChildFile ("engineering-filter-" + suffix));
    // The synchronous notification runs the button's listeners before this call returns, so the
    // next snapshot already shows the phase response.
    view->getPhaseResponseButton().setToggleState (true, juce::sendNotificationSync);
    ok &= save (*view, scale, out.getChildFile ("engineering-filter-phase-" + suffix));
    // Makes the processor forget its active editor while that editor still exists. The unique_ptr
    // deletes it on return, before the filter, which was declared earlier.
    filter.editorBeingDeleted (editor.get());
    return ok;
}

/** Seconds of a 440 Hz sine swelling and falling every two seconds, through the processor. */
void feedSwellingSine (VDynamicsProcessor& processor, double seconds)
{
    constexpr int blockSize = 512;
    // Keeps counting across calls, and across processors too, so that the sine and its swell
    // continue without a jump when saveDynamics() feeds the signal in short pieces.
    static int frame = 0;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // The length is rounded up to whole blocks: 0.05 s is 2205 samples, which gives 5 blocks or
    // 2560 samples.
    for (int done = 0; done < (int) (seconds * 44100.0); done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i, ++frame)
        {
            const double t = frame / 44100.0;
            // The squared sine repeats every two seconds: the level is 0.15 at t = 0, 0.95 at t =
            // 1 and 0.15 again at t = 2.
            const double level = 0.15 + 0.8 * std::pow (std::sin (juce::MathConstants<double>::pi * t / 2.0), 2.0);
            const auto x = (float) (level * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
            block.setSample (0, i, x);
            // The right channel is about 3 dB quieter, so the two channels can be told apart.
            block.setSample (1, i, 0.7f * x);
        }
        processor.processBlock (block, midi);
    }
}

/** A dynamics editor with its trace filled, then showing the spectrum of the same signal. */
template <typename Editor>
bool saveDynamics (VDynamicsProcessor& processor, const juce::String& name, const juce::File& out, float scale,
                   const juce::String& suffix)
{
    processor.prepareToPlay (44100.0, 512);
    // Editor names the view class expected for this processor. If the created editor is of another
    // class, the cast gives null and the picture counts as failed.
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return false;
    // Five seconds hold two and a half swells, so the trace shows the level both rising and
    // falling.
    feedSwellingSine (processor, 5.0);
    bool ok = save (*editor, scale, out.getChildFile (name + "-scrollscope-" + suffix));

    editor->getScopeArea().getSpectrumToggle().setToggleState (true, juce::sendNotificationSync);
    // No message loop runs here, so the spectrum's timer is called by hand after each piece of
    // signal. Twenty ticks with 5 blocks each pass about 1.2 s of audio.
    for (int tick = 0; tick < 20; ++tick)
    {
        feedSwellingSine (processor, 0.05);
        editor->getScopeArea().getSpectrumView().timerCallback();
    }
    ok &= save (*editor, scale, out.getChildFile (name + "-spectrum-" + suffix));
    // The processor belongs to the caller and outlives the editor, so it must drop its pointer
    // before the editor is deleted on return.
    processor.editorBeingDeleted (editor.get());
    return ok;
}

/** The de-esser's meters in a burst of sibilance: a quiet 300 Hz tone with a loud 9 kHz one. */
bool saveDeEsser (const juce::File& out, float scale, const juce::String& suffix)
{
    VDeEsser deEsser;
    deEsser.setParameterValue (VDeEsser::thresholdIndex, -40.0f, false);
    deEsser.setParameterValue (VDeEsser::reductionIndex, 20.0f, false);
    deEsser.prepareToPlay (44100.0, 512);
    std::unique_ptr<VDeEsserView> editor (dynamic_cast<VDeEsserView*> (deEsser.createEditorIfNeeded()));
    if (editor == nullptr)
        return false;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // A tenth of a second, rounded up to 9 blocks or 4608 samples.
    for (int start = 0; start < 4410; start += 512)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                // Time is counted from the start of the burst and not of the block, so both tones
                // run on smoothly over the block borders. The 9 kHz tone has 8 times the amplitude
                // of the low one, about 18 dB more.
                const double t = (start + i) / 44100.0;
                block.setSample (c, i, (float) (0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * t)
                                                + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 9000.0 * t)));
            }
        deEsser.processBlock (block, midi);
    }
    // One tick by hand lets the view take up the state left by the last block, as its timer does
    // not fire without a message loop.
    editor->timerCallback();
    const bool ok = save (*editor, scale, out.getChildFile ("deesser-" + suffix));
    deEsser.editorBeingDeleted (editor.get());
    return ok;
}

/** The Equalizer with a few bands moved and pink-ish noise through it, its spectrum settled. */
bool saveEqualizer (const juce::File& out, float scale, const juce::String& suffix)
{
    VEqualizer equalizer;
    equalizer.prepareToPlay (44100.0, 512);
    // Band parameters lie in groups of three, so 4 * 3 is the first of band 4 and 4 * 3 + 2 its
    // third. Band 4 gets 1000 and 6, band 7 gets -9 in its third, and band 0 gets 100 and 4.
    // Parameters not listed keep their defaults.
    const std::pair<int, float> settings[] = { { 4 * 3, 1000.0f }, { 4 * 3 + 2, 6.0f }, { 7 * 3 + 2, -9.0f },
                                               { 0, 100.0f }, { 2, 4.0f }, { VEqualizer::firstSwitchParameter, 1.0f } };
    for (const auto& [index, value] : settings)
        equalizer.setParameterValue (index, value, false);
    std::unique_ptr<VEqualizerView> editor (dynamic_cast<VEqualizerView*> (equalizer.createEditorIfNeeded()));
    if (editor == nullptr)
        return false;

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // State of the low-pass below. It lives outside the loops so that the noise continues from
    // block to block.
    float low = 0.0f;
    for (int tick = 0; tick < 40; ++tick)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // A one-pole low-pass that keeps 97 % of its last value, which puts its corner near
            // 210 Hz at 44.1 kHz.
            low = 0.97f * low + 0.03f * (random.nextFloat() - 0.5f);
            // A little unfiltered noise is added so that the treble does not vanish from the
            // spectrum.
            const float x = 0.5f * low + 0.05f * (random.nextFloat() - 0.5f);
            block.setSample (0, i, x);
            block.setSample (1, i, 0.8f * x);
        }
        equalizer.processBlock (block, midi);
        // The spectrum takes one step per block, called directly because the message loop is not
        // running.
        editor->getSpectrumView().timerCallback();
    }
    // The curve is computed on the editor's thread.
    for (int wait = 0; wait < 200 && editor->getResponseWorker().isBusy(); ++wait)
        juce::Thread::sleep (5);
    const bool ok = save (*editor, scale, out.getChildFile ("equalizer-" + suffix));
    equalizer.editorBeingDeleted (editor.get());
    return ok;
}

/** Editors draw on the processor window's background. */
bool saveOnBackground (juce::Component& editor, float scale, const juce::File& file)
{
    // A local parent that exists only for the snapshot. Its opaque fill shows wherever the editor
    // leaves its own area unpainted.
    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff33363a)); }
    } background;
    // Takes the editor's size, because save() pictures the background's local bounds and would
    // otherwise cut the editor off.
    background.setSize (editor.getWidth(), editor.getHeight());
    background.addAndMakeVisible (editor);
    // Editors with timers (the Doppler's source mark) show what their first ticks read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const bool ok = save (background, scale, file);
    // The background does not own the editor. Taking it out returns it to the caller without a
    // parent before the background goes out of scope.
    background.removeChildComponent (&editor);
    return ok;
}

/** Two seconds of a stereo test signal, block by block, through an analyser. */
void analyse (juce::AudioProcessor& processor, const std::function<void()>& afterBlock = {})
{
    constexpr double rate = 44100.0;
    processor.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // 88200 samples need 173 blocks, so the signal runs slightly past two seconds.
    for (int start = 0; start < 2 * (int) rate; start += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const double t = (start + i) / rate;
            const double tau = juce::MathConstants<double>::twoPi;
            // Both channels share 440 Hz, but the right one is shifted by 0.6 radians and each has
            // its own overtone. They are therefore related without being equal, which gives the
            // phasescope a figure wider than a line.
            block.setSample (0, i, (float) (0.5 * std::sin (tau * 440.0 * t) + 0.12 * std::sin (tau * 1320.0 * t)));
            block.setSample (1, i, (float) (0.4 * std::sin (tau * 440.0 * t + 0.6) + 0.1 * std::sin (tau * 2200.0 * t)));
        }
        processor.processBlock (block, midi);
        // An empty std::function tests as false, so callers that need no work between blocks can
        // leave the argument out.
        if (afterBlock)
            afterBlock();
    }
}

// These views are built directly on their processors and not through createEditorIfNeeded(), so
// there is no active editor to sign off afterwards.
bool saveAnalysers (const juce::File& out, float scale, const juce::String& suffix)
{
    bool ok = true;
    {
        VOscilloscope scope;
        VOscilloscopeView view (scope);
        // One tick per block stands in for the view's timer, so the trace advances along with the
        // signal.
        analyse (scope, [&view] { view.timerCallback(); });
        ok &= saveOnBackground (view, scale, out.getChildFile ("oscilloscope-" + suffix));
    }
    {
        VPhasescope scope;
        VPhasescopeView view (scope);
        analyse (scope);
        // This view has two timers, told apart by their ids. Each is fired once after the whole
        // signal has passed.
        view.timerCallback (VPhasescopeView::goniometerTimer);
        view.timerCallback (VPhasescopeView::correlationTimer);
        ok &= saveOnBackground (view, scale, out.getChildFile ("phasescope-" + suffix));
    }
    // The graph type is also the value of parameter 0. Each type gets a new processor and view, so
    // the second picture takes over nothing from the first.
    for (const int graphType : { VRealtimeSpectrumView::lineId, VRealtimeSpectrumView::barId })
    {
        VSpectrum spectrum;
        spectrum.setParameterValue (0, (float) graphType, false);
        VRealtimeSpectrumView view (spectrum);
        // Smoothing builds up over time and is therefore ticked after every block, whereas the
        // pitch timer below fires once at the end.
        analyse (spectrum, [&view] { view.timerCallback (VRealtimeSpectrumView::smoothingTimer); });
        view.timerCallback (VRealtimeSpectrumView::pitchTimer);
        const auto name = graphType == VRealtimeSpectrumView::lineId ? "spectrum-line-" : "spectrum-bar-";
        ok &= save (view, scale, out.getChildFile (name + suffix));
    }
    return ok;
}

/** A noise reduction that has learnt the profile of two seconds of hiss with a hum. */
std::unique_ptr<VInternalAudioProcessor> makeNoiseReductionWithProfile()
{
    auto processor = std::make_unique<VNoiseReduction>();
    // 88200 samples are two seconds at 44.1 kHz. The channel count comes from the processor, so
    // the profile is learnt for each channel it handles.
    juce::AudioBuffer<float> noise (processor->getNumChannels(), 88200);
    juce::Random random (7);
    for (int c = 0; c < noise.getNumChannels(); ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, 0.02f * (random.nextFloat() - 0.5f) + 0.05f * std::sin (0.0142f * (float) i));
    processor->learnNoiseProfileFrom (noise);
    return processor;
}

} // namespace

int saveProcessorEditorShots (const juce::File& out, float scale)
{
    // The meters render their scales for the display's pixel density.
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    // Comes before the first createEditorIfNeeded() call, since the helpers below cast the editors
    // they get to particular view classes.
    VProcessorEditorRegistry::registerBuiltInEditors (shotUiContext().engine);
    const auto suffix = shotSuffix (scale);
    bool ok = saveMeters (out, scale, suffix);
    ok &= saveAnalysers (out, scale, suffix);
    ok &= saveEngineeringFilter (out, scale, suffix);
    ok &= saveEqualizer (out, scale, suffix);

    // Pairs the start of a file name with a function that makes the processor. The functions run
    // only in the loop at the end, so one of these processors exists at a time.
    const std::pair<const char*, std::function<std::unique_ptr<VInternalAudioProcessor>()>> editors[] = {
        { "amplification", []
          {
              // The widest value the faders' boxes show.
              auto amplification = std::make_unique<VAmplification>();
              // The channel number serves directly as the parameter index, one fader per channel.
              for (int channel = 0; channel < amplification->getTotalNumInputChannels(); ++channel)
                  amplification->setParameterValue (channel, -60.0f, false);
              return amplification;
          } },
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
        { "fade", []
          {
              auto fade = std::make_unique<VFadeEnvelope>();
              // The curve rises from 0 to 0.8 at x = 0.3, sinks to 0.6 at 0.7 and ends at 0. The
              // second array has as many values as there are points.
              fade->curveChanged (juce::Array<juce::Point<float>> (juce::Point<float> (0.0f, 0.0f), juce::Point<float> (0.3f, 0.8f),
                                                                   juce::Point<float> (0.7f, 0.6f), juce::Point<float> (1.0f, 0.0f)),
                                  juce::Array<float> (0.4f, 1.0f, 3.0f, 1.0f));
              return fade;
          } },
        { "doppler", []
          {
              // A pass from left to right above the listener; the editor marks the source at its start.
              auto doppler = std::make_unique<VDoppler>();
              for (auto p : { juce::Point<float> (0.05f, 0.3f), juce::Point<float> (0.5f, 0.1f), juce::Point<float> (0.95f, 0.35f) })
                  doppler->getPathData().addPoint (p);
              // Called once after the last point, so the path is built from all three and not from
              // a part of them.
              doppler->rebuildPath();
              return doppler;
          } },
        { "delay", [] { return std::make_unique<VDelay>(); } },
        { "reverb", [] { return std::make_unique<VReverb>(); } },
    };
    {
        VSingleBandCompressor compressor;
        // Settings are made before saveDynamics(), which prepares the processor and creates its
        // editor, so both start from these values.
        compressor.setParameterValue (VSingleBandCompressor::ratioSetting, 6.0f, false);
        compressor.setParameterValue (VSingleBandCompressor::thresholdSetting, -20.0f, false);
        ok &= saveDynamics<VSingleBandCompressorView> (compressor, "compressor", out, scale, suffix);
        VLimiter limiter;
        limiter.setParameterValue (VLimiter::thresholdIndex, -12.0f, false);
        ok &= saveDynamics<VLimiterView> (limiter, "limiter", out, scale, suffix);
        VMultiBandCompressor multiband;
        for (int band = 0; band < VMultiBandCompressor::numBands; ++band)
        {
            // Each band takes up 7 consecutive parameters in the order of the single band
            // compressor, so the ratio of band 2 is at 14 + ratioSetting.
            multiband.setParameterValue (band * 7 + VSingleBandCompressor::ratioSetting, 6.0f, false);
            multiband.setParameterValue (band * 7 + VSingleBandCompressor::thresholdSetting, -20.0f, false);
        }
        ok &= saveDynamics<VMultiBandCompressorView> (multiband, "multiband", out, scale, suffix);
        ok &= saveDeEsser (out, scale, suffix);
    }
    {
        // The parameters of a Debian plug-in, as its processor window shows them.
        juce::String error;
        // A plug-in that cannot be created only means that its picture is left out: ok stays as it
        // was, so the tool also succeeds on machines without it.
        if (auto plugin = VVstPluginInstance::create (juce::File ("/usr/lib/vst/3BandEQ-vst.so"), 44100.0, 512, error))
        {
            // The editor refers to the plug-in and is declared inside its scope, so it is
            // destroyed first.
            VGenericPluginEditor editor (*plugin);
            ok &= saveOnBackground (editor, scale, out.getChildFile ("generic-plugin-" + suffix));
        }
        // One whose values carry their own units ("0 samp", "20.0 °C").
        if (auto plugin = VVstPluginInstance::create (juce::File ("/usr/lib/vst/lsp-plugins/comp-delay-mono.so"), 44100.0, 512, error))
        {
            VGenericPluginEditor editor (*plugin);
            ok &= saveOnBackground (editor, scale, out.getChildFile ("generic-plugin-lsp-" + suffix));
        }
    }
    for (const auto& [name, make] : editors)
    {
        auto processor = make();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        if (editor == nullptr)
            return 1;
        // The finished name reads, for example, "chorus-en-scale2.png".
        ok &= saveOnBackground (*editor, scale, out.getChildFile (juce::String (name) + "-" + suffix));
    }
    // The scale factor belongs to the Desktop singleton and would outlast this function, so it is
    // set back to 1 for whatever runs next.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    return ok ? 0 : 1;
}
