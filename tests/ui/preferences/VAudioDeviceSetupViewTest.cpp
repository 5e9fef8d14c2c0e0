// The Audio page on the device without hardware: what its boxes and channel lists offer, the
// device type box, the sample rate during playback, an open failure, and switching the device
// (to the second test device and to JACK's "system") while playing.
#include "preferences/PreferencesTestSupport.h"

#include "EngineTestSupport.h"
#include "PlaybackTestSupport.h"

using namespace klangorn::test;

namespace
{
/** The page in its window, on the engine's device manager. */
struct AudioPage
{
    AudioPage()
    {
        page = prefs.showPage<VAudioDeviceSetupView> (1);
        panel = page != nullptr ? page->getSettingsPanel() : nullptr;
    }

    PreferencesWindow prefs;
    VAudioDeviceSetupView* page = nullptr;
    AudioDeviceSettingsPanel* panel = nullptr;
};

/** Runs blocks of the paused test device until the play position passed a frame. */
bool advanceBeyond (VTestAudioDevice& device, juce::int64 frame)
{
    auto* engine = VAudioEngine::getInstance();
    for (int i = 0; i < 200 && engine->getPlayPosition() <= frame; ++i)
    {
        runBlocksPaced (device, 1);
        pumpMessages (1);
    }
    return engine->getPlayPosition() > frame;
}
} // namespace

TEST (AudioDeviceSettingsPanel, BufferSizeBoxOffersOnlyTheUsualSizesWithTheirDuration)
{
    struct Case
    {
        juce::Array<int> offered;
        juce::StringArray shown;
    };
    const Case cases[] = {
        { { 16, 32, 256, 480, 512, 1024, 2048 },
          { "32 samples (0.7 ms)", "256 samples (5.3 ms)", "512 samples (10.7 ms)", "1024 samples (21.3 ms)" } },
        { { 480, 2048 }, {} },
    };
    for (const auto& c : cases)
    {
        ScopedDeviceEngine engine ([&] (VTestAudioDevice::Options& o)
        {
            o.sampleRates = { 48000.0 };
            o.bufferSizes = c.offered;
        });
        AudioPage audio;
        ASSERT_NE (audio.panel, nullptr);
        auto* box = audio.panel->getBufferSizeBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (itemTexts (*box), c.shown);
        for (int i = 0; i < box->getNumItems(); ++i)
            EXPECT_EQ (box->getItemId (i), box->getItemText (i).getIntValue());
    }
}

TEST (AudioDeviceSettingsPanel, CurrentBufferSizeIsSelectedAndAChoiceReachesTheDevice)
{
    ScopedDeviceEngine engine ([] (VTestAudioDevice::Options& o)
    {
        o.sampleRates = { 48000.0 };
        o.bufferSizes = { 512, 256, 1024 };
    });
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    auto* box = audio.panel->getBufferSizeBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "512 samples (10.7 ms)");

    stepComboBox (*box);   // the next item in the device's order: 256
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.currentDevice() != nullptr
                                                 && engine.currentDevice()->getCurrentBufferSizeSamples() == 256; }, 3000));
    EXPECT_EQ (audio.page->getSettingsPanel()->getBufferSizeBox()->getText(), "256 samples (5.3 ms)");
}

TEST (ChannelSelectorListBox, ShowsChannelNamesWithABlankBeforeTheFirstDigit)
{
    const std::pair<const char*, const char*> names[] = {
        { "Analog Out 1", "Analog Out 1" }, { "Out3", "Out 3" }, { "Left", " Left" }, { "7", " 7" }, { "In 12b", "In 12b" },
        { "playback_1", "playback 1" }, { "capture_12", "capture 12" }, { "system:capture_2", "system:capture 2" },
        { "Out-3", "Out 3" },
    };
    for (auto [name, shown] : names)
        EXPECT_EQ (ChannelSelectorListBox::getDisplayName (name), shown) << name;

    ScopedDeviceEngine engine ([] (VTestAudioDevice::Options& o) { o.outputChannelNames = { "Analog Out 1", "Out3", "Left" }; });
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    auto* list = audio.panel->getOutputChannelList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getModel()->getNumRows(), 3);
}

