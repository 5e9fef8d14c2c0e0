#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce { class AudioPlayHead; }

class VAudioFile;

/** What the edit actions and the playback track need of a processor: the processor chain element
    (VAudioProcessor) implements it, so the document side holds processors without depending on the
    processor framework. Reference counted: an action or the track's chain keeps its processor alive
    while it runs. Whatever thread drops the last reference, the processor is deleted on the message
    thread (see destroy), where its editor, its change listeners and its bound document live: a
    change callback may be running there while an action's thread lets go of the processor. */
class VActionProcessor : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VActionProcessor>;

    ~VActionProcessor() override = default;

    virtual juce::String getName() const = 0;
    virtual void setNonRealtime (bool isNonRealtime) = 0;
    /** Fits the processor to the document's channel layout and prepares it; playHead (may be null)
        is what the processor asks for the transport position. Not while another thread processes. */
    virtual void prepare (double sampleRate, int blockSize, VAudioFile* file, juce::AudioPlayHead* playHead) = 0;
    /** One block of at most the prepared size, in place. */
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;
    /** A processor that needs the whole range fills output; any other works on input in place. */
    virtual void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) = 0;
    virtual bool needsOfflineProcessing() const = 0;
    /** Frames a generator produces by itself; 0 for effects. */
    virtual juce::int64 getGeneratedLength() const = 0;
    /** Frames by which the processed output lags its input (0 when audio passes undelayed);
        valid after prepare. The apply path pre-rolls and flushes this many frames. */
    virtual int getLatencySamples() const = 0;
    /** Audio thread, right after process: while the processor's preview plays the document at
        a pace of its own rather than the frames it was given (it changes the length), the
        document frame heard at frame `frame` of that block (the block's length: the frame after
        it); -1 otherwise. */
    virtual juce::int64 getPreviewSourcePosition (int frame) const
    {
        juce::ignoreUnused (frame);
        return -1;
    }
    /** After the last processOffline of a range: output receives whatever the processor still
        holds back (empty when nothing). */
    virtual void finishOffline (juce::AudioBuffer<float>& output) = 0;

    /** A processor whose last reference is gone: deleted at once on the message thread (or
        without one), otherwise handed to the message thread, which deletes it. Every pointer and
        chain of processors releases through this. */
    static void destroy (VActionProcessor* processor);
};

// The reference-counted pointers and arrays of processors delete through destroy.
template <>
struct juce::ContainerDeletePolicy<VActionProcessor>
{
    static void destroy (VActionProcessor* processor) { VActionProcessor::destroy (processor); }
};
