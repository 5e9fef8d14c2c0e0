// The preview window: the editor above the transport bar as the main view stacks them, over a
// generated stereo file, drawn in English and Chinese at display scale 1 and 2 in the states a
// user meets (empty, whole file, 10 s, sample level with handles, a selection, the spectrogram, a
// recording). With KLANGORN_SHOT_DIR set the images are written there as PNG
// (scripts/shots.sh editors).
#include "EditorViewTestSupport.h"
#include "EngineTestSupport.h"

#include "ui/editor/VSpectralView.h"
#include "ui/editor/VTransportView.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
/** Two voices under a slow swell and a pulse every half second, different in each channel. */
float previewSample (int channel, int frame)
{
    const double t = frame / 44100.0;
    const double twoPi = juce::MathConstants<double>::twoPi;
    const double swell = 0.25 + 0.55 * std::abs (std::sin (twoPi * t / 7.3));
    const double pulse = std::exp (-8.0 * std::fmod (t, 0.5));
    const double voice = 0.55 * std::sin (twoPi * (channel == 0 ? 220.0 : 277.2) * t)
                         + 0.3 * std::sin (twoPi * 659.3 * t + channel);
    return (float) juce::jlimit (-0.98, 0.98, swell * (0.6 + 0.4 * pulse) * voice);
}

/** The editor above the transport bar, 80 % and 20 % of the height, as in the main view. */
class PreviewWindow : public juce::Component
{
public:
    static constexpr double editorShare = 0.8;

    PreviewWindow()
    {
        addAndMakeVisible (editor);
        addAndMakeVisible (transport);
        setOpaque (true);
    }

    void resized() override
    {
        const int editorHeight = (int) (getHeight() * editorShare);
        editor.setBounds (0, 0, getWidth(), editorHeight);
        transport.setBounds (0, editorHeight, getWidth(), getHeight() - editorHeight);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    VAudioEditorView editor { programUiContext() };
    VTransportView transport { programUiContext() };
};

constexpr int windowWidth = 1000;
constexpr int windowHeight = 620;
constexpr int fileFrames = 30 * 44100;

class EditorPreview : public ::testing::Test
{
protected:
    void TearDown() override
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    /** Redraws everything at the display's scale and writes the shot. */
    juce::Image shoot (PreviewWindow& window, float scale, const juce::String& name)
    {
        window.editor.refreshAllViews();
        window.editor.refreshPlayHeads();
        pumpMessages (80);
        const auto image = renderComponentAt (window, scale);
        writeShot (image, "editor-" + name + "-" + language + "-scale" + juce::String ((int) scale));
        return image;
    }

    /** Pixels of a colour inside the waveform view's area of a shot. */
    int countInWaveform (PreviewWindow& window, const juce::Image& image, float scale, juce::Colour colour)
    {
        const auto area = window.getLocalArea (&window.editor.getWaveformView(), window.editor.getWaveformView().getLocalBounds());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                n += sameColour (image.getPixelAt ((int) (x * scale), (int) (y * scale)), colour, 12) ? 1 : 0;
        return n;
    }

    juce::String language;
};
} // namespace

TEST_F (EditorPreview, ShotsInEnglishAndChineseAtScaleOneAndTwo)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    for (const char* lang : { "en", "zh" })
    {
        language = lang;
        const bool chinese = language == "zh";
        ScopedLanguage scopedLanguage (chinese ? "zh_CN.UTF-8" : "en_US.UTF-8");
        juce::LocalisedStrings::setCurrentMappings (
            chinese ? new juce::LocalisedStrings (VLookAndFeel::getResourceFile (VSettings::translationFileName), false) : nullptr);
        for (const float scale : { 1.0f, 2.0f })
        {
            ScopedTestEngine engine (512, testInput);
            // Each engine's shutdown deletes the look-and-feel singletons: the default one is set
            // again, or the texts drawn in the default font lose the Chinese face at scale 2.
            juce::LookAndFeel::setDefaultLookAndFeel (VLookAndFeel::getInstance());
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);
            PreviewWindow window;
            PeerInput input (window, { 10, 10, windowWidth, windowHeight });
            auto& editor = window.editor;
            const auto waveColour = juce::Colour (VAudioThumbnailView::waveformColour);

            auto empty = shoot (window, scale, "empty");
            EXPECT_TRUE (editor.showsEmptyState());
            const int emptyWave = countInWaveform (window, empty, scale, waveColour);   // the logo's few

            auto* file = engine.openDocument (fileFrames, 2, previewSample);
            ASSERT_NE (file, nullptr);
            window.transport.audioEngineCurrentFileChanged();
            pumpMessages (60);
            auto whole = shoot (window, scale, "whole-file");
            EXPECT_GT (countInWaveform (window, whole, scale, waveColour), emptyWave + 1000);

            const auto& range = editor.getWaveformView();
            const auto post = [&editor] (juce::Range<double> r)
            {
                showEditorRange (editor, r);
                pumpMessages (40);
            };
            post ({ 0.4, 0.4 + 10.0 / 30.0 });
            engine.engine->setPlayPosition ((juce::int64) (0.5 * fileFrames));
            shoot (window, scale, "10s");
            EXPECT_NEAR (range.getVisibleRange().getLength() * 30.0, 10.0, 1e-9);

            post ({ 0.5, 0.5 + 10.0 / fileFrames });
            shoot (window, scale, "sample-level");
            EXPECT_GT (range.getNumSampleHandles(), 0);

            post ({ 0.2, 0.6 });
            file->setSelection ({ (juce::int64) (0.3 * fileFrames), (juce::int64) (0.45 * fileFrames) }, true);
            pumpMessages (60);
            auto selected = shoot (window, scale, "selection");
            EXPECT_GT (countInWaveform (window, selected, scale, VAudioThumbnailView::getSelectionColour()), 1000);

            editor.setSpectralViewVisible (true);
            auto& spectral = editor.getSpectralView();
            const int passes = spectral.getNumPassesRun();
            pumpMessagesUntil ([&] { return spectral.getNumPassesRun() > passes; }, 5000);
            pumpMessages (300);
            shoot (window, scale, "spectrogram");
            editor.setSpectralViewVisible (false);

            // A recording into a new file, drawn while it runs.
            auto* recording = engine.engine->newFile ("Recording", 44100.0, 2);
            ASSERT_NE (recording, nullptr);
            ASSERT_TRUE (waitForActions (*recording));
            engine.engine->setCurrentFile (recording);
            window.transport.audioEngineCurrentFileChanged();
            pumpMessages (60);
            engine.engine->toggleRecording();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isRecording() && engine.engine->isPlaying(); }));
            runBlocksPaced (*engine.device, 300);
            pumpMessages (300);
            auto recordingShot = shoot (window, scale, "recording");
            EXPECT_TRUE (engine.engine->isRecording());
            EXPECT_GT (countInWaveform (window, recordingShot, scale, waveColour), 100);
            engine.engine->toggleRecording();
            ASSERT_TRUE (waitForActions (*recording));
            pumpMessages (60);
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}
