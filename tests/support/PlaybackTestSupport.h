#pragma once

#include "platform/VTestAudioDeviceType.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

namespace klangorn::test
{
/** True when a running JACK server offers the device "system" (the dummy server of the test
    harness). Never starts a server itself. */
bool isJackServerRunning();

/** True when KLANGORN_REQUIRE_JACK asks the end-to-end tests to fail without a JACK server. */
bool isJackRequired();

/** True when the tests run through an emulator (KLANGORN_TEST_EMULATOR). An emulated JACK client
    cannot keep up with the server's cycle: it leaves the server's graph unfinished, so no client
    of that server gets a callback, and it sometimes hangs while it opens or closes its client. */
bool isRunningEmulated();

/** Opens the test device in a fresh manager at a rate and block size, with the options of
    VTestAudioDevice::getDefaultOptions(), and returns it, or null. */
VTestAudioDevice* openTestDevice (juce::AudioDeviceManager& manager, double sampleRate, int blockSize);
} // namespace klangorn::test

/** First statement of an end-to-end test through JACK: without a server the test fails when the
    harness requires JACK and is skipped with a clear message otherwise. Run through an emulator it
    is skipped before it opens a client. */
#define KLANGORN_REQUIRE_JACK_SERVER()                                                                     \
    do                                                                                                     \
    {                                                                                                      \
        if (klangorn::test::isRunningEmulated())                                                           \
            GTEST_SKIP() << "Run through an emulator: a JACK client here cannot keep the server's cycle "   \
                            "(the native runs test JACK)";                                                 \
        if (! klangorn::test::isJackServerRunning())                                                       \
        {                                                                                                  \
            if (klangorn::test::isJackRequired())                                                          \
                FAIL() << "No JACK server is running (KLANGORN_REQUIRE_JACK is set); start one with "       \
                          "scripts/jack-server.sh start";                                                  \
            GTEST_SKIP() << "No JACK server is running: end-to-end playback test skipped "                  \
                            "(start one with scripts/jack-server.sh start)";                               \
        }                                                                                                  \
    } while (false)
