// The level meter view: smoothing factors, clip indicators (lit only above 0 dB, cleared by a real
// click), the timer's end after stop, the layout for many channels, the scale's ticks, and that
// the audio callback keeps running while the message thread is held inside a meter repaint.
#include "TestProcessorFactory.h"
#include "PeerInput.h"
#include "editor/EditorTestSupport.h"

#include "document/engine/VAudioTrack.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorIds.h"
#include "processors/meters/VLevelMeter.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

using namespace klangorn::test;

namespace
{
/** The view with peaks set by the test instead of read from a playing engine. */
struct ScriptedLevelMeterView : VLevelMeterView
{
    using VLevelMeterView::VLevelMeterView;
    // Channels beyond the end of values read as silence, so a test may set fewer peaks than the
    // meter has channels, or none at all.
    float readPeak (int channel) const override { return channel < (int) values.size() ? values[(size_t) channel] : 0.0f; }
    std::vector<float> values;
};

// Paints the view synchronously into an off-screen image, without waiting for the timer or the
// message loop. The tests use the repeat count as a number of smoothing steps: levels and markers
// move on with each paint, so enough paints bring them to rest at the scripted peaks.
void paintTimes (juce::Component& view, int times)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    for (int i = 0; i < times; ++i)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}

// Gives input and output the same discrete channel count and returns whether the meter accepted
// the layout. An existing view follows only once the change message is delivered, so callers that
// look at the view must pump messages afterwards.
bool setChannels (VLevelMeter& meter, int numChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (numChannels));
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (numChannels));
    return meter.setBusesLayout (layout);
}
} // namespace

TEST (VLevelMeterView, SmoothingFactorsFor30MsTicks)
{
    VLevelMeter meter;
    VLevelMeterView view (meter, programUiContext().engine);
    // The factors match exp (-tick / time constant) for a 30 ms tick: exp (-30/90) = 0.71653, exp
    // (-30/150) = 0.81873 and, for the marker's 1 s, exp (-30/1000) = 0.97045. A change of the
    // timer interval or of a time constant changes these numbers.
    EXPECT_NEAR (view.getStrip().getAttackCoefficient(), 0.71653f, 1e-5f);
    EXPECT_NEAR (view.getStrip().getReleaseCoefficient(), 0.81873f, 1e-5f);
    EXPECT_NEAR (view.getStrip().getMarkerCoefficient(), 0.97045f, 1e-5f);
    EXPECT_EQ (view.getName(), "VLevelMeterView");
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 50, 800));
    EXPECT_FALSE (view.isPolling()) << "the timer waits for start";
}

TEST (VLevelMeterView, OnlyALevelAbove0DbLightsTheClipIndicatorUntilItIsClicked)
{
    VLevelMeter meter;
    ASSERT_TRUE (setChannels (meter, 1));
    ScriptedLevelMeterView view (meter, programUiContext().engine);
    PeerInput input (view, { 30, 30, 50, 800 });
    auto* clip = view.getStrip().getClipButton (0);
    ASSERT_NE (clip, nullptr);

    view.values = { 1.0f };
    // With 0.71653 kept per step, what remains of the distance after 300 paints is far below float
    // precision, so the level has settled at the peak and the strict limit is tested at 0 dB
    // itself.
    paintTimes (view, 300);
    EXPECT_FLOAT_EQ (view.getStrip().getLevel (0), 1.0f);
    EXPECT_FALSE (clip->getToggleState()) << "exactly 0 dB";

    // Less than 0.001 dB above full scale, which is still enough to light the indicator.
    view.values = { 1.0001f };
    paintTimes (view, 300);
    EXPECT_TRUE (clip->getToggleState());

    view.values = { 0.0f };
    paintTimes (view, 300);
    EXPECT_TRUE (clip->getToggleState()) << "stays lit after the level has fallen";
    EXPECT_LT (view.getStrip().getLevel (0), 0.001f);

    input.click (*clip, clip->getLocalBounds().getCentre());
    EXPECT_FALSE (clip->getToggleState());
}

