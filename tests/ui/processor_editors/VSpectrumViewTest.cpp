// The spectrum overlay: its smoothing (a tick moves a rising bin 71 %, a falling one 19 %), the
// three sizes and zero lines of its hosts, the floor before any data, the channel colours, a peak
// drawn where the frequency grid puts its frequency, and that the audio device keeps completing
// blocks while the message thread is held inside a spectrum repaint of a playing compressor.
#include "TestProcessorFactory.h"
#include "PeerInput.h"
#include "editor/EditorTestSupport.h"

#include "document/engine/VAudioTrack.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"
#include "ui/processor_editors/VSpectrumView.h"

#include <vector>

using namespace klangorn::test;

namespace
{
/** Spectra set by the test. */
struct ScriptedSpectra : VFftProcessor
{
    explicit ScriptedSpectra (int numChannels, double level = -300.0)
        : spectra ((size_t) numChannels, std::vector<double> ((size_t) size, level))
    {
    }

    const double* getSpectrumData (int channel) override
    {
        return juce::isPositiveAndBelow (channel, (int) spectra.size()) ? spectra[(size_t) channel].data() : nullptr;
    }
    int getFftSize() override { return size; }
    int getNumSpectrumChannels() override { return (int) spectra.size(); }
    double getSpectrumSampleRate() override { return rate; }

    void setAll (double level)
    {
        for (auto& s : spectra)
            std::fill (s.begin(), s.end(), level);
    }

    static constexpr int size = 1024;
    double rate = 48000.0;
    std::vector<std::vector<double>> spectra;
};

/** The overlay drawn on black. */
juce::Image render (juce::Component& view)
{
    auto image = blankImage (view.getWidth(), view.getHeight());
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

/** The rows of a column that are lit. */
std::vector<int> litRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (! sameColour (image.getPixelAt (x, y), juce::Colours::black, 8))
            rows.push_back (y);
    return rows;
}
} // namespace

TEST (VSpectrumView, ATickMovesARisingBin71PercentAndAFallingOne19Percent)
{
    ScriptedSpectra source (1);
    VSpectrumView view (source, 600, 120, -100.0f, 10);
    EXPECT_NEAR (view.getRiseCoefficient(), 0.28650, 5e-6);
    EXPECT_NEAR (view.getFallCoefficient(), 0.81194, 5e-6);
    EXPECT_DOUBLE_EQ (view.getDisplayedLevel (0, 100), -300.0);

    source.setAll (0.0);
    view.timerCallback();
    const double risen = view.getDisplayedLevel (0, 100);
    EXPECT_NEAR ((risen + 300.0) / 300.0, 0.7135, 1e-4);

    source.setAll (-300.0);
    view.timerCallback();
    EXPECT_NEAR ((risen - view.getDisplayedLevel (0, 100)) / (risen + 300.0), 0.1881, 1e-4);
}

TEST (VSpectrumView, EachHostsSizeDrawsZeroDbOnItsZeroLineAndNothingOnTheBottomEdgeBeforeData)
{
    struct Case { int width, height; float topDb; int zeroLine; };
    const Case cases[] = { { 740, 200, 30.0f, 46 }, { 710, 170, 30.0f, 39 }, { 600, 120, 10.0f, 10 } };
    for (const auto& c : cases)
    {
        const int zeroLine = VSpectrumView::zeroLineFor (c.height, c.topDb, -100.0f);
        EXPECT_EQ (zeroLine, c.zeroLine) << c.width;

        ScriptedSpectra source (2);
        VSpectrumView view (source, c.width, c.height, -100.0f, zeroLine);
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (view.getNumChannels(), 2);

        // Before data every curve lies on the bottom edge.
        auto image = render (view);
        for (int x : { 1, c.width / 2, c.width - 40 })
            EXPECT_EQ (litRows (image, x), std::vector<int> { c.height - 1 }) << c.width << " x " << x;

        // 0 dB everywhere, after enough ticks to settle: a flat line on the zero line.
        source.setAll (0.0);
        for (int i = 0; i < 40; ++i)
            view.timerCallback();
        image = render (view);
        for (int x : { 1, c.width / 2, c.width - 40 })
            EXPECT_EQ (litRows (image, x), std::vector<int> { c.zeroLine }) << c.width << " x " << x;
        // The second channel is drawn last, over the first.
        EXPECT_TRUE (sameColour (image.getPixelAt (c.width / 2, c.zeroLine), juce::Colour (0xfff5df18), 2));
    }
}

TEST (VSpectrumView, ChannelsTakeTheirColoursAndFurtherChannelsAnOpaqueOne)
{
    ScriptedSpectra one (1), three (3);
    VSpectrumView single (one, 600, 120, -100.0f, 10);
    EXPECT_EQ (single.getChannelColour (0), juce::Colour (0xff1993a9));

    VSpectrumView triple (three, 600, 120, -100.0f, 10);
    EXPECT_EQ (triple.getChannelColour (0), juce::Colour (0xff1993a9));
    EXPECT_EQ (triple.getChannelColour (1), juce::Colour (0xfff5df18));
    EXPECT_TRUE (triple.getChannelColour (2).isOpaque());

    // One channel at 0 dB: its colour on the zero line.
    one.setAll (0.0);
    for (int i = 0; i < 40; ++i)
        single.timerCallback();
    EXPECT_TRUE (sameColour (render (single).getPixelAt (300, 10), juce::Colour (0xff1993a9), 2));
}

