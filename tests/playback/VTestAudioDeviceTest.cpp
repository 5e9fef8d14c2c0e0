/*
 * Checks the simulated audio device, and the device of a JACK server, with a callback that doubles
 * its input and records what it was told. The default options are static and shared, so the
 * fixture resets them around its tests, and a test changes them before it opens or creates the
 * device meant to use them. A paused device is driven by runBlocks() and its output compared
 * sample by sample; otherwise the calls arrive by themselves and the test polls an atomic counter
 * while pumping messages. The device type is also used without a manager, for names, channels,
 * rates and errors.
 */
#include "PlaybackTestSupport.h"

#include "KlangornTestSupport.h"

#include <atomic>
#include <cstdlib>

namespace
{
/** Copies every input channel, times a gain, to the output of the same index and remembers what
    the device told it. */
struct GainThrough : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // An output without an input of the same index gets silence, so the output buffers are
        // always fully written.
        for (int c = 0; c < numOutputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputs[c][i] = c < numInputs ? gain * inputs[c][i] : 0.0f;
        lastNumSamples = numSamples;
        lastNumInputs = numInputs;
        lastNumOutputs = numOutputs;
        // Counted last: a test thread that sees the new count also sees the sizes stored for that
        // call.
        ++calls;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startRate = device->getCurrentSampleRate(); }
    void audioDeviceStopped() override {}

    // Not 1, so that processed output differs from a plain copy of the input. It is not atomic, so
    // it should be changed only while no callback is running.
    float gain = 2.0f;
    // Atomic because the device may call from its own thread while the test thread reads.
    std::atomic<int> calls { 0 }, lastNumSamples { 0 }, lastNumInputs { 0 }, lastNumOutputs { 0 };
    std::atomic<double> startRate { 0.0 };
};

/** Every test starts and ends with the device's default options. */
struct VTestAudioDeviceTest : ::testing::Test
{
    void SetUp() override { VTestAudioDevice::getDefaultOptions() = {}; }
    void TearDown() override { VTestAudioDevice::getDefaultOptions() = {}; }
};

// One value of the environment variable, whether it asks for the test device, and the sample rates
// that result.
struct EnvironmentCase
{
    const char* value;   // null: unset
    bool requested;
    juce::Array<double> rates;
};
} // namespace

TEST (VTestAudioDeviceType, IsOfferedOnlyWhenTheEnvironmentAsksAndTakesItsRates)
{
    const juce::Array<double> defaults = VTestAudioDevice::getDefaultOptions().sampleRates;
    // Unset, empty and "0" do not ask for the device. "1" asks for it but is not taken as a rate,
    // so the default rates stay; other values are read as a comma-separated list of rates.
    const EnvironmentCase cases[] = {
        { nullptr, false, defaults },
        { "", false, defaults },
        { "0", false, defaults },
        { "1", true, defaults },
        { "48000", true, { 48000.0 } },
        { "44100, 96000", true, { 44100.0, 96000.0 } },
    };
    for (const auto& c : cases)
    {
        // setenv() needs a real string, so the unset case has to remove the variable instead.
        if (c.value == nullptr)
            ::unsetenv (VTestAudioDeviceType::environmentVariable);
        else
            ::setenv (VTestAudioDeviceType::environmentVariable, c.value, 1);
        SCOPED_TRACE (c.value == nullptr ? "unset" : c.value);
        EXPECT_EQ (VTestAudioDeviceType::isRequestedByEnvironment(), c.requested);
        EXPECT_EQ (VTestAudioDeviceType::getOptionsFromEnvironment().sampleRates, c.rates);
    }
    // The loop leaves the variable at "44100, 96000", so the setting for other tests has to be put
    // back.
    klangorn::test::useTestAudioDeviceByDefault();
}

TEST_F (VTestAudioDeviceTest, RunsTheCallbackAtTheChosenRateAndBlockSizeAndKeepsItsOutput)
{
    auto& options = VTestAudioDevice::getDefaultOptions();
    options.startPaused = true;
    // A ramp that differs by channel and repeats every 500 frames, so swapped channels or
    // misplaced blocks show up. Channel 1 at frame 3 gives 2 * 0.001 * 3 = 0.006.
    options.input = [] (int channel, juce::int64 frame) { return (float) (channel + 1) * 0.001f * (float) (frame % 500); };

    juce::AudioDeviceManager manager;
    auto* device = klangorn::test::openTestDevice (manager, 96000.0, 256);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);

    GainThrough through;
    manager.addAudioCallback (&through);
    // The paused device runs exactly these five blocks, so the counts can be checked at once
    // without waiting.
    device->runBlocks (5);

    EXPECT_EQ (through.calls.load(), 5);
    EXPECT_EQ (through.lastNumSamples.load(), 256);
    EXPECT_EQ (through.lastNumInputs.load(), 2);
    EXPECT_EQ (through.lastNumOutputs.load(), 2);
    EXPECT_EQ (through.startRate.load(), 96000.0);

    const auto captured = device->getCapturedOutput();
    ASSERT_EQ (captured.getNumChannels(), 2);
    ASSERT_EQ (captured.getNumSamples(), 5 * 256);
    // The frame number runs on across the blocks, so i is also the frame passed to the input
    // function. Channel 1 peaks at 2 * 0.998 = 1.996, which means the captured output must not be
    // clipped to 1.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < captured.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (captured.getSample (c, i), 2.0f * options.input (c, i)) << c << " " << i;

    manager.removeAudioCallback (&through);
}

