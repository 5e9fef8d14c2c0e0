// The preferences window never holds up the audio thread: playback through the device without
// hardware, on its real-time clock, loses no block while the General and Audio pages are used.
#include "preferences/PreferencesTestSupport.h"

#include "ui/preferences/VSettingsView.h"

using namespace klangorn::test;

TEST (PreferencesPlayback, NoBlockIsLostWhileTheGeneralAndAudioPagesAreUsed)
{
    constexpr double rate = 48000.0;
    constexpr int documentFrames = 12 * 48000;
    ScopedDeviceEngine engine ([] (VTestAudioDevice::Options& o)
    {
        o.startPaused = false;   // the device's own real-time clock
        o.sampleRates = { rate };
        o.bufferSizes = { 256 };
        o.captureCapacity = documentFrames + 4 * 48000;
    });
    ASSERT_NE (engine.device, nullptr);
    ASSERT_NE (engine.openDocument (documentFrames, rate), nullptr);

    PreferencesWindow prefs;
    auto* general = prefs.showPage<VSettingsView> (0);
    ASSERT_NE (general, nullptr);

    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));

    // Drag every slider, switch pages, select and scroll channel rows, let the page rebuild.
    for (int round = 0; round < 2; ++round)
    {
        general = prefs.showPage<VSettingsView> (0);
        ASSERT_NE (general, nullptr);
        for (auto* slider : { &general->getEditCrossfadeSlider(), &general->getDeleteCrossfadeSlider(), &general->getZoomSlider() })
        {
            const auto centre = slider->getLocalBounds().getCentre();
            dragFrom (*slider, centre, centre - juce::Point<int> (0, 40));
            dragFrom (*slider, centre, centre + juce::Point<int> (0, 25));
        }
        auto* audio = prefs.showPage<VAudioDeviceSetupView> (1);
        ASSERT_NE (audio, nullptr);
        auto* panel = audio->getSettingsPanel();
        ASSERT_NE (panel, nullptr);
        if (auto* list = panel->getOutputChannelList())
            for (int row = 0; row < 2; ++row)
                clickAt (*list, { list->getTickX() + 40, row * list->getRowHeight() + list->getRowHeight() / 2 });
        pumpMessages (1100);   // one rebuild of the page
    }
    ASSERT_TRUE (engine.engine->isPlaying()) << "nothing on the pages stops playback";
    engine.engine->stopPlayback();
    pumpMessages (100);

    // The output from the first played frame on is the document, frame for frame: a block lost
    // would leave silence or skip frames.
    const auto captured = engine.device->getCapturedOutput();
    int start = 0;
    while (start < captured.getNumSamples() && captured.getSample (0, start) == 0.0f)
        ++start;
    int played = 0;
    while (start + played < captured.getNumSamples() && captured.getSample (0, start + played) != 0.0f)
        ++played;
    ASSERT_GT (played, 3 * 48000) << "the pages were used for more than three seconds of playback";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < played; ++i)
            ASSERT_EQ (captured.getSample (c, start + i), ScopedDeviceEngine::sample (c, i)) << "channel " << c << " frame " << i;
    EXPECT_LT (played, documentFrames) << "stopped before the end of the document";
}
