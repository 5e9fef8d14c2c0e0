/*
 * Checks how VAudioProcessor carries a caller's audio into the processor it wraps and back.
 * prepare settles rate, block length and channel layout and sizes a work buffer; process then runs
 * the caller's samples through that buffer, or leaves them alone when the element is unprepared,
 * bypassed or handed too long a block. A separate offline path serves processors whose output
 * length differs from their input. Small counting processors show what reaches the inside, and the
 * last test follows the element's deletion across threads.
 */
#include "TestProcessorFactory.h"
#include "KlangornTestSupport.h"
#include "ProcessorTestHelpers.h"
#include "platform/VMessageBox.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/effects/VAmplification.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using klangorn::test::makeConstantBuffer;

namespace
{
/** Counts its blocks and remembers the size of the last one; keeps the base layout rule. */
class CountingProcessor : public VInternalAudioProcessor
{
public:
    CountingProcessor() : VInternalAudioProcessor ("Counting", {}) {}
    void prepareToPlay (double, int) override { ++prepareCount; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        lastChannels = buffer.getNumChannels();
        lastLength = buffer.getNumSamples();
        // A gain of 2 makes a processed block differ from one passed through. clear() also sets
        // the JUCE buffer's own cleared flag, the case ClearedBuffersTravelAsZeros looks at.
        if (clearOutput)
            buffer.clear();
        else
            buffer.applyGain (2.0f);
    }
    // Tests read these through a raw pointer to a processor that the element owns, so the pointer
    // is good just as long as the element lives.
    int prepareCount = 0, blocks = 0, lastChannels = 0, lastLength = 0;
    bool clearOutput = false;
};

/** Doubles the length of whatever it is given through the offline path. */
class DoublingProcessor : public CountingProcessor
{
public:
    bool needsOfflineProcessing() const override { return true; }
    void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) override
    {
        // The processor sizes the output itself, so a caller can pass in an empty buffer.
        output.setSize (input.getNumChannels(), input.getNumSamples() * 2);
        output.clear();
    }
};

// Collects message box texts for as long as it lives. The hook captures this, so the object must
// stay where it was built.
struct MessageRecorder
{
    MessageRecorder()
    {
        VMessageBox::setHook ([this] (int, const juce::String& title, const juce::String& text) {
            titles.add (title);
            texts.add (text);
            return true;
        });
    }
    // Without this the hook would go on pointing at a destroyed recorder, and the next message of
    // a later test would write into it.
    ~MessageRecorder() { VMessageBox::setHook (nullptr); }
    juce::StringArray titles, texts;
};
} // namespace

