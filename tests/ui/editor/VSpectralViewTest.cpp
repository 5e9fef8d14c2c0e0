// The spectrogram: FFT sizes and their setting, the level colours, columns checked against a
// direct DFT of the same block, narrow tones at every size, short files, hidden views, size changes
// while a pass runs, a file switch while a pass waits for its document, and the image following
// the frequency ruler.
// Screenshots with KLANGORN_SHOT_DIR set.
#include "ViewAndRulerTestSupport.h"
#include "../../processors/ProcessorTestHelpers.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "dsp/WindowFunctions.h"
#include "document/settings/VSpectralFftSizes.h"

#include <complex>
#include <limits>

using namespace klangorn::test;

namespace
{
using SpectralPair = ViewAndRuler<VSpectralView, VSpectralRuler>;

constexpr double pi = juce::MathConstants<double>::pi;

/** Channel 0: a sine at a quarter of the Nyquist frequency; channel 1: a rising sweep. */
float spectralTestSample (int channel, int frame)
{
    if (channel == 0)
        return 0.5f * (float) std::sin (2.0 * pi * 5512.5 * frame / 44100.0);
    const double t = frame / 44100.0;
    return 0.4f * (float) std::sin (2.0 * pi * (200.0 * t + 4000.0 * t * t));
}

class SpectralViewTest : public ::testing::Test
{
protected:
    void SetUp() override { VSettings::getInstance()->setValue (VSettingKeys::spectralFftSize, 1024); }

    void TearDown() override
    {
        input.reset();
        pair.reset();
    }

    void open (int frames, int width = 400, int height = 200, bool visible = true, int channels = 2,
               const std::function<float (int, int)>& sample = spectralTestSample)
    {
        file = engine.openDocument (frames, channels, sample);
        ASSERT_NE (file, nullptr);
        pair = std::make_unique<SpectralPair>();
        pair->view.setVisible (visible);
        input = std::make_unique<PeerInput> (*pair, juce::Rectangle<int> (30, 30, width, height));
        pair->setAudioFile (file);
    }

    VSpectralView& view() { return pair->view; }

    /** Waits until a pass has rendered the visible range. */
    bool waitForPass (int timeoutMs = 20000)
    {
        return pumpMessagesUntil ([this]
        {
            return view().isPictureCurrent() && ! view().getColumnSpectra (0).empty();
        }, timeoutMs);
    }

    ScopedTestEngine engine;
    VAudioFile* file = nullptr;
    std::unique_ptr<SpectralPair> pair;
    std::unique_ptr<PeerInput> input;
};

/** The levels of a direct DFT of N windowed samples, bins 0 .. N/2 - 1. */
std::vector<double> directTransformLevels (const float* samples, int n)
{
    std::vector<float> window ((size_t) n);
    Orbalune::SignalProcessing::fillBlackmanHarrisWindow (window.data(), n);
    std::vector<double> levels ((size_t) n / 2);
    for (int k = 0; k < n / 2; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += (double) (samples[i] * window[(size_t) i]) * std::polar (1.0, -2.0 * pi * k * i / n);
        const double m = 2.0 * std::abs (sum) / n;
        levels[(size_t) k] = m > 0.0 ? 20.0 * std::log10 (m) : -300.0;
    }
    return levels;
}
} // namespace

TEST (VSpectralViewSizes, NearestPowerOfTwoWithinLimits)
{
    struct Case
    {
        int stored, expected;
    };
    const Case cases[] = { { -5, 64 },     { 0, 64 },       { 10, 64 },      { 63, 64 },    { 64, 64 },
                           { 95, 64 },     { 96, 128 },     { 100, 128 },    { 1000, 1024 }, { 1024, 1024 },
                           { 3000, 2048 }, { 16384, 16384 }, { 20000, 16384 }, { 1 << 30, 16384 } };
    for (const auto& c : cases)
        EXPECT_EQ (VSpectralView::normaliseFftSize (c.stored), c.expected) << c.stored;
}