TEST (VLevelMeterView, AfterStopTheTimerEndsOnceEveryMarkerIsBelowMinus60Db)
{
    VLevelMeter meter;
    ScriptedLevelMeterView view (meter, programUiContext().engine);
    PeerInput input (view, { 30, 30, 50, 800 });
    // -40 dB and about -46 dB: channel 0 is the louder, so its marker is the last of the two to
    // pass -60 dB and is the one checked at the end.
    view.values = { 0.01f, 0.005f };
    paintTimes (view, 50);
    ASSERT_GT (view.getStrip().getPeakMarker (0), 0.009f);

    view.start();
    view.values = { 0.0f, 0.0f };
    // About thirteen ticks of silence, in which the marker drops roughly 3.5 dB. It is still well
    // above -60 dB when stop is called.
    pumpMessages (400);
    EXPECT_TRUE (view.isPolling()) << "running never ends by itself";

    // The marker falls with 1 s from about -45 dB: below -60 dB after about two seconds.
    view.stop();
    EXPECT_TRUE (view.isPolling()) << "the bars fall first";
    EXPECT_TRUE (pumpMessagesUntil ([&view] { return ! view.isPolling(); }));
    EXPECT_LT (VPeakMeterStrip::toDb (view.getStrip().getPeakMarker (0)), -60.0f);
    // One tick multiplies the marker by 0.97045, about 0.26 dB, so the first value below the limit
    // lies just under -60 dB. The 2 dB margin tolerates a few late ticks but not a timer that runs
    // on.
    EXPECT_GT (VPeakMeterStrip::toDb (view.getStrip().getPeakMarker (0)), -62.0f) << "stopped at the first tick below";
}

TEST (VLevelMeterView, ColumnsScaleAndClipButtonsFollowTheChannelCount)
{
    // The meter tells its active editor of a new layout: the view comes from createEditorIfNeeded.
    VInternalAudioProcessor::registerEditor (VProcessorIds::levelMeter, [] (VInternalAudioProcessor& p) -> juce::AudioProcessorEditor*
                                             { return new ScriptedLevelMeterView (dynamic_cast<VLevelMeter&> (p), programUiContext().engine); });
    VLevelMeter meter;
    // Declared after the meter, so the editor is destroyed first, while the processor it refers to
    // still exists.
    std::unique_ptr<juce::AudioProcessorEditor> editor (meter.createEditorIfNeeded());
    // The registration is global. The scripted view already exists at this point, so the built-in
    // editors are put back at once for the tests that follow.
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    auto& view = dynamic_cast<ScriptedLevelMeterView&> (*editor);
    const int t = VPeakMeterStrip::textWidth ("-24");
    struct Case { int channels; bool scale; int meterWidth, column; };
    const Case cases[] = {
        { 1, true, 50 - (t + 16) - 6, 50 - (t + 16) - 6 },
        { 2, true, 50 - (t + 16) - 6, (50 - (t + 16) - 6) / 2 },
        { 8, false, 38, 4 },                     // 50 - 12 shared by eight: bars 2 pixels wide
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (setChannels (meter, c.channels));
        pumpMessages (50);   // the change message rebuilds the view
        ASSERT_EQ (view.getStrip().getNumChannels(), c.channels);
        EXPECT_EQ (view.showsScale(), c.scale) << c.channels;
        // The 47 pixels are 39 above the bars and 8 below them, which leaves 753 of the 800 for
        // the meter.
        EXPECT_EQ (view.getMeterArea(), juce::Rectangle<int> (6, 39, c.meterWidth, 800 - 47)) << c.channels;
        EXPECT_EQ (view.getColumnWidth(), c.column) << c.channels;
        for (int i = 0; i < c.channels; ++i)
        {
            // Each button is as wide as its bar, the column less a 2-pixel gap, and ends one pixel
            // above the meter area: 32 + 6 = 38 against 39.
            EXPECT_EQ (view.getStrip().getClipButton (i)->getBounds(),
                       juce::Rectangle<int> (7 + i * c.column, 32, c.column - 2, 6)) << c.channels << " " << i;
            EXPECT_FALSE (view.getStrip().getClipButton (i)->getToggleState());
        }
    }

    // Eight full bars: two pixels of bar, two of background, from x 7.
    view.values.assign (8, 1.0f);
    juce::Image image (juce::Image::ARGB, 50, 800, true);
    for (int i = 0; i < 60; ++i)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
    const juce::Colour background (VPeakMeterStrip::backgroundColour);
    const int y = 600;
    // Columns 7 and 8 are bar, 9 and 10 background, and so on through x 38. Row 600 lies inside
    // the meter area, so a full bar must cover it.
    for (int x = 7; x < 7 + 8 * 4; ++x)
        EXPECT_EQ ((x - 7) % 4 < 2, image.getPixelAt (x, y) != background) << x;

    // A rebuild clears the levels.
    ASSERT_TRUE (setChannels (meter, 2));
    pumpMessages (50);
    // The scripted peaks are still 1 and nothing has painted since, so a zero here comes from the
    // rebuild and not from a falling signal.
    EXPECT_EQ (view.getStrip().getLevel (0), 0.0f);
}