TEST (VSpectrumView, FollowsTheSourcesChannelCountAfterALayoutChange)
{
    ScriptedSpectra source (1, 0.0);
    VSpectrumView view (source, 600, 120, -100.0f, 10);
    ASSERT_EQ (view.getNumChannels(), 1);

    // A second channel appears: it starts empty and takes the second colour.
    source.spectra.emplace_back ((size_t) ScriptedSpectra::size, -20.0);
    view.timerCallback();
    EXPECT_EQ (view.getNumChannels(), 2);
    const double rise = view.getRiseCoefficient();
    EXPECT_DOUBLE_EQ (view.getDisplayedLevel (1, 100), (1.0 - rise) * -20.0 + rise * -300.0);
    EXPECT_EQ (view.getChannelColour (1), juce::Colour (0xfff5df18));

    // Back to one: the second is no longer drawn.
    source.spectra.pop_back();
    for (int i = 0; i < 40; ++i)
        view.timerCallback();
    EXPECT_EQ (view.getNumChannels(), 1);
    const auto image = render (view);
    EXPECT_TRUE (sameColour (image.getPixelAt (300, 10), juce::Colour (0xff1993a9), 2));
    for (int y = 11; y < 120; ++y)
        EXPECT_TRUE (sameColour (image.getPixelAt (300, y), juce::Colours::black, 8)) << y;
}

TEST (VSpectrumView, ABandIsDrawnWhereTheFrequencyGridPutsItAndAboveZeroDbAboveTheZeroLine)
{
    for (double rate : { 44100.0, 48000.0, 32000.0 })
    {
        // Bins 40 to 46 (about 2 kHz) at +6 dB, the rest at the floor.
        ScriptedSpectra source (1, -100.0);
        source.rate = rate;
        for (int bin = 40; bin <= 46; ++bin)
            source.spectra[0][(size_t) bin] = 6.0;
        VSpectrumView view (source, 600, 120, -100.0f, 10);
        for (int i = 0; i < 40; ++i)
            view.timerCallback();
        const auto image = render (view);

        // +6 dB of a 110 dB span over 110 pixels: 6 pixels above the zero line.
        const int bandRow = 10 - 6;
        std::vector<int> columns;
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto rows = litRows (image, x); ! rows.empty() && rows.front() == bandRow)
                columns.push_back (x);
        ASSERT_FALSE (columns.empty()) << rate;
        const auto at = [rate] (int bin) { return frequencyToPosition ((float) (bin * rate / ScriptedSpectra::size), 600.0f, (float) (rate / 2.0)); };
        EXPECT_NEAR (columns.front(), at (40), 1.5) << rate;
        EXPECT_NEAR (columns.back(), at (46), 1.5) << rate;
        const int middle = (int) at (43);
        EXPECT_TRUE (sameColour (image.getPixelAt (middle, bandRow), juce::Colour (0xff1993a9), 2)) << rate;
        EXPECT_EQ (litRows (image, middle), std::vector<int> { bandRow }) << rate;
        EXPECT_EQ (litRows (image, 10), std::vector<int> { 119 }) << "the floor on the bottom edge";
    }
}

TEST (VSpectrumView, TheAudioDeviceCompletesEveryBlockWhileTheMessageThreadIsHeldInsideASpectrumRepaint)
{
    ScopedTestEngine test;
    ASSERT_NE (test.device, nullptr);
    ASSERT_NE (test.openDocument (44100 * 20), nullptr);

    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    auto element = processorFactory().createProcessor ("com.quellmooraudio.processor.SingleBandCompressor");
    auto* compressor = dynamic_cast<VSingleBandCompressor*> (element->getProcessor());
    ASSERT_NE (compressor, nullptr);
    compressor->setSpectrumMode (true);
    test.engine->getMainTrack()->addProcessor (element);

    /** Smooths and paints for a second in each paint, counting the blocks the device runs meanwhile. */
    struct HoldingView : VSpectrumView
    {
        using VSpectrumView::VSpectrumView;
        void paint (juce::Graphics& g) override
        {
            if (device == nullptr)
                return VSpectrumView::paint (g);
            const auto before = device->getNumBlocksRun();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            while (juce::Time::getMillisecondCounterHiRes() - start < 1000.0)
            {
                timerCallback();
                VSpectrumView::paint (g);
            }
            blocksWhileHeld = device->getNumBlocksRun() - before;
        }
        VTestAudioDevice* device = nullptr;
        juce::int64 blocksWhileHeld = -1;
    };
    auto view = std::make_unique<HoldingView> (*compressor, 600, 120, -100.0f, 10);

    test.device->setClockPaused (false);
    test.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return test.engine->isPlaying() && test.device->getNumBlocksRun() > 20; }));

    view->device = test.device;
    render (*view);
    view->device = nullptr;
    // 44100 / 512 = 86 blocks a second; a callback waiting on the message thread would manage none.
    EXPECT_GE (view->blocksWhileHeld, 80);
    double loudest = -300.0;
    for (int bin = 0; bin < 8; ++bin)
        loudest = juce::jmax (loudest, view->getDisplayedLevel (0, bin));
    EXPECT_GT (loudest, -40.0) << "the playing signal reached the display meanwhile";

    test.engine->stopPlayback();
    test.engine->getMainTrack()->removeProcessor (element.get());
    view.reset();
}