TEST_F (SpectralViewTest, StoredSizeIsMendedAndStepsStopAtTheLimits)
{
    // A stored size below 64 used to give a hop of 0.
    VSettings::getInstance()->setValue (VSettingKeys::spectralFftSize, 10);
    TestEditorOwner owner;
    VRangeUpdateManager manager (owner, programUiContext());
    VSpectralView spectral (manager);
    EXPECT_EQ (spectral.getFftSize(), 64);
    EXPECT_EQ (spectral.getHopSize(), 1);
    EXPECT_EQ (VSettings::getInstance()->getIntValue (VSettingKeys::spectralFftSize), 64);

    spectral.stepFftSize (false);
    EXPECT_EQ (spectral.getFftSize(), 64);
    spectral.stepFftSize (true);
    EXPECT_EQ (spectral.getFftSize(), 128);
    EXPECT_EQ (spectral.getHopSize(), 2);
    spectral.setFftSize (16384);
    spectral.stepFftSize (true);
    EXPECT_EQ (spectral.getFftSize(), 16384);
    EXPECT_EQ (VSettings::getInstance()->getIntValue (VSettingKeys::spectralFftSize), 16384);
    spectral.setFftSize (5000);
    EXPECT_EQ (spectral.getFftSize(), 4096);
}

TEST (VSpectralViewColours, BlackUpToMinus108ThenVioletToYellowGreen)
{
    struct Case
    {
        float level;
        int hue;   // -1: black
    };
    const Case cases[] = { { -300.0f, -1 }, { -128.0f, -1 }, { -108.0f, -1 }, { -107.9f, 310 }, { -69.0f, 0 },
                           { 0.0f, 89 } };
    for (const auto& c : cases)
    {
        const auto colour = VSpectralView::levelToColour (c.level);
        if (c.hue < 0)
        {
            EXPECT_EQ (colour, juce::Colours::black) << c.level;
            continue;
        }
        EXPECT_NEAR (colour.getHue() * 360.0f, (float) c.hue, 1.0f) << c.level;
        EXPECT_NEAR (colour.getSaturation(), 1.0f, 0.01f) << c.level;
    }
    EXPECT_EQ (VSpectralView::levelToColour (std::numeric_limits<float>::quiet_NaN()), juce::Colours::black);
    EXPECT_TRUE (VSpectralView::levelToColour (std::numeric_limits<float>::infinity()).isOpaque());
    // Brightness rises with the level up to -20 dB.
    EXPECT_LT (VSpectralView::levelToColour (-100.0f).getBrightness(), VSpectralView::levelToColour (-40.0f).getBrightness());
    EXPECT_FLOAT_EQ (VSpectralView::levelToColour (-20.0f).getBrightness(), 1.0f);
}

TEST_F (SpectralViewTest, ColumnsMatchADirectTransformOfTheirBlock)
{
    open (44100);
    ASSERT_TRUE (waitForPass());
    const int n = view().getFftSize();
    ASSERT_EQ (n, 1024);
    const int width = view().getWidth();

    // 44100 frames: r = 44100 mod 1024 = 68, so blocks start 1024 - 34 = 990 frames before their
    // position, but never outside the file: the first and last columns are blocks of the file.
    const juce::int64 left = 990, length = 44100;
    for (const int channel : { 0, 1 })
    {
        const auto columns = view().getColumnSpectra (channel);
        ASSERT_EQ ((int) columns.size(), width);
        for (int i = 1; i < width; ++i)
            EXPECT_GE (columns[(size_t) i].position, columns[(size_t) i - 1].position);

        for (const int x : { 0, width / 10, width / 3, width - 1 })
        {
            const auto& column = columns[(size_t) x];
            ASSERT_EQ ((int) column.levels->size(), n / 2);
            juce::AudioBuffer<float> block (2, n);
            block.clear();
            const auto start = juce::jlimit ((juce::int64) 0, length - n, column.position - left);
            file->getCacheMap().readSamples (block, start);
            const auto expected = directTransformLevels (block.getReadPointer (channel), n);
            int compared = 0;
            for (int k = 0; k < n / 2; ++k)
            {
                if (expected[(size_t) k] < -90.0)
                    continue;
                EXPECT_NEAR ((*column.levels)[(size_t) k], expected[(size_t) k], 0.01) << channel << " x " << x << " bin " << k;
                ++compared;
            }
            EXPECT_GT (compared, 3);
        }
    }
    // The sine at a quarter of the Nyquist frequency peaks in bin 128 in the middle of the file.
    const auto middle = view().getColumnSpectra (0)[(size_t) width / 2];
    const auto& levels = *middle.levels;
    EXPECT_EQ (std::max_element (levels.begin(), levels.end()) - levels.begin(), 128);
    // Amplitude 0.5 times the window's coherent gain 0.35875.
    EXPECT_NEAR (levels[128], 20.0 * std::log10 (0.5 * 0.35875), 0.5);
}