TEST (VLevelMeterView, TicksRunFrom0ToMinus60)
{
    VLevelMeter meter;
    VLevelMeterView view (meter, programUiContext().engine);
    const auto& ticks = view.getTicks();
    ASSERT_GT (ticks.labels.size(), 2);
    EXPECT_EQ (ticks.labels[0], "0");
    EXPECT_EQ (ticks.labels[ticks.labels.size() - 1], "-60");
    EXPECT_EQ (ticks.y[0], 39);
    EXPECT_EQ (ticks.y[ticks.y.size() - 1], 39 + 753);
    EXPECT_DOUBLE_EQ (ticks.step, 2.0);

    const std::vector<double> steps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0 };
    struct Case { int height; double range, step; };
    // At 313 pixels for 60 dB a step of 5 puts ticks about 26 pixels apart, where 2 would give
    // about 10. With only 2 pixels the chosen step, 100, is larger than the whole range.
    const Case cases[] = { { 313, 60.0, 5.0 }, { 313, 40.0, 5.0 }, { 753, 60.0, 2.0 }, { 20, 60.0, 20.0 }, { 2, 60.0, 100.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (VPeakMeterStrip::computeTicks (0, c.height, c.range, steps).step, c.step) << c.height;

    // Negative zero must lose its sign, and -0.2 * 3 is not exactly -0.6 in binary, so the label
    // has to be rounded.
    const std::pair<double, const char*> labels[] = { { -0.0, "0" }, { -0.5, "-0.5" }, { -2.0, "-2" }, { -0.2 * 3, "-0.6" } };
    for (const auto& [value, text] : labels)
        EXPECT_EQ (VPeakMeterStrip::tickLabel (value), text);
}

TEST (VLevelMeterView, TheAudioCallbackRunsOnWhileTheMessageThreadIsHeldInARepaint)
{
    ScopedTestEngine test;
    ASSERT_NE (test.device, nullptr);
    auto* file = test.openDocument (44100 * 20);
    ASSERT_NE (file, nullptr);

    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    auto element = processorFactory().createProcessor ("com.quellmooraudio.processor.LevelMeter");
    ASSERT_NE (element->getProcessor(), nullptr);
    auto* meter = dynamic_cast<VLevelMeter*> (element->getProcessor());
    ASSERT_NE (meter, nullptr);
    test.engine->getMainTrack()->addProcessor (element);

    /** Holds the view's lock and the meter engine's lock for a second inside each paint. */
    struct HoldingView : VLevelMeterView
    {
        using VLevelMeterView::VLevelMeterView;
        // The device pointer switches the hold on: while it is null the view takes both locks but
        // paints without sleeping. The block count is read before and after the sleep, with both
        // locks still held, so the difference covers only blocks run during the hold.
        void paint (juce::Graphics& g) override
        {
            const juce::ScopedLock view (getLock());
            const juce::ScopedLock engine (meterEngine->getLock());
            VLevelMeterView::paint (g);
            if (device != nullptr)
            {
                const auto before = device->getNumBlocksRun();
                juce::Thread::sleep (1000);
                blocksWhileHeld = device->getNumBlocksRun() - before;
            }
        }
        const VMeterEngine* meterEngine = nullptr;
        VTestAudioDevice* device = nullptr;
        // Stays at -1 if no paint ever held the locks, which then fails the check below.
        juce::int64 blocksWhileHeld = -1;
    };
    auto view = std::make_unique<HoldingView> (*meter, programUiContext().engine);
    view->meterEngine = &meter->getMeterEngine();

    test.device->setClockPaused (false);
    test.engine->startPlayback();
    // The hold must start with the signal already passing through the meter, otherwise the blocks
    // counted would say nothing about a callback that uses it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return test.engine->isPlaying() && meter->getTruePeak (0) > 0.1; }));

    view->device = test.device;
    paintTimes (*view, 1);
    view->device = nullptr;
    // 44100 / 512 blocks a second; a callback waiting for the lock would manage one or two.
    EXPECT_GT (view->blocksWhileHeld, 40);

    paintTimes (*view, 5);
    EXPECT_GT (view->getStrip().getLevel (0), 0.1f) << "the playing signal reaches the bars";

    test.engine->stopPlayback();
    // The local element still owns the meter after its removal from the track, so the view's
    // reference stays valid until the reset below.
    test.engine->getMainTrack()->removeProcessor (element.get());
    view.reset();
}