TEST (ChannelSelectorListBox, ClickOnATickSwitchesTheChannelOfTheRunningDevice)
{
    ScopedDeviceEngine engine;
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    auto* list = audio.panel->getOutputChannelList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (engine.currentDevice()->getActiveOutputChannels().toInteger(), 3);

    // A click on the text only selects the row; one on the tick box switches the channel off.
    const int rowHeight = list->getRowHeight();
    clickAt (*list, { list->getTickX() + 30, rowHeight + rowHeight / 2 });
    EXPECT_EQ (engine.currentDevice()->getActiveOutputChannels().toInteger(), 3);
    clickAt (*list, { list->getTickX() - 6, rowHeight + rowHeight / 2 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.currentDevice()->getActiveOutputChannels().toInteger() == 1; }));
}

TEST (ChannelSelectorListBox, AnInputUncheckedStaysUncheckedWhenTheDeviceTurnsItOnAndARecordingTakesTheOther)
{
    ScopedDeviceEngine engine ([] (VTestAudioDevice::Options& options) { options.input = testInput; });
    // At the device's rate: the start leaves the device as it runs.
    auto* file = engine.openDocument (1000, engine.currentDevice()->getCurrentSampleRate());
    ASSERT_NE (file, nullptr);
    juce::BigInteger both;
    both.setRange (0, 2, true);
    {
        AudioPage audio;
        ASSERT_NE (audio.panel, nullptr);
        auto* list = audio.panel->getInputChannelList();
        ASSERT_NE (list, nullptr);
        const int rowHeight = list->getRowHeight();
        clickAt (*list, { list->getTickX() - 6, rowHeight + rowHeight / 2 });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.currentDevice()->getActiveInputChannels().toInteger() == 1; }));
        EXPECT_FALSE (list->isChannelActive (1));

        // Another program connects the second input at the sound server.
        engine.currentDevice()->changeActiveInputsExternally (both);
        pumpMessages (20);
        EXPECT_FALSE (list->isChannelActive (1));
        EXPECT_TRUE (list->isChannelActive (0));
    }

    engine.engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    runBlocksPaced (*engine.currentDevice(), 4);
    engine.engine->toggleRecording();
    const auto after = readAll (*file);
    ASSERT_GE (after.getNumSamples(), 4 * 512);
    for (int i = 0; i < 4 * 512; ++i)
        ASSERT_EQ (after.getSample (1, i), testInput (0, i)) << "frame " << i;

    // Shown again, the page has it unchecked still, while the device runs both.
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    auto* list = audio.panel->getInputChannelList();
    ASSERT_NE (list, nullptr);
    EXPECT_FALSE (list->isChannelActive (1));
    EXPECT_EQ (engine.currentDevice()->getActiveInputChannels().toInteger(), 3);
}

TEST (VAudioDeviceSetupView, OneDeviceTypeShowsNoTypeBoxAndTheDeviceBoxEndsWithNone)
{
    ScopedDeviceEngine engine;
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    EXPECT_EQ (audio.page->getDeviceTypeBox(), nullptr);
    EXPECT_EQ (audio.page->getDeviceTypeLabel(), nullptr);
    for (auto* child : audio.page->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            EXPECT_NE (label->getText(), "Device type");

    auto* box = audio.panel->getOutputDeviceBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (itemTexts (*box), juce::StringArray ({ VTestAudioDevice::deviceName, VTestAudioDevice::secondDeviceName,
                                                      "<< none >>" }));
    EXPECT_EQ (box->getItemId (2), -1);
    EXPECT_EQ (box->getSelectedId(), 1);
    EXPECT_EQ (audio.panel->getOutputDeviceLabel()->getText(), "Output Device");

    // Rows of the panel: each label ends 20 px left of its control, at the control's height.
    auto* rate = audio.panel->getSampleRateBox();
    ASSERT_NE (rate, nullptr);
    for (auto* child : audio.panel->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "Sample Rate")
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, rate->getY(), rate->getX() - 20, rate->getHeight()));
}

TEST (VAudioDeviceSetupView, DeviceRunningAtAnUnlistedRateShowsThatRate)
{
    ScopedDeviceEngine engine ([] (VTestAudioDevice::Options& o)
    {
        o.sampleRates = { 48000.0, 96000.0 };
        o.runningSampleRate = 44100.0;
    });
    ASSERT_EQ (engine.currentDevice()->getCurrentSampleRate(), 44100.0);
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    auto* box = audio.panel->getSampleRateBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (itemTexts (*box), juce::StringArray ({ "48000 Hz", "96000 Hz" }));
    EXPECT_EQ (box->getText(), "44100 Hz");

    // Still after a change message (the one-second rebuild and the manager's messages).
    engine.engine->getDeviceManager().sendChangeMessage();
    pumpMessages (1200);
    EXPECT_EQ (audio.page->getSettingsPanel()->getSampleRateBox()->getText(), "44100 Hz");
}