TEST (VAudioProcessor, StereoProcessorFitsAMonoDocument)
{
    VAudioProcessor::Ptr element (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    element->prepare (44100.0, 256, juce::AudioChannelSet::mono(), nullptr);
    ASSERT_TRUE (element->isPrepared());
    // The work buffer follows the document's layout, one channel here, and the processor's own
    // channel counts must follow it too.
    EXPECT_EQ (element->getWorkBufferChannels(), 1);
    EXPECT_EQ (element->getWorkBufferLength(), 256);
    EXPECT_EQ (element->getProcessor()->getTotalNumInputChannels(), 1);
    EXPECT_EQ (element->getProcessor()->getTotalNumOutputChannels(), 1);
    EXPECT_EQ (element->getName(), "Amplification");
}

TEST (VAudioProcessor, ProcessRunsTheCallersLengthOnEveryPreparedChannel)
{
    auto* counting = new CountingProcessor();
    VAudioProcessor::Ptr element (new VAudioProcessor (counting, "test"));
    element->prepare (48000.0, 128, juce::AudioChannelSet::stereo(), nullptr);

    // A mono caller's short block: the processor gets both prepared channels, the caller's length.
    auto buffer = makeConstantBuffer (1, 100, 0.25f);
    element->process (buffer);
    // The processor sees the prepared layout and not the caller's: two channels although one came
    // in, but 100 samples although 128 were prepared.
    EXPECT_EQ (counting->lastChannels, 2);
    EXPECT_EQ (counting->lastLength, 100);
    // 0.25 doubled is 0.5, read at the last of the 100 samples to show that the result is copied
    // back over the whole length.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 99), 0.5f);

    // A full block after the short one: the work buffer is whole again.
    auto full = makeConstantBuffer (2, 128, 0.25f);
    element->process (full);
    EXPECT_EQ (counting->lastLength, 128);
    EXPECT_EQ (element->getWorkBufferLength(), 128);
    EXPECT_FLOAT_EQ (full.getSample (1, 127), 0.75f);

    juce::AudioBuffer<float> empty (2, 0);
    element->process (empty);
    // An empty block does not reach the processor, so the count stays at the two real blocks.
    EXPECT_EQ (counting->blocks, 2);

    // Bypass is tested while the element is prepared and the length fits, so nothing else can
    // account for the skipped block.
    element->setBypassed (true);
    auto untouched = makeConstantBuffer (2, 100, 0.25f);
    element->process (untouched);
    EXPECT_EQ (counting->blocks, 2);
    EXPECT_FLOAT_EQ (untouched.getSample (0, 0), 0.25f);
}

TEST (VAudioProcessor, ShortBlocksContinueTheStreamAsOneLongBlockWould)
{
    // A delay's echo lands where the stream puts it only if no stale samples run between blocks.
    auto makeDelay = []
    {
        VAudioProcessor::Ptr element (klangorn::test::processorFactory().createProcessor (
            juce::String (VAudioProcessorFactory::identifierPrefix) + "Delay"));
        return element;
    };
    constexpr int total = 6000;
    juce::AudioBuffer<float> impulse (2, total);
    impulse.clear();
    // A single impulse at frame 3 makes the echo easy to place: a shift of one frame between the
    // two runs would be seen.
    impulse.setSample (0, 3, 1.0f);
    impulse.setSample (1, 3, 1.0f);

    auto whole = makeDelay();
    // The reference run takes all 6000 frames in one block and so has no block borders at all.
    whole->prepare (44100.0, total, juce::AudioChannelSet::stereo(), nullptr);
    juce::AudioBuffer<float> expected (impulse);
    whole->process (expected);
    // Without an echo in the range, the comparison below would say nothing about the delay's
    // memory.
    ASSERT_GT (expected.getMagnitude (0, 1000, total - 1000), 0.0f);   // the echo is in the range

    auto blocked = makeDelay();
    blocked->prepare (44100.0, 512, juce::AudioChannelSet::stereo(), nullptr);
    juce::AudioBuffer<float> actual (impulse);
    // Mixes full blocks of 512 with shorter ones, down to 7. One cycle is 1431 frames, so four
    // cycles cover 5724 and the last block is cut to the remaining 276.
    const int lengths[] = { 512, 100, 7, 512, 300 };
    for (int start = 0, k = 0; start < total; ++k)
    {
        const int length = juce::jmin (lengths[k % 5], total - start);
        // The block refers to the memory of actual and does not copy it, so the output lands in
        // the long buffer at the right offset.
        juce::AudioBuffer<float> block (actual.getArrayOfWritePointers(), 2, start, length);
        blocked->process (block);
        start += length;
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " frame " << i;
}

TEST (VAudioProcessor, ClearedBuffersTravelAsZeros)
{
    auto* counting = new CountingProcessor();
    VAudioProcessor::Ptr element (new VAudioProcessor (counting, "test"));
    element->prepare (44100.0, 64, juce::AudioChannelSet::stereo(), nullptr);

    auto signal = makeConstantBuffer (2, 64, 0.5f);
    element->process (signal); // leaves non-zero data in the work buffer

    juce::AudioBuffer<float> silent (2, 64);
    silent.clear();
    // The cleared input has to overwrite what the first block left in the work buffer. Skipping
    // the copy because the buffer is flagged as clear would send the old samples out again.
    element->process (silent);
    EXPECT_FLOAT_EQ (silent.getMagnitude (0, 64), 0.0f);

    counting->clearOutput = true;
    auto overwritten = makeConstantBuffer (2, 64, 0.5f);
    // The opposite direction: the processor clears its buffer, and those zeros must replace the
    // caller's 0.5 samples.
    element->process (overwritten);
    EXPECT_FLOAT_EQ (overwritten.getMagnitude (0, 64), 0.0f);
}

TEST (VAudioProcessor, OversizedBuffersAndUnpreparedProcessorsPassUnchanged)
{
    auto* counting = new CountingProcessor();
    VAudioProcessor::Ptr element (new VAudioProcessor (counting, "test"));
    auto buffer = makeConstantBuffer (2, 32, 0.25f);
    element->process (buffer); // never prepared
    EXPECT_EQ (counting->blocks, 0);

    element->prepare (44100.0, 16, juce::AudioChannelSet::stereo(), nullptr);
    // 32 samples do not fit the 16 prepared, so the whole block passes through; it is neither
    // split nor cut.
    element->process (buffer); // longer than the work buffer
    EXPECT_EQ (counting->blocks, 0);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.25f);
}

TEST (VAudioProcessor, IncompatibleLayoutBypassesWithOneMessage)
{
    // Set up before prepare, which raises the message, and declared before the element, so it also
    // outlives it.
    MessageRecorder messages;
    auto* counting = new CountingProcessor();
    VAudioProcessor::Ptr element (new VAudioProcessor (counting, "test"));
    element->prepare (44100.0, 64, juce::AudioChannelSet::create5point1(), nullptr);

    EXPECT_TRUE (element->isBypassed());
    // The processor is not prepared for a layout it has refused, so bypass is what keeps blocks
    // away from it.
    EXPECT_EQ (counting->prepareCount, 0);
    // The message may arrive just when the message loop runs, so the loop is pumped before the
    // texts are counted.
    klangorn::test::pumpMessagesUntil ([&] { return messages.texts.size() > 0; }, 2000);
    ASSERT_EQ (messages.texts.size(), 1);
    EXPECT_EQ (messages.titles[0], "Quellmoor");
    EXPECT_EQ (messages.texts[0], "Counting: Plugin is not compatible with the current file channel layout and will be bypassed.");

    // Stays bypassed after a later compatible prepare until someone switches it back on.
    element->prepare (44100.0, 64, juce::AudioChannelSet::stereo(), nullptr);
    EXPECT_TRUE (element->isBypassed());
}

TEST (VAudioProcessor, OfflinePathAndGeneratedLength)
{
    auto* doubling = new DoublingProcessor();
    VAudioProcessor::Ptr offline (new VAudioProcessor (doubling, "test"));
    EXPECT_TRUE (offline->needsOfflineProcessing());
    juce::AudioBuffer<float> input (2, 50), output;
    input.clear();
    offline->processOffline (input, output);
    // 50 samples in give 100 out; the length comes from the processor, not from the caller.
    EXPECT_EQ (output.getNumSamples(), 100);
    // The offline path replaces the block path for such a processor, so processBlock must not run
    // as well.
    EXPECT_EQ (doubling->blocks, 0);

    auto* counting = new CountingProcessor();
    VAudioProcessor::Ptr inPlace (new VAudioProcessor (counting, "test"));
    EXPECT_FALSE (inPlace->needsOfflineProcessing());
    EXPECT_EQ (inPlace->getGeneratedLength(), 0);
    auto samples = makeConstantBuffer (1, 10, 0.25f);
    juce::AudioBuffer<float> untouched;
    // Without offline support the same call works in place, even on an element that was not
    // prepared. The result is then in the input and the output stays empty, so a caller needs
    // needsOfflineProcessing to know where to look.
    inPlace->processOffline (samples, untouched);
    EXPECT_FLOAT_EQ (samples.getSample (0, 9), 0.5f);
    EXPECT_EQ (untouched.getNumSamples(), 0);
}

TEST (VAudioProcessor, NonRealtimeReachesTheProcessor)
{
    VAudioProcessor::Ptr element (new VAudioProcessor (new VAmplification(), "x"));
    element->setNonRealtime (true);
    EXPECT_TRUE (element->getProcessor()->isNonRealtime());
    // Switched back as well, so a flag that can be raised but not lowered fails here.
    element->setNonRealtime (false);
    EXPECT_FALSE (element->getProcessor()->isNonRealtime());
}

TEST (VAudioProcessor, TheLastPointerDroppedOnAnotherThreadDeletesItOnTheMessageThread)
{
    // Whatever thread lets go of a processor last, its editor, change listeners and document
    // binding go on the message thread, never under a change callback running there.
    struct RecordingProcessor : CountingProcessor
    {
        // Refers to an atomic outside the object, because the result is read after the object is
        // gone.
        explicit RecordingProcessor (std::atomic<int>& result) : onMessageThread (result) {}
        ~RecordingProcessor() override
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
        }
        std::atomic<int>& onMessageThread;
    };
    // -1 means not deleted yet; the destructor writes 1 on the message thread and 0 on another.
    std::atomic<int> deleted { -1 };

    VAudioProcessor::Ptr processor (new VAudioProcessor (new RecordingProcessor (deleted), "recording"));
    // Moving the pointer leaves the test without a reference of its own, so clearing held on this
    // thread drops the last one. A copy would keep the element alive here. The lambda must be
    // mutable to change what it holds.
    std::thread dropper ([held = std::move (processor)]() mutable { held = nullptr; });
    dropper.join();
    // Deletion is handed to the message thread, so it happens while messages are pumped, after the
    // dropping thread has ended. Stopping here on a timeout keeps -1 from being reported as a
    // wrong thread.
    ASSERT_TRUE (klangorn::test::pumpMessagesUntil ([&deleted] { return deleted.load() >= 0; }));
    EXPECT_EQ (deleted.load(), 1) << "deleted on the thread that dropped it";
}