TEST_F (VTestAudioDeviceTest, ClockThreadCallsTheCallbackByItself)
{
    VTestAudioDevice::getDefaultOptions().speed = 0.0;
    juce::AudioDeviceManager manager;
    auto* device = klangorn::test::openTestDevice (manager, 48000.0, 512);
    ASSERT_NE (device, nullptr);

    GainThrough through;
    manager.addAudioCallback (&through);
    // Nothing calls runBlocks() here: the count can reach 20 only if the device makes the calls
    // itself.
    EXPECT_TRUE (klangorn::test::pumpMessagesUntil ([&] { return through.calls.load() >= 20; }));
    manager.removeAudioCallback (&through);
    // Read after the removal, since further calls may arrive between the end of the wait and that
    // point. From here the count must stand still.
    const int calls = through.calls.load();
    klangorn::test::pumpMessages (20);
    EXPECT_EQ (through.calls.load(), calls) << "no call after the callback was removed";
}

TEST (JackDummyServer, OpensAsDeviceSystemAndCallsTheCallback)
{
    // Needs a running JACK server, whose rate and block size are the 48000 Hz and 512 frames
    // expected below.
    KLANGORN_REQUIRE_JACK_SERVER();

    juce::AudioDeviceManager manager;
    // An empty string is JUCE's sign of success; otherwise the result is the error text.
    EXPECT_EQ (manager.initialiseWithDefaultDevices (2, 2), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (device->getName(), "system");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);

    GainThrough through;
    manager.addAudioCallback (&through);
    EXPECT_TRUE (klangorn::test::pumpMessagesUntil ([&] { return through.calls.load() >= 10; }));
    EXPECT_EQ (through.lastNumSamples.load(), 512);
    EXPECT_EQ (through.lastNumOutputs.load(), 2);
    manager.removeAudioCallback (&through);
}

TEST_F (VTestAudioDeviceTest, TypeOffersASecondDeviceAndTheOptionsNameChannelsFixTheRateOrRefuseToOpen)
{
    VTestAudioDeviceType type;
    EXPECT_EQ (type.getDeviceNames(), juce::StringArray ({ VTestAudioDevice::deviceName, VTestAudioDevice::secondDeviceName }));
    EXPECT_EQ (type.createDevice ("Another Device", {}), nullptr);
    // The two arguments name the output and the input device. Two different devices cannot be
    // combined into one.
    EXPECT_EQ (type.createDevice (VTestAudioDevice::deviceName, VTestAudioDevice::secondDeviceName), nullptr);

    // The caller owns the device that createDevice() returns, hence the unique_ptr.
    std::unique_ptr<juce::AudioIODevice> second (type.createDevice (VTestAudioDevice::secondDeviceName, {}));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), VTestAudioDevice::secondDeviceName);
    EXPECT_EQ (type.getIndexOfDevice (second.get(), false), 1);
    EXPECT_EQ (second->getOutputChannelNames(), juce::StringArray ({ "Output 1", "Output 2" }));

    auto& options = VTestAudioDevice::getDefaultOptions();
    // Set before the next device is created; the second device above was checked with the default
    // names.
    options.outputChannelNames = { "Analog Out 1", "Out3", "Left" };
    options.sampleRates = { 48000.0, 96000.0 };
    options.runningSampleRate = 44100.0;
    std::unique_ptr<juce::AudioIODevice> named (type.createDevice (VTestAudioDevice::deviceName, {}));
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->getOutputChannelNames(), options.outputChannelNames);
    // The mask 0xff asks for eight outputs, but only three are named, so the active mask becomes
    // binary 111, which is 7. The requested 96000 Hz likewise gives way to runningSampleRate.
    EXPECT_EQ (named->open ({}, juce::BigInteger (0xff), 96000.0, 256), "");
    EXPECT_EQ (named->getActiveOutputChannels().toInteger(), 7) << "three named channels";
    EXPECT_EQ (named->getCurrentSampleRate(), 44100.0) << "runs at the fixed rate, listed or not";
    named->close();

    options.openError = "Device busy";
    std::unique_ptr<juce::AudioIODevice> refusing (type.createDevice (VTestAudioDevice::deviceName, {}));
    ASSERT_NE (refusing, nullptr);
    // The configured error is returned by open() and kept for getLastError(), and the device stays
    // closed.
    EXPECT_EQ (refusing->open ({}, juce::BigInteger (3), 48000.0, 256), "Device busy");
    EXPECT_FALSE (refusing->isOpen());
    EXPECT_EQ (refusing->getLastError(), "Device busy");
}
