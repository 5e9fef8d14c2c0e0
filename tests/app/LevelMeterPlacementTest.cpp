// The level meter view in the main view's editor-and-meter composite: created through the
// registry, started and stopped with the transport, zeroed when the meter processor resets, and
// rebuilt when the played channel count changes.
#include "EngineTestSupport.h"
#include "UiTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "app/VEditorAndMeterComposite.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

using namespace klangorn::test;

TEST (EditorAndMeterComposite, TheLevelMeterViewFollowsTheTransportAndTheMeterProcessor)
{
    ScopedTestEngine test;
    ASSERT_NE (test.device, nullptr);
    ASSERT_NE (test.openDocument (44100 * 5), nullptr);
    // Registered before the composite is built, because its meter view is created through this
    // registry.
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);

    {
        VMainView::EditorAndMeterComposite composite { programUiContext() };
        auto* view = dynamic_cast<VLevelMeterView*> (composite.getLevelMeterView());
        ASSERT_NE (view, nullptr);
        // Creating the view must not start it; only setMeterRunning does.
        EXPECT_FALSE (view->isPolling());

        composite.setMeterRunning (true);
        EXPECT_TRUE (view->isRunning());
        EXPECT_TRUE (view->isPolling());

        // The played signal reaches the bars.
        auto* meter = dynamic_cast<VLevelMeter*> (composite.getLevelMeter()->getProcessor());
        ASSERT_NE (meter, nullptr);
        test.engine->startPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return test.engine->isPlaying(); }));
        // Stops at the first true peak of 0.3 on channel 0. The limit of 400 blocks ends the loop
        // when no signal arrives, and the level check below then fails instead of the test
        // hanging.
        for (int block = 0; block < 400 && meter->getTruePeak (0) < 0.3; ++block)
            runBlocksPaced (*test.device, 1);
        // Painting into an image runs the view's drawing code without a window on the screen.
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        for (int i = 0; i < 10; ++i)
        {
            juce::Graphics g (image);
            view->paintEntireComponent (g, false);
        }
        EXPECT_GT (view->getStrip().getLevel (0), 0.3f);

        // The processor's reset zeroes the view.
        composite.getLevelMeter()->getProcessor()->reset();
        // Read straight after the reset, with no message pumped and no paint between, so the
        // zeroing has to happen within the reset call itself.
        EXPECT_EQ (view->getStrip().getLevel (0), 0.0f);
        EXPECT_EQ (view->getStrip().getPeakMarker (1), 0.0f);

        test.engine->stopPlayback();
        composite.setMeterRunning (false);
        EXPECT_FALSE (view->isRunning());

        // Eight played channels: the composite widens the meter to keep its scale; a view too
        // narrow for eight columns and a scale drops the scale.
        ASSERT_TRUE (composite.setMeterChannels (8, true));
        // The channel change is awaited through the message loop. The view pointer stays in use
        // afterwards, so the composite must keep the view object and change only what its strip
        // shows.
        ASSERT_TRUE (pumpMessagesUntil ([view] { return view->getStrip().getNumChannels() == 8; }));
        EXPECT_TRUE (view->showsScale());
        // One pixel below the needed width tests the exact limit at which the scale goes.
        view->setSize (view->getWidthWithScale() - 1, view->getHeight());
        EXPECT_FALSE (view->showsScale());
    }
}

TEST (EditorAndMeterComposite, TheLevelMeterShowsItsDbScaleInEveryLanguage)
{
    ScopedTestEngine test;
    ASSERT_NE (test.device, nullptr);
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    for (const char* lang : { "en_GB.UTF-8", "zh_CN.UTF-8" })
    {
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        ScopedLanguage language (lang);
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        {
            // The inner block destroys the composite while the look and feel it was drawn with
            // still exists.
            VMainView::EditorAndMeterComposite composite { programUiContext() };
            auto* view = dynamic_cast<VLevelMeterView*> (composite.getLevelMeterView());
            ASSERT_NE (view, nullptr);
            struct Case { int width, channels; };
            // From the second case on the channel count differs from the case before, so one view
            // goes through 2, 1, 2 and 8 channels and has to show its scale again after each
            // change.
            for (const auto& c : { Case { 600, 2 }, Case { 900, 1 }, Case { 1200, 2 }, Case { 900, 8 } })
            {
                SCOPED_TRACE (juce::String (lang) + " " + juce::String (c.width) + " wide, " + juce::String (c.channels) + " channels");
                ASSERT_TRUE (composite.setMeterChannels (c.channels, true));
                ASSERT_TRUE (pumpMessagesUntil ([&] { return view->getStrip().getNumChannels() == c.channels; }));
                composite.setSize (c.width, 600);
                ASSERT_TRUE (view->showsScale());

                // Tick labels drawn right of the bars.
                juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
                {
                    juce::Graphics g (image);
                    view->paintEntireComponent (g, false);
                }
                // Counts bright pixels from 4 to the right of the bars, which keeps the bars' own
                // edge out of the sum. Asking for more than 100 means that a few stray pixels do
                // not pass for labels.
                int labelPixels = 0;
                for (int y = view->getMeterArea().getY(); y < view->getMeterArea().getBottom(); ++y)
                    for (int x = view->getMeterArea().getRight() + 4; x < image.getWidth(); ++x)
                        labelPixels += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
                EXPECT_GT (labelPixels, 100);
            }
        }
        // The look and feel is local to this pass, so the default must stop referring to it before
        // the pass ends.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