TEST_F (SpectralViewTest, ANarrowToneBetweenTheRowsNearestBinsIsDrawnAtEverySize)
{
    // A lane has fewer rows than a large transform has bins. A tone on the bin farthest from every
    // row's nearest bin once vanished from the picture from 2048 on; the row it falls in shows it
    // at its full level, and no row far from it is as bright.
    constexpr int width = 200, height = 150;
    for (int order = VSpectralFftSizes::minimumOrder; order <= VSpectralFftSizes::maximumOrder; ++order)
    {
        const int n = 1 << order, bins = n / 2;
        VSettings::getInstance()->setValue (VSettingKeys::spectralFftSize, n);
        // The lane of a mono file, and the bins the rows' frequencies are nearest to.
        open (n, width, height, true, 1);
        const auto lane = view().getChannelLane (0, 1, view().getHeight());
        input.reset();
        pair.reset();
        const int rows = lane.getLength();
        std::vector<bool> hit ((size_t) bins, false);
        for (int r = 1; r <= rows; ++r)
            hit[(size_t) juce::jlimit (0, bins - 1, (int) std::nearbyint ((double) r / rows * bins))] = true;
        int tone = bins / 3, distance = -1;
        for (int k = bins / 8; k < bins * 3 / 4; ++k)
        {
            int d = 0;
            while (k - d >= 0 && k + d < bins && ! hit[(size_t) (k - d)] && ! hit[(size_t) (k + d)])
                ++d;
            if (d > distance)
            {
                tone = k;
                distance = d;
            }
        }
        if (bins > rows)
            ASSERT_GT (distance, 0) << n;

        open (4 * n, width, height, true, 1, [tone, n] (int, int frame)
              { return 0.25f * (float) std::sin (2.0 * pi * tone * frame / n); });
        ASSERT_TRUE (waitForPass()) << n;
        ASSERT_EQ (view().getFftSize(), n);
        ASSERT_EQ (view().getChannelLane (0, 1, view().getHeight()), lane);
        const int x = width / 2;
        const auto& levels = *view().getColumnSpectra (0)[(size_t) x].levels;
        ASSERT_EQ (std::max_element (levels.begin(), levels.end()) - levels.begin(), tone) << n;

        const auto image = view().getSpectrogramImage();
        int brightest = -1;
        float brightness = -1.0f;
        for (int y = lane.getStart(); y < lane.getEnd(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > brightness)
            {
                brightness = image.getPixelAt (x, y).getBrightness();
                brightest = y;
            }
        const double toneRow = lane.getEnd() - (double) rows * tone / bins;
        // Several rows share a bin when there are fewer bins than rows.
        EXPECT_NEAR (brightest, toneRow, juce::jmax (1.5, 0.5 * rows / bins + 1.0)) << "size " << n << ", bin " << tone;
        EXPECT_TRUE (sameColour (image.getPixelAt (x, brightest), VSpectralView::levelToColour (levels[(size_t) tone])))
            << "size " << n << ": the tone's row is not drawn at the tone's level " << levels[(size_t) tone] << " dB";
        input.reset();
        pair.reset();
    }
}

TEST_F (SpectralViewTest, AFileShorterThanTheTransformShowsPositionZeroEverywhere)
{
    open (500);
    ASSERT_TRUE (waitForPass());
    const auto columns = view().getColumnSpectra (0);
    ASSERT_EQ ((int) columns.size(), view().getWidth());
    for (const auto& column : columns)
        EXPECT_EQ (column.position, 0);
    // The short sine still shows in the image.
    const auto image = view().getSpectrogramImage();
    bool lit = false;
    for (int y = 0; y < image.getHeight(); ++y)
        lit = lit || image.getPixelAt (view().getWidth() / 2, y).getBrightness() > 0.5f;
    EXPECT_TRUE (lit);
}

TEST_F (SpectralViewTest, WhileRecordingColumnsStandForTheRecordingsFramesAndPastTheAudioStayEmpty)
{
    constexpr int frames = 44100;
    open (frames);
    ASSERT_TRUE (waitForPass());

    // The device runs no block, so the take stays empty while the views measure three times the
    // audio's length, as the editor extends them during a take.
    auto* engine = this->engine.engine;
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([engine] { return engine->isPlaying(); }));
    ASSERT_TRUE (engine->isRecording());
    ASSERT_EQ (file->getStatus(), statusReady);
    const juce::int64 measured = 3 * frames;
    pair->manager.setRecordingLength (measured);
    const int passes = view().getNumPassesRun();
    view().updateRecordingRange();
    view().refreshIfReady();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view().getNumPassesRun() > passes; }));
    ASSERT_TRUE (waitForPass());
    ASSERT_TRUE (engine->isRecording());

    const auto columns = view().getColumnSpectra (0);
    const int width = view().getWidth();
    ASSERT_EQ ((int) columns.size(), width);
    const int n = view().getFftSize();
    int drawn = 0;
    for (int x = 0; x < width; ++x)
    {
        const double frame = (double) x / width * (double) measured;
        if (frame < frames - n)
        {
            ASSERT_NE (columns[(size_t) x].levels, nullptr) << "column " << x << " inside the audio";
            EXPECT_NEAR ((double) columns[(size_t) x].position, frame, n) << "column " << x;
            ++drawn;
        }
        else if (frame > frames + n)
        {
            ASSERT_EQ (columns[(size_t) x].levels, nullptr) << "column " << x << " past the audio's end";
        }
    }
    EXPECT_GT (drawn, width / 4);
    engine->toggleRecording();
    EXPECT_FALSE (engine->isRecording());
}

