/*
 * Gives edit tests a repeatable signal, a recorder for message boxes and a configurable processor
 * to run through actions. The processor's public fields choose its behaviour: generating a
 * constant, scaling in place, or returning a longer output. Set them before prepare(), which also
 * empties the delay line that processOffline() carries from block to block.
 */
#pragma once

#include "DocumentTestHelpers.h"

#include "document/actions/VActionProcessor.h"
#include "platform/VMessageBox.h"

#include <cmath>
#include <memory>
#include <vector>

namespace klangorn::test
{
/** A smooth, channel-dependent test signal. */
inline float testSignal (int channel, int frame)
{
    // A period is about 628 frames and neighbouring frames differ by at most 0.005, so a larger
    // jump reveals a bad join.
    return 0.5f * std::sin (0.01f * (float) frame + 0.7f * (float) channel);
}

/** Records message boxes instead of showing them. */
struct MessageRecorder
{
    MessageRecorder()
    {
        // The hook captures this object's address, so the destructor has to remove it before the
        // members go.
        VMessageBox::setHook ([this] (int, const juce::String&, const juce::String& text) {
            const juce::ScopedLock sl (lock);
            texts.add (text);
            return true;
        });
    }
    ~MessageRecorder() { VMessageBox::setHook (nullptr); }
    int count() const
    {
        const juce::ScopedLock sl (lock);
        return texts.size();
    }
    juce::CriticalSection lock;
    // Hold the lock when reading this directly while another thread may still show a box.
    juce::StringArray texts;
};

/** A processor for actions: scales by a gain, or (offline) returns the input repeated
    `repeats` times; generates `generated` frames of a constant when asked to. With a latency it
    also delays what it scales by that many frames, as a look-ahead or block processor would. */
class TestActionProcessor : public VActionProcessor
{
public:
    float gain = 2.0f;
    bool offline = false;
    int repeats = 2;
    juce::int64 generated = 0;
    float generatedValue = 0.25f;
    int preparedBlockSize = 0;
    int latency = 0;

    juce::String getName() const override { return "Test Processor"; }
    void setNonRealtime (bool) override {}
    void prepare (double, int blockSize, VAudioFile*, juce::AudioPlayHead*) override
    {
        preparedBlockSize = blockSize;
        // An empty line makes delay() start again from silence. A changed latency takes effect
        // here too, since delay() itself only checks the channel count.
        delayLine.clear();
    }
    int getLatencySamples() const override { return latency; }
    // No frames are added at the end, so the last `latency` frames stay in the delay line.
    void finishOffline (juce::AudioBuffer<float>& output) override { output.setSize (output.getNumChannels(), 0); }
    void process (juce::AudioBuffer<float>& buffer) override
    {
        // Generating takes precedence: the buffer's content and the gain are ignored.
        if (generated > 0)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), generatedValue, buffer.getNumSamples());
            return;
        }
        // Latency is not applied here; only processOffline() delays.
        buffer.applyGain (gain);
    }
    void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) override
    {
        // The result stays in input, and output is left untouched.
        if (! offline)
        {
            input.applyGain (gain);
            delay (input);
            return;
        }
        // 100 frames with 3 repeats give 300, with copies starting at 0, 100 and 200.
        output.setSize (input.getNumChannels(), input.getNumSamples() * repeats);
        for (int r = 0; r < repeats; ++r)
            for (int c = 0; c < input.getNumChannels(); ++c)
                output.copyFrom (c, r * input.getNumSamples(), input, c, 0, input.getNumSamples());
    }
    bool needsOfflineProcessing() const override { return offline; }
    juce::int64 getGeneratedLength() const override { return generated; }

private:
    void delay (juce::AudioBuffer<float>& buffer)
    {
        if (latency == 0)
            return;
        if ((int) delayLine.size() != buffer.getNumChannels())
            delayLine.assign ((size_t) buffer.getNumChannels(), std::vector<float> ((size_t) latency, 0.0f));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto& line = delayLine[(size_t) c];
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Each line always holds exactly `latency` samples. With a latency of 2, the input
                // 1, 2, 3 becomes 0, 0, 1, and 2, 3 wait for the next block.
                const float delayed = line.front();
                line.erase (line.begin());
                line.push_back (buffer.getSample (c, i));
                buffer.setSample (c, i, delayed);
            }
        }
    }

    std::vector<std::vector<float>> delayLine;
};

} // namespace klangorn::test
