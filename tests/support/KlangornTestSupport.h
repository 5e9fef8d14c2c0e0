#pragma once

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace klangorn::test
{
/** Runs the message loop until the predicate holds or the timeout passes; returns the predicate's last value. */
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs = 30000);

/** Runs the message loop for the given time, delivering pending change messages. */
void pumpMessages (int milliseconds = 50);

/** Runs the message loop until every message posted before the call has been delivered (within
    pumpMessagesUntil's bound); false if that did not happen. */
bool deliverPostedMessages();

/** A fresh empty folder inside this test process's private HOME, deleted when the object goes. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& getFile() const noexcept { return folder; }
    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

/** Sets (or, given nullptr, unsets) an environment variable and restores the old state when it goes. */
class ScopedEnv
{
public:
    ScopedEnv (const char* name, const char* value);
    ScopedEnv (const char* name, const juce::String& value) : ScopedEnv (name, value.toRawUTF8()) {}
    ~ScopedEnv();

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

/** Every test process plays and records on the device without hardware unless a test asks for
    another (KLANGORN_TEST_AUDIO_DEVICE=1): the engine then never creates the JACK and ALSA types,
    so a test that needs no sound server never loads libjack, which can deadlock in
    jack_client_close when many processes open and close clients at once. The test main sets it;
    a test that changed the variable calls it again to give the next test the same start. */
void useTestAudioDeviceByDefault();

/** Deletes the singletons registered with DeletedAtShutdown, as the program does at shut-down. */
void shutdownSingletons();
/** False under ThreadSanitizer, which slows every thread several times over: a device clock
    running in real time then outruns the threads that feed it, so a check that no block was missed
    would measure the sanitizer rather than a hold-up. Such tests keep their actions (whose races
    the sanitizer is there to see) and leave out only those checks. */
#if defined(__SANITIZE_THREAD__)
constexpr bool realTimeDeadlinesHold = false;
#else
constexpr bool realTimeDeadlinesHold = true;
#endif

} // namespace klangorn::test