TEST_F (SpectralViewTest, HiddenItComputesNothingUntilShown)
{
    open (44100, 400, 200, false);
    pumpMessages (800);
    EXPECT_EQ (view().getNumPassesRun(), 0);
    EXPECT_TRUE (view().getColumnSpectra (0).empty());

    view().setVisible (true);
    ASSERT_TRUE (waitForPass());
    EXPECT_GE (view().getNumPassesRun(), 1);
}

TEST_F (SpectralViewTest, ChangingTheSizeWhileAPassRunsSwapsItForTheNextPass)
{
    VSettings::getInstance()->setValue (VSettingKeys::spectralFftSize, 16384);
    open (441000, 400, 300);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return view().isPassRunning(); }));
    // The running pass keeps the transform it started with; the next pass takes the new one. At
    // 1200 columns the first pass's 2400 transforms of 16384 points took 2 minutes and more under the
    // 32-bit emulator on a busy machine; 400 columns keep it short. The wait ends once it has run.
    for (const int size : { 64, 8192, 128, 64 })
    {
        view().setFftSize (size);
        pumpMessages (5);
    }
    ASSERT_TRUE (pumpMessagesUntil ([this]
    {
        const auto columns = view().getColumnSpectra (0);
        return view().isPictureCurrent() && ! columns.empty() && columns.front().levels->size() == 32;
    }, 120000)) << [this]
    {
        const auto columns = view().getColumnSpectra (0);
        return "passes " + juce::String (view().getNumPassesRun()) + ", running " + juce::String ((int) view().isPassRunning())
               + ", columns " + juce::String ((int) columns.size()) + ", bins "
               + juce::String (columns.empty() ? -1 : (int) columns.front().levels->size()) + ", rendered "
               + juce::String (view().getRenderedRange().getStart()) + "-" + juce::String (view().getRenderedRange().getEnd())
               + ", visible " + juce::String (view().getVisibleRange().getStart()) + "-"
               + juce::String (view().getVisibleRange().getEnd());
    }();
    EXPECT_EQ (view().getHopSize(), 1);
}

/** Keeps what JUCE writes to its log while it lives (a thread stopped by force is reported there). */
class LogRecorder : public juce::Logger
{
public:
    LogRecorder() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (previous); }

    juce::String getText() const
    {
        const juce::ScopedLock sl (lock);
        return text;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        text << message << "\n";
    }

    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::String text;
};

TEST_F (SpectralViewTest, TheMessageThreadGoesOnWhileAPassWaitsForItsDocument)
{
    VSettings::getInstance()->setValue (VSettingKeys::spectralFftSize, 16384);
    auto* mono = engine.openDocument (22050, 1, spectralTestSample);
    ASSERT_NE (mono, nullptr);
    open (441000, 400, 200);
    LogRecorder log;
    {
        // A rebuild in progress holds the document's audio: the pass that starts now waits for it.
        // The map's lock is held on a thread of its own, as a rebuild's is: the message thread
        // holding it would take the document's lock under the map's (painting reads the format),
        // the reverse of a rebuild's order.
        LockHeldElsewhere rebuilding (file->getCacheMap().getLock());
        ASSERT_TRUE (rebuilding.waitUntilHeld());
        ASSERT_TRUE (pumpMessagesUntil ([this] { return view().isPassRunning(); }));

        // Meanwhile the view takes another file, draws, changes its transform and answers messages.
        pair->setAudioFile (mono);
        EXPECT_EQ (view().getAudioFile(), mono);
        EXPECT_TRUE (view().createComponentSnapshot (view().getLocalBounds()).isValid());
        view().setFftSize (1024);
        bool answered = false;
        juce::MessageManager::callAsync ([&answered] { answered = true; });
        EXPECT_TRUE (pumpMessagesUntil ([&answered] { return answered; }));
    }
    // The held pass ends without handing in its result; the other file's pass follows it.
    ASSERT_TRUE (waitForPass (60000));
    EXPECT_TRUE (view().getColumnSpectra (1).empty());
    EXPECT_EQ (view().getColumnSpectra (0).front().levels->size(), (size_t) 512);
    EXPECT_FALSE (log.getText().contains ("killing thread")) << log.getText();
}