TEST (VAudioDeviceSetupView, OpenFailureWhilePlayingShowsOnlyTheManagersErrorInAWarningBox)
{
    ScopedDeviceEngine engine;
    ASSERT_NE (engine.openDocument (48000 * 10), nullptr);
    TransportRecorder recorder;   // keeps the message boxes
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));

    VTestAudioDevice::getDefaultOptions().openError = "The device is in use by another program";
    stepComboBox (*audio.panel->getOutputDeviceBox());   // to the second device, which cannot open
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.getBoxes().isEmpty(); }));
    pumpMessages (1500);   // no second box from a restart on no device
    EXPECT_FALSE (engine.engine->isPlaying());
    const auto boxes = recorder.getBoxes();
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_TRUE (boxes[0].endsWith ("|Error when trying to open audio device!|The device is in use by another program")) << boxes[0];
    EXPECT_EQ (boxes[0].upToFirstOccurrenceOf ("|", false, false).getIntValue(), VMessageBox::warningIcon);
}

TEST (VAudioDeviceSetupView, SampleRateBoxIsDisabledWhilePlaying)
{
    ScopedDeviceEngine engine;
    ASSERT_NE (engine.openDocument (48000 * 10), nullptr);
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    EXPECT_TRUE (audio.panel->getSampleRateBox()->isEnabled());

    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! audio.page->getSettingsPanel()->getSampleRateBox()->isEnabled(); }));
    pumpMessages (1100);   // the one-second rebuild keeps it so
    EXPECT_FALSE (audio.page->getSettingsPanel()->getSampleRateBox()->isEnabled());

    engine.engine->stopPlayback();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return audio.page->getSettingsPanel()->getSampleRateBox()->isEnabled(); }));
}

TEST (VAudioDeviceSetupView, SwitchingTheDeviceWhilePlayingGoesOnOnTheSecondDevice)
{
    ScopedDeviceEngine engine;
    ASSERT_NE (engine.openDocument (48000 * 20), nullptr);
    TransportRecorder recorder;
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);

    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    ASSERT_TRUE (advanceBeyond (*engine.device, 48000));
    const auto before = engine.engine->getPlayPosition();

    stepComboBox (*audio.panel->getOutputDeviceBox());
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        auto* d = engine.currentDevice();
        return d != nullptr && d->getName() == VTestAudioDevice::secondDeviceName && engine.engine->isPlaying();
    }, 5000));
    EXPECT_GE (recorder.count ("playbackState"), 3) << "on, off for the switch, on again";

    auto* second = engine.currentDevice();
    const auto restart = engine.engine->getPlayPosition();
    EXPECT_GE (restart, before) << "playback goes on from where it stopped";
    ASSERT_TRUE (advanceBeyond (*second, restart + 48000));
    EXPECT_GT (second->getNumBlocksRun(), 0);
    EXPECT_EQ (audio.page->getSettingsPanel()->getOutputDeviceBox()->getText(), VTestAudioDevice::secondDeviceName);
}

TEST (VAudioDeviceSetupView, SwitchingTheTypeWhilePlayingGoesOnOnJackSystem)
{
    KLANGORN_REQUIRE_JACK_SERVER();
    ScopedDeviceEngine engine;
    ASSERT_NE (engine.openDocument (48000 * 30), nullptr);
    // The engine offers only the test type when asked for it; the page's type box needs a second.
    auto& manager = engine.engine->getDeviceManager();
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (jack, nullptr);
    jack->scanForDevices();
    manager.addAudioDeviceType (std::move (jack));

    AudioPage audio;
    auto* typeBox = audio.page->getDeviceTypeBox();
    ASSERT_NE (typeBox, nullptr);
    EXPECT_EQ (itemTexts (*typeBox), juce::StringArray ({ VTestAudioDeviceType::typeName, "JACK" }));
    EXPECT_EQ (typeBox->getText(), VTestAudioDeviceType::typeName);
    ASSERT_NE (audio.page->getDeviceTypeLabel(), nullptr);
    EXPECT_EQ (audio.page->getDeviceTypeLabel()->getText(), "Device type");

    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    ASSERT_TRUE (advanceBeyond (*engine.device, 24000));

    stepComboBox (*typeBox);
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        auto* d = manager.getCurrentAudioDevice();
        return d != nullptr && d->getName() == "system" && engine.engine->isPlaying();
    }, 10000));
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    auto* panel = audio.page->getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getOutputDeviceBox()->getText(), "system");

    // JACK's clock runs by itself: the position keeps advancing.
    const auto restart = engine.engine->getPlayPosition();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return engine.engine->getPlayPosition() > restart + 24000; }));
    EXPECT_TRUE (engine.engine->isPlaying());
}

