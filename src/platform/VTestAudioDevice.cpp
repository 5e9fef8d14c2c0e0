/*
 * Simulates an audio device in software: open fixes the rate, block size, active channels and
 * buffers, start publishes the callback and launches the clock thread, and each block generates
 * input, runs the callback and captures its output. The clock and runBlocks share one block
 * routine, serialised by blockLock, while captureLock lets the kept output be copied during
 * playback. Because open closes first and close stops first, a device can be reopened while it is
 * playing.
 */
#include "platform/VTestAudioDevice.h"

#include <cmath>

namespace
{
constexpr double defaultSignalFrequency = 1000.0;
constexpr float defaultSignalLevel = 0.5f;

// Sets bits 0 to numChannels - 1, so 2 channels give binary 11. Combined with a requested set by
// &, it drops the channels the device does not have.
juce::BigInteger maskOf (int numChannels)
{
    juce::BigInteger mask;
    mask.setRange (0, numChannels, true);
    return mask;
}

juce::StringArray channelNames (const char* prefix, int count)
{
    juce::StringArray names;
    for (int c = 0; c < count; ++c)
        names.add (juce::String (prefix) + " " + juce::String (c + 1));
    return names;
}
} // namespace

VTestAudioDevice::Options& VTestAudioDevice::getDefaultOptions()
{
    // One object shared by all callers. A device copies the options it is constructed with, so
    // later changes here do not reach it.
    static Options defaults;
    return defaults;
}

VTestAudioDevice::VTestAudioDevice (const Options& deviceOptions, const juce::String& name)
    : juce::AudioIODevice (name, "Klangorn Test"),
      juce::Thread ("VTestAudioDevice Clock"),
      options (deviceOptions)
{
}

VTestAudioDevice::~VTestAudioDevice()
{
    // The clock thread has to end before the members it uses are destroyed.
    close();
}

int VTestAudioDevice::getNumOutputs() const
{
    return options.outputChannelNames.isEmpty() ? options.numOutputChannels : options.outputChannelNames.size();
}

int VTestAudioDevice::getNumInputs() const
{
    return options.inputChannelNames.isEmpty() ? options.numInputChannels : options.inputChannelNames.size();
}

juce::StringArray VTestAudioDevice::getOutputChannelNames()
{
    return options.outputChannelNames.isEmpty() ? channelNames ("Output", options.numOutputChannels)
                                                : options.outputChannelNames;
}

juce::StringArray VTestAudioDevice::getInputChannelNames()
{
    return options.inputChannelNames.isEmpty() ? channelNames ("Input", options.numInputChannels)
                                               : options.inputChannelNames;
}

namespace
{
// The thread now opening or closing, or null. It is shared by all test devices, so an overlap
// between two different devices counts as well.
std::atomic<juce::Thread::ThreadID> reconfiguringThread { nullptr };
std::atomic<int> overlappingReconfigurations { 0 };

/** Marks an open or close in progress and counts one that another thread has in progress too. */
class ReconfigurationScope
{
public:
    ReconfigurationScope()
    {
        const auto me = juce::Thread::getCurrentThreadId();
        juce::Thread::ThreadID expected = nullptr;
        // On failure the exchange puts the registered thread into expected. If that is this
        // thread, the scopes are nested, as when open calls close: nothing is counted, and owns
        // stays false so that the inner scope does not clear the outer one's mark.
        owns = reconfiguringThread.compare_exchange_strong (expected, me);
        if (! owns && expected != me)
            ++overlappingReconfigurations;
    }

    ~ReconfigurationScope()
    {
        if (owns)
            reconfiguringThread = nullptr;
    }

private:
    bool owns = false;
};
} // namespace

int VTestAudioDevice::getNumOverlappingReconfigurations() noexcept
{
    return overlappingReconfigurations.load();
}

juce::String VTestAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                     double requestedRate, int requestedBufferSize)
{
    const ReconfigurationScope reconfiguring;
    close();
    lastError = {};
    if (options.openMs > 0)
        juce::Thread::sleep (options.openMs);

    if (options.openError.isNotEmpty())
        return lastError = options.openError;
    if (options.sampleRates.isEmpty())
        return lastError = "The device offers no sample rate";

    // A rate that is not offered is no error: asked for 22050 with the default list, the device
    // runs at 44100, the first entry. Callers learn the actual rate from getCurrentSampleRate.
    if (options.runningSampleRate > 0.0)
        sampleRate = options.runningSampleRate;
    else
        sampleRate = options.sampleRates.contains (requestedRate) ? requestedRate : options.sampleRates[0];
    bufferSize = requestedBufferSize > 0 ? requestedBufferSize : getDefaultBufferSize();

    activeInputs = inputChannels & maskOf (getNumInputs());
    activeOutputs = outputChannels & maskOf (getNumOutputs());

    // One channel is allocated even when none is active, while the callback is still told the true
    // count of 0.
    inputBuffer.setSize (juce::jmax (1, activeInputs.countNumberOfSetBits()), bufferSize);
    outputBuffer.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), bufferSize);
    {
        const juce::ScopedLock sl (captureLock);
        captured.setSize (juce::jmax (1, activeOutputs.countNumberOfSetBits()), juce::jmax (0, options.captureCapacity));
        captured.clear();
        capturedFrames = 0;
    }
    inputFrame = 0;
    blocksRun = 0;
    opened = true;
    return {};
}

void VTestAudioDevice::close()
{
    const ReconfigurationScope reconfiguring;
    stop();
    opened = false;
}

void VTestAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // A second start is ignored until stop has cleared the first callback.
    if (! opened || newCallback == nullptr || callback.load() != nullptr)
        return;

    // The callback prepares itself before it is published, so no block reaches it unprepared. The
    // pause flag is also set before the thread starts, so that startPaused holds from the first
    // block.
    newCallback->audioDeviceAboutToStart (this);
    clockPaused = options.startPaused;
    callback = newCallback;
    startThread (juce::Thread::Priority::high);
}

void VTestAudioDevice::stop()
{
    auto* previous = callback.load();
    if (previous == nullptr)
        return;

    signalThreadShouldExit();
    // Wakes the clock from its wait, so that it sees the exit flag without sleeping to the end of
    // the block.
    notify();
    stopThread (10000);
    {
        // Waits for a block that runBlocks may have in progress on another thread. Later blocks
        // find no callback and return, so audioDeviceStopped comes after the last one.
        const juce::ScopedLock sl (blockLock);
        callback = nullptr;
    }
    previous->audioDeviceStopped();
}

void VTestAudioDevice::setClockPaused (bool shouldPause)
{
    clockPaused = shouldPause;
    notify();
}

void VTestAudioDevice::runBlocks (int numBlocks)
{
    jassert (clockPaused.load());
    for (int i = 0; i < numBlocks; ++i)
        runOneBlock();
}

void VTestAudioDevice::run()
{
    // The real time one block lasts: 512 frames at 44100 Hz take about 11.6 ms at speed 1 and 5.8
    // ms at speed 2. Zero means no waiting between blocks.
    const double blockMs = options.speed > 0.0 ? 1000.0 * bufferSize / (sampleRate * options.speed) : 0.0;
    double next = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        if (clockPaused.load())
        {
            wait (5);
            // The schedule restarts from now, so that time spent paused is not made up by a burst
            // of blocks.
            next = juce::Time::getMillisecondCounterHiRes();
            continue;
        }

        runOneBlock();

        if (blockMs > 0.0)
        {
            // Advancing a fixed schedule keeps the callback's run time and the rounding up to
            // whole milliseconds from adding up over many blocks.
            next += blockMs;
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (next > now)
                wait ((int) std::ceil (next - now));
            else if (now - next > 100.0 * blockMs)
                next = now;   // far behind (a debugger, an overloaded machine): do not rush to catch up
        }
    }
}

void VTestAudioDevice::runOneBlock()
{
    const juce::ScopedLock sl (blockLock);
    // Read under blockLock, since stop clears it under the same lock.
    auto* target = callback.load();
    if (target == nullptr)
        return;

    const int numInputs = activeInputs.countNumberOfSetBits();
    const int numOutputs = activeOutputs.countNumberOfSetBits();

    // The callback gets the active inputs one after the other; each carries its own input's signal.
    for (int c = 0, input = activeInputs.findNextSetBit (0); c < numInputs; ++c, input = activeInputs.findNextSetBit (input + 1))
    {
        // With only input 1 active, c is 0 and input is 1: the first buffer channel carries the
        // signal of input 1.
        auto* data = inputBuffer.getWritePointer (c);
        for (int i = 0; i < bufferSize; ++i)
        {
            // Counted across blocks, so the signal has no jump at a block boundary. In the default
            // sine, input 1 has at frame 10 the value input 0 had at frame 9.
            const auto frame = inputFrame + i;
            if (options.input)
                data[i] = options.input (input, frame);
            else
                data[i] = defaultSignalLevel
                        * (float) std::sin (juce::MathConstants<double>::twoPi * defaultSignalFrequency
                                            * (double) (frame - input) / sampleRate);
        }
    }
    // A channel the callback leaves untouched is then captured as silence, not as the previous
    // block.
    outputBuffer.clear();

    const juce::AudioIODeviceCallbackContext context {};
    target->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), numInputs,
                                              outputBuffer.getArrayOfWritePointers(), numOutputs,
                                              bufferSize, context);
    inputFrame += bufferSize;

    {
        const juce::ScopedLock csl (captureLock);
        // The room left limits the copy: with a capacity of 1000 and blocks of 512, the first
        // block keeps 512 frames, the second 488 and later ones none.
        const int n = juce::jmin (bufferSize, captured.getNumSamples() - capturedFrames);
        if (n > 0)
        {
            for (int c = 0; c < juce::jmin (numOutputs, captured.getNumChannels()); ++c)
                captured.copyFrom (c, capturedFrames, outputBuffer, c, 0, n);
            capturedFrames += n;
        }
    }
    // Raised last, so that a thread seeing the new count finds the block already captured, as far
    // as there was room.
    ++blocksRun;
}

void VTestAudioDevice::changeActiveInputsExternally (const juce::BigInteger& inputs)
{
    {
        // The mask and the buffer change together between two blocks, so no block sees more active
        // inputs than the buffer has channels.
        const juce::ScopedLock sl (blockLock);
        activeInputs = inputs & maskOf (getNumInputs());
        inputBuffer.setSize (juce::jmax (1, activeInputs.countNumberOfSetBits()), bufferSize);
    }
    // Called outside the lock: a listener that stops the device waits for the clock thread, which
    // may itself be waiting for blockLock.
    if (onChannelsChanged)
        onChannelsChanged();
}

juce::AudioBuffer<float> VTestAudioDevice::getCapturedOutput() const
{
    const juce::ScopedLock sl (captureLock);
    // Sized by the frames kept so far, not by the capacity.
    juce::AudioBuffer<float> copy (captured.getNumChannels(), capturedFrames);
    for (int c = 0; c < captured.getNumChannels(); ++c)
        copy.copyFrom (c, 0, captured, c, 0, capturedFrames);
    return copy;
}

void VTestAudioDevice::clearCapturedOutput()
{
    const juce::ScopedLock sl (captureLock);
    captured.clear();
    // inputFrame is left alone, so the input signal runs on while the capture starts again at 0.
    capturedFrames = 0;
}