TEST_F (SpectralViewTest, FrequencyZoomRecoloursTheStoredSpectraWithoutANewPass)
{
    open (44100, 400, 200);
    ASSERT_TRUE (waitForPass());
    const int passes = view().getNumPassesRun();
    const auto lane = view().getChannelLane (0, 2, view().getHeight());

    /** The brightest row of channel 0's lane in the middle column. */
    const auto brightestRow = [this, lane]
    {
        const auto image = view().getSpectrogramImage();
        int best = -1;
        float brightness = -1.0f;
        for (int y = lane.getStart(); y < lane.getEnd(); ++y)
        {
            const auto b = image.getPixelAt (image.getWidth() / 2, y).getBrightness();
            if (b > brightness)
            {
                brightness = b;
                best = y;
            }
        }
        return best;
    };
    // A quarter of the Nyquist frequency: a quarter of the lane up from its bottom.
    EXPECT_NEAR (brightestRow(), lane.getEnd() - lane.getLength() / 4, 2);

    // Show the lower half of the axis: the sine moves to the middle of the lane.
    for (int i = 0; i < 20 && pair->ruler.getZoomRange().getLength() > 0.5; ++i)
        wheelThroughPeer (*input, pair->ruler, { 5, lane.getEnd() - 1 }, 0.1f);
    const auto range = pair->ruler.getZoomRange();
    ASSERT_NEAR (range.getStart(), 0.0, 0.02);
    ASSERT_TRUE (pumpMessagesUntil ([this, range] { return view().getFrequencyRange() == range; }));
    pumpMessages (30);
    const double expectedRow = lane.getEnd() - lane.getLength() * (0.25 - range.getStart()) / range.getLength();
    EXPECT_NEAR (brightestRow(), expectedRow, 2);
    EXPECT_EQ (view().getNumPassesRun(), passes);
}

TEST_F (SpectralViewTest, PaintDrawsTheImageWithFrameSelectionAndChannelSeparator)
{
    open (44100, 400, 200);
    ASSERT_TRUE (waitForPass());
    view().showSelection ({ 0.25, 0.5 });
    const auto shot = renderComponentAt (view(), 1.0f);
    const int w = view().getWidth();
    // The frame.
    EXPECT_TRUE (sameColour (shot.getPixelAt (0, 50), juce::Colour (VSpectralView::frameColour)));
    // The selection band lightens a black pixel of the image; outside it stays black.
    const auto lane = view().getChannelLane (0, 2, view().getHeight());
    const int darkRow = lane.getStart() + 3;
    EXPECT_EQ (view().getSpectrogramImage().getPixelAt (w * 3 / 8, darkRow).getBrightness(), 0.0f);
    EXPECT_GT (shot.getPixelAt (w * 3 / 8, darkRow).getBrightness(), 0.3f);
    EXPECT_LT (shot.getPixelAt (w * 3 / 4, darkRow).getBrightness(), 0.05f);
    // The separator between the two lanes.
    const int separator = view().getHeight() / 2;
    EXPECT_GT (shot.getPixelAt (w * 3 / 4, separator).getBrightness(), 0.15f);
    EXPECT_LT (shot.getPixelAt (w * 3 / 4, separator - 3).getBrightness(), 0.05f);
}

TEST_F (SpectralViewTest, Screenshots)
{
    for (const char* language : { "en", "zh" })
    {
        ScopedLanguage lang (juce::String (language) == "zh" ? "zh_CN.UTF-8" : "en_US.UTF-8");
        for (const float scale : { 1.0f, 2.0f })
        {
            juce::Desktop::getInstance().setGlobalScaleFactor (scale);
            open (441000, 760, 260);
            ASSERT_TRUE (waitForPass());
            view().showSelection ({ 0.3, 0.45 });
            pumpMessages (30);
            const auto shot = renderComponentAt (*pair, scale);
            EXPECT_EQ (shot.getWidth(), juce::roundToInt (760 * scale));
            writeShot (shot, juce::String ("spectrogram-") + language + "-scale" + juce::String ((int) scale));
            input.reset();
            pair.reset();
        }
    }
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}