TEST (SimpleDeviceManagerInputLevelMeter, FollowsTheInputLevelWhileShownAndDrawsItWithACubeRootSkew)
{
    EXPECT_FLOAT_EQ (SimpleDeviceManagerInputLevelMeter::skew (0.125f), 0.5f);
    EXPECT_EQ (SimpleDeviceManagerInputLevelMeter::skew (0.0f), 0.0f);

    VTestAudioDevice::getDefaultOptions() = {};
    VTestAudioDevice::getDefaultOptions().startPaused = true;   // input: a sine of amplitude 0.5
    juce::AudioDeviceManager manager;
    auto* device = openTestDevice (manager, 48000.0, 512);
    ASSERT_NE (device, nullptr);

    juce::CriticalSection deviceLock;
    SimpleDeviceManagerInputLevelMeter meter (manager, deviceLock);
    device->runBlocks (20);
    pumpMessages (200);
    EXPECT_EQ (meter.getLevel(), 0.0f) << "not shown: no level taken";

    meter.setBounds (40, 40, 60, 20);
    meter.addToDesktop (0);
    meter.setVisible (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { device->runBlocks (2); return meter.getLevel() > 0.2f; }));

    // A device that stops leaves the manager's level where it was: the meter shows none.
    manager.closeAudioDevice();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return meter.getLevel() == 0.0f; })) << meter.getLevel();
    meter.removeFromDesktop();
    VTestAudioDevice::getDefaultOptions() = {};
}

// The disk thread sets the device to the document's rate as playback starts, while the page may
// switch the device on the message thread: the two changes never overlap. The documents alternate
// between two rates, so that every start changes the device, and opening takes a while, as with
// a slow driver, so that the page's switch comes while the start's change is under way.
TEST (VAudioDeviceSetupView, SwitchingTheDeviceAsPlaybackStartsNeverOverlapsTheStartsOwnChange)
{
    ScopedDeviceEngine engine ([] (VTestAudioDevice::Options& o)
    {
        o.sampleRates = { 44100.0, 48000.0 };
        o.openMs = 30;
    });
    VAudioFile* documents[] = { engine.openDocument (48000 * 20, 44100.0), engine.openDocument (48000 * 20, 48000.0) };
    ASSERT_NE (documents[0], nullptr);
    ASSERT_NE (documents[1], nullptr);
    AudioPage audio;
    ASSERT_NE (audio.panel, nullptr);
    const auto overlapsBefore = VTestAudioDevice::getNumOverlappingReconfigurations();

    for (int round = 0; round < 12; ++round)
    {
        auto* box = audio.page->getSettingsPanel()->getOutputDeviceBox();
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (focusComponent (*box)) << "round " << round;
        const bool toSecond = round % 2 == 0;
        const juce::String target = toSecond ? VTestAudioDevice::secondDeviceName : VTestAudioDevice::deviceName;

        engine.engine->setCurrentFile (documents[round % 2]);
        engine.engine->startPlayback();
        // A key that comes while the page rebuilds its boxes (after the last switch) can be
        // lost: pressed again, on the box the page shows now, until the box shows the choice.
        for (int attempt = 0; attempt < 5 && box->getText() != target; ++attempt)
        {
            if (attempt > 0)
            {
                box = audio.page->getSettingsPanel()->getOutputDeviceBox();
                ASSERT_TRUE (focusComponent (*box)) << "round " << round;
            }
            pressKey (*box, juce::KeyPress (toSecond ? juce::KeyPress::downKey : juce::KeyPress::upKey));
            pumpMessagesUntil ([&] { return box->getText() == target; }, 2000);
        }
        ASSERT_TRUE (pumpMessagesUntil ([&] {
            auto* d = engine.currentDevice();
            return d != nullptr && d->getName() == target && engine.engine->isPlaying() && ! engine.engine->isStartPending();
        }, 10000)) << "round " << round << ": not playing on " << target << " but on "
                   << (engine.currentDevice() != nullptr ? engine.currentDevice()->getName() : juce::String ("no device"))
                   << ", playing " << (int) engine.engine->isPlaying() << ", start pending " << (int) engine.engine->isStartPending()
                   << ", box shows " << box->getText();

        engine.engine->stopPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine.engine->isPlaying() && ! engine.engine->isStartPending(); }));
    }
    EXPECT_EQ (VTestAudioDevice::getNumOverlappingReconfigurations(), overlapsBefore);
}
