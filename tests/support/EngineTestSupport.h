#pragma once

#include "PlaybackTestSupport.h"

#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioEngineObserver.h"
#include "document/engine/VAudioTrack.h"
#include "platform/VMessageBox.h"

#include <functional>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

/** Reaches the engine's test-only seams. */
struct VAudioEngineTestSeam
{
    static void setStartClaimedHook (VAudioEngine& engine, std::function<void()> hook)
    {
        engine.startClaimedHook = std::move (hook);
    }
    /** Only while no callback runs (the test device paused, no block on its way). */
    static void setBlockRenderedHook (VAudioEngine& engine, std::function<void()> hook)
    {
        engine.blockRenderedHook = std::move (hook);
    }
};

namespace klangorn::test
{
/** The calling thread's id in the kernel. */
inline long currentKernelThreadId()
{
    return (long) ::syscall (SYS_gettid);
}

/** Whether a thread of this process sleeps, as one waiting for a lock does. */
inline bool isKernelThreadAsleep (long threadId)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (threadId) + "/stat").loadFileAsString();
    // The state follows the command name, which is in parentheses and may hold spaces.
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();
    return state.startsWithChar ('S') || state.startsWithChar ('D');
}

/** Records the engine's transport announcements and the message boxes shown meanwhile. */
struct TransportRecorder : VAudioEngineObserver
{
    TransportRecorder()
    {
        VAudioEngine::getInstance()->addObserver (this);
        VMessageBox::setHook ([this] (int icon, const juce::String& title, const juce::String& text)
                              {
                                  const juce::ScopedLock sl (lock);
                                  boxes.add (juce::String (icon) + "|" + title + "|" + text);
                                  return true;
                              });
    }
    ~TransportRecorder() override
    {
        VMessageBox::setHook (nullptr);
        if (auto* engine = VAudioEngine::getInstanceWithoutCreating())
            engine->removeObserver (this);
    }

    void audioEnginePlaybackStateChanged() override { calls.add ("playbackState"); }
    void audioEngineRecordStateChanged() override { calls.add ("recordState"); }
    void audioEnginePlayHeadChanged() override { calls.add ("playHead"); }

    int count (const juce::String& call) const
    {
        int n = 0;
        for (auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
    juce::StringArray getBoxes() const
    {
        const juce::ScopedLock sl (lock);
        return boxes;
    }

    juce::StringArray calls;
    juce::CriticalSection lock;
    juce::StringArray boxes;
};

/** Runs blocks of the paused test device one by one, letting the disk thread finish each refill
    or write before the next block, as a real-time clock would leave it time to. */
inline void runBlocksPaced (VTestAudioDevice& device, int numBlocks)
{
    auto* engine = VAudioEngine::getInstance();
    auto* track = engine->getMainTrack();
    for (int i = 0; i < numBlocks; ++i)
    {
        device.runBlocks (1);
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (engine->isPlaying() && track->hasPendingDiskWork() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
    }
}

/** Deletes the engine (its device and documents) once playback has stopped and the documents'
    actions have ended: the next getInstance opens the device the environment names then. Tests
    that set up a device of their own start with it, so that they also run after others in one
    process. */
inline void deleteEngine()
{
    if (auto* running = VAudioEngine::getInstanceWithoutCreating())
    {
        running->stopPlayback();
        for (int i = running->getNumFiles(); --i >= 0;)
            waitForActionsQuietly (*running->getFile (i), 120000);
    }
    VAudioEngine::deleteInstance();
}

/** Sample (channel, frame) of the test documents: exact in 16 bits, different per channel. */
inline float testSample (int channel, int frame)
{
    return (float) ((frame * 7 + channel * 53) % 255 - 127) / 256.0f;
}

/** How openTestDocument writes and opens its document. */
struct TestDocumentOptions
{
    int numChannels = 2;
    double sampleRate = 48000.0;
    std::function<float (int channel, int frame)> sample = testSample;
    juce::String fileName = "signal.wav";
    /** Null unless the load ended with the document ready. */
    bool requireReady = false;
    /** Makes the opened document the engine's current one. */
    bool makeCurrent = false;
};

/** Writes a 16-bit WAV document into the folder, opens it through the engine and waits until its
    load has finished; null when the engine does not open it (or, if asked, it is not ready). */
inline VAudioFile* openTestDocument (TempFolder& folder, int numFrames, const TestDocumentOptions& options)
{
    const auto wav = folder[options.fileName];
    const bool written = writeWav (wav, options.numChannels, options.sampleRate, 16, numFrames, options.sample);
    EXPECT_TRUE (written) << wav.getFullPathName();
    if (! written)
        return nullptr;
    auto* engine = VAudioEngine::getInstance();
    auto* file = engine->openFile (wav.getFullPathName());
    if (file == nullptr)
        return nullptr;
    const bool loaded = waitForActions (*file);
    EXPECT_TRUE (loaded);
    if (options.requireReady && (! loaded || file->getStatus() != statusReady))
        return nullptr;
    if (options.makeCurrent)
    {
        engine->setCurrentFile (file);
        pumpMessages (20);
    }
    return file;
}

/** A stereo document of testSample frames at the rate. */
inline VAudioFile* openTestDocument (TempFolder& folder, double sampleRate, int numFrames)
{
    TestDocumentOptions options;
    options.sampleRate = sampleRate;
    return openTestDocument (folder, numFrames, options);
}

/** The test device's input: exact in float, different per channel. */
inline float testInput (int channel, juce::int64 frame)
{
    return (float) ((frame * 3 + channel * 101) % 199 - 99) / 128.0f;
}
} // namespace klangorn::test
