#pragma once

#include "document/engine/VAudioEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <thread>

namespace klangorn::test
{
/** Holds a lock on a thread of its own, as a rebuild or a slow read would, from construction
    until release() (at the latest 20 s, or destruction). */
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere (const juce::CriticalSection& lockToHold)
        : holder ([this, &lockToHold]
          {
              const juce::ScopedLock sl (lockToHold);
              held.signal();
              released.wait (20000);
          })
    {
    }

    ~LockHeldElsewhere()
    {
        release();
        holder.join();
    }

    /** True once the lock is held (waits up to 5 s). */
    bool waitUntilHeld() { return held.wait (5000); }
    void release() { released.signal(); }

private:
    juce::WaitableEvent held, released;
    std::thread holder;
};

/** While it lives, the audio engine has no current document, so processors that run at a ready
    document's rate take the rate they are prepared with (an earlier test may have left one). */
struct WithoutEngineDocument
{
    WithoutEngineDocument()
    {
        if (engine != nullptr)
            engine->setCurrentFile (nullptr);
    }
    ~WithoutEngineDocument()
    {
        if (engine != nullptr && saved != nullptr)
            engine->setCurrentFile (saved);
    }
    VAudioEngine* engine = VAudioEngine::getInstanceWithoutCreating();
    VAudioFile* saved = engine != nullptr ? engine->getCurrentFile() : nullptr;
};

/** A play head that answers a fixed position and loop state. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::int64 position = 0;
    bool looping = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        info.setIsLooping (looping);
        return info;
    }
};

/** A stereo buffer of constant values per channel. */
inline juce::AudioBuffer<float> makeConstantBuffer (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value + 0.125f * (float) c, numSamples);
    return buffer;
}
} // namespace klangorn::test
