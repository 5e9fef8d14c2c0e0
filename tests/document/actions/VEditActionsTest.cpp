/*
 * Edits sample documents by cutting, copying, pasting and generating audio, then compares the
 * result sample by sample with the audio read beforehand. An edit is queued on the document and is
 * complete only once waitForActions returns, so lengths, samples and history are checked after
 * that call. Copies are shared VCopyAction objects: the job made from one fills its output cache,
 * and a paste holds its own reference and waits for that job. Fades across a join are expected to
 * replace existing frames, so they never change the expected length.
 */
#include "EditTestHelpers.h"

#include "document/actions/VCopyAction.h"
#include "document/storage/VCrossfadeCurve.h"
#include "document/actions/VInsertAction.h"

using namespace klangorn::test;

namespace
{
constexpr double rate = 44100.0;

// Returns an independent copy, so later edits to the document can't alter it. The caller must keep
// start + length within the source, as nothing here clamps the range.
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> part (source.getNumChannels(), length);
    for (int c = 0; c < source.getNumChannels(); ++c)
        part.copyFrom (c, 0, source, c, start, length);
    return part;
}

// Queues the copy job on the file and waits up to 20 seconds for the copy, then for the file's
// queue to empty, so the caller may read the output cache at once. It uses EXPECT because the
// ASSERT macros can't be used in a function that returns a value.
VCopyAction::Ptr copyAndWait (VAudioFile& file, juce::Range<juce::int64> range)
{
    auto copy = std::make_shared<VCopyAction> (&file, range);
    file.addAction (VCopyAction::createJob (copy));
    EXPECT_TRUE (copy->waitUntilDone (20000));
    waitForActions (file);
    return copy;
}
} // namespace

TEST (VRemoveAction, CrossfadesAcrossTheJoin)
{
    LoadedDocument doc (2, rate, 10000, testSignal);
    const auto before = readAll (*doc);

    doc->removeRange ({ 1000, 2000 });
    waitForActions (*doc);

    auto* entry = doc->getCurrentAction();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getType(), actionRemove);
    // The recorded range is the cut widened by 44 frames on either side, 1000 - 44 = 956 to 2000 +
    // 44 = 2044. The cache holds only the replacement for the kept edges, 2 * 44 = 88 frames, and
    // the length still falls by just the 1000 frames asked for.
    EXPECT_EQ (entry->getRange(), juce::Range<juce::int64> (956, 2044));
    EXPECT_EQ (entry->getOutputCache().getNumFrames(), 88);
    ASSERT_EQ (doc->getLength(), 9000);

    const auto after = readAll (*doc);
    EXPECT_TRUE (sameSamples (slice (after, 0, 956), slice (before, 0, 956)));
    // Frame 1044 is the first one after the 88 blended frames (956 + 88) and must match old frame
    // 2044. From there 10000 - 2044 = 7956 frames remain.
    EXPECT_TRUE (sameSamples (slice (after, 1044, 7956), slice (before, 2044, 7956)));

    juce::AudioBuffer<float> expected;
    // The inputs in order are the first 44 and the last 44 removed frames, then the 44 kept frames
    // before the cut and the 44 after it. The removed audio is thus needed to build the join,
    // although none of its frames remain as such.
    VCrossfadeCurve().crossfadeJoin (expected, slice (before, 1000, 44), slice (before, 1956, 44),
                                     slice (before, 956, 44), slice (before, 2000, 44), 44);
    EXPECT_TRUE (sameSamples (slice (after, 956, 88), expected));
    // The play head stands where the cut joins, where the removed range began.
    EXPECT_EQ (doc->getPlayHead(), 1000);

    ASSERT_TRUE (doc->undo());
    EXPECT_TRUE (sameSamples (readAll (*doc), before));
    ASSERT_TRUE (doc->redo());
    EXPECT_EQ (doc->getPlayHead(), 1000);
}

TEST (VRemoveAction, CutAtTheStartIsAButtSplice)
{
    LoadedDocument doc (1, rate, 10000, testSignal);
    const auto before = readAll (*doc);
    doc->removeRange ({ 0, 500 });
    waitForActions (*doc);

    // With no audio ahead of the cut there is nothing to blend with, so the range isn't widened
    // and the cache stays empty. Old frame 500 simply becomes frame 0.
    EXPECT_EQ (doc->getCurrentAction()->getRange(), juce::Range<juce::int64> (0, 500));
    EXPECT_EQ (doc->getCurrentAction()->getOutputCache().getNumFrames(), 0);
    EXPECT_TRUE (sameSamples (readAll (*doc), slice (before, 500, 9500)));
}

TEST (VCopyAction, StoresWholeBlocksAndTheRemainder)
{
    LoadedDocument doc (1, rate, 300000, testSignal);
    const auto before = readAll (*doc);

    // 264600 frames are exactly six seconds at 44100 Hz, and 264610 leaves ten frames over. The
    // last 20 frames of the longer copy run from 264590 to 264610, so reading them crosses from
    // the full seconds into the remainder.
    for (auto length : { (juce::int64) 264600, (juce::int64) 264610 })
    {
        auto copy = copyAndWait (*doc, { 1000, 1000 + length });
        EXPECT_EQ (copy->getOutputCache().getNumFrames(), length);
        // The copy's own range counts from 0, as its cache does. The place it was taken from is
        // kept apart, in the saved selection.
        EXPECT_EQ (copy->getRange(), juce::Range<juce::int64> (0, length));
        EXPECT_EQ (copy->getSavedSelection(), juce::Range<juce::int64> (1000, 1000 + length));
        juce::AudioBuffer<float> stored (1, 20);
        juce::MemoryBlock scratch;
        copy->getOutputCache().readSamples (stored, scratch, length - 20, 0, 20);
        EXPECT_TRUE (sameSamples (stored, slice (before, (int) (1000 + length - 20), 20)));
    }
    EXPECT_EQ (doc->getNumHistoryEntries(), 1); // a copy never enters the history
}

TEST (VCopyAction, EachClipboardHasItsOwnFiles)
{
    LoadedDocument doc (1, rate, 5000, testSignal);
    auto first = copyAndWait (*doc, { 0, 1000 });
    auto second = copyAndWait (*doc, { 0, 2000 });

    EXPECT_NE (first->getOutputCache().getName(), second->getOutputCache().getName());
    EXPECT_TRUE (first->getOutputCache().getName().startsWith ("pasteboard"));
    // The path is taken while both copies exist, so the check after the reset shows that releasing
    // one copy leaves the other's file on disk.
    const auto secondFile = second->getOutputCache().getSampleFile();
    first.reset(); // the old clipboard goes; the new one's files stay
    EXPECT_TRUE (secondFile.existsAsFile());
    EXPECT_EQ (second->getOutputCache().getNumFrames(), 2000);
}

TEST (VInsertAction, PasteWaitsForTheCopyItUses)
{
    LoadedDocument source (1, rate, 5000, [] (int, int i) { return 0.001f * (float) (i % 100); });
    LoadedDocument target (1, rate, 1000, [] (int, int) { return 0.0f; });

    auto copy = std::make_shared<VCopyAction> (source.file.get(), juce::Range<juce::int64> (0, 4000));
    // The paste is accepted before the copy has been queued anywhere. Pumping messages for 200 ms
    // then gives a paste that failed to wait the time to finish and be noticed.
    ASSERT_TRUE (target->insertClipboard (copy, 500));
    pumpMessages (200);
    EXPECT_TRUE (target->hasPendingActions()); // still waiting for the copy

    source->addAction (VCopyAction::createJob (copy));
    copy.reset(); // the paste keeps the copy alive
    waitForActions (*target);
    waitForActions (*source);
    EXPECT_EQ (target->getLength(), 5000);
}

TEST (VInsertAction, FadesAreLimitedByTheAudioOnTheirOwnSide)
{
    LoadedDocument source (1, rate, 2000, [] (int, int) { return 0.5f; });
    auto copy = copyAndWait (*source, { 0, 2000 });

    // fadeIn and fadeOut say whether the first and the last inserted frames are expected to blend
    // with the target's level of 0.125. A paste needs audio after the point for its fade-in and
    // audio before it for its fade-out.
    struct Case { juce::int64 position; bool fadeIn; bool fadeOut; };
    const Case cases[] = {
        { 0, true, false },    // nothing before the point: the tail must keep its level
        { 9999, false, true }, // one frame after the point: no fade-in
        { 5000, true, true },
    };

    for (const auto& c : cases)
    {
        LoadedDocument target (1, rate, 10000, [] (int, int) { return 0.125f; });
        ASSERT_TRUE (target->insertClipboard (copy, c.position));
        waitForActions (*target);
        ASSERT_EQ (target->getLength(), 12000);
        const auto after = readAll (*target);
        const int p = (int) c.position;

        // A fade-in starts wholly on the target's level, so the first frame is exactly 0.125, and
        // without one it is exactly 0.5. Frame p + 1000 is halfway through the paste, clear of
        // both fades, and p + 1999 is its last frame.
        EXPECT_EQ (after.getSample (0, p), c.fadeIn ? 0.125f : 0.5f) << c.position;
        EXPECT_EQ (after.getSample (0, p + 1000), 0.5f);
        if (c.fadeOut)
            EXPECT_GT (std::abs (after.getSample (0, p + 1999) - 0.5f), 0.01f) << c.position;
        else
            EXPECT_EQ (after.getSample (0, p + 1999), 0.5f) << c.position;
    }
}

TEST (VInsertAction, ConvertsRateAndChannels)
{
    struct Case
    {
        int sourceChannels;
        double sourceRate;
        int targetChannels;
        int expectedLength;
        // Only the first targetChannels values are compared, so the second one is filler for a
        // mono target. The stereo source holds 0.2 and 0.6, which average to 0.4.
        float expectedValue[2];
    };
    const Case cases[] = {
        { 2, 48000.0, 2, 44100, { 0.2f, 0.6f } },  // one second at 48 kHz becomes 44100 frames
        { 2, rate, 1, 48000, { 0.4f, 0.0f } },     // stereo to mono averages
        { 1, rate, 2, 48000, { 0.2f, 0.2f } },     // mono to stereo duplicates
    };

    for (const auto& c : cases)
    {
        LoadedDocument source (c.sourceChannels, c.sourceRate, 48000, [] (int ch, int) { return ch == 0 ? 0.2f : 0.6f; });
        auto copy = copyAndWait (*source, { 0, 48000 });
        LoadedDocument target (c.targetChannels, rate, 10000, [] (int, int) { return 0.0f; });

        ASSERT_TRUE (target->insertClipboard (copy, 0));
        waitForActions (*target);
        EXPECT_EQ (target->getLength(), 10000 + c.expectedLength) << c.sourceRate;
        const auto after = readAll (*target);
        // The check is made halfway through the pasted audio, at frame 22050 or 24000, far from
        // the fades and from the edges of the rate conversion.
        for (int ch = 0; ch < c.targetChannels; ++ch)
            EXPECT_NEAR (after.getSample (ch, c.expectedLength / 2), c.expectedValue[ch], 1e-5f) << c.sourceRate << " " << ch;
    }
}

TEST (VInsertAction, InsertRefusesPositionsOutsideTheDocument)
{
    LoadedDocument doc (1, rate, 1000, testSignal);
    auto copy = copyAndWait (*doc, { 0, 100 });
    EXPECT_FALSE (doc->insertClipboard (copy, -1));
    // The last valid position is length - 1, so 1000 is already outside a document of 1000 frames.
    // Appending at the very end is refused.
    EXPECT_FALSE (doc->insertClipboard (copy, 1000));
    EXPECT_FALSE (doc->insertCache (nullptr, 0));
    EXPECT_FALSE (doc->insertClipboard (nullptr, 0));
}

TEST (VInsertAction, GeneratorOutputIsInsertedAndNothingLeavesTheFileUnchanged)
{
    MessageRecorder messages;
    LoadedDocument doc (2, rate, 5000, testSignal);
    const auto before = readAll (*doc);

    juce::ReferenceCountedObjectPtr<TestActionProcessor> generator (new TestActionProcessor());
    generator->generated = 1000;
    // An empty range with a position makes the processor's output an insertion at frame 2000
    // instead of a replacement. The 1000 generated frames become 2000 to 3000, and frame 2500
    // below lies in their middle.
    doc->applyProcessor (generator.get(), {}, 2000);
    waitForActions (*doc);
    EXPECT_EQ (doc->getLength(), 6000);
    EXPECT_EQ (doc->getCurrentAction()->getOutputCache().getNumFrames(), 1000);
    EXPECT_EQ (generator->preparedBlockSize, 1000);
    EXPECT_EQ (readAll (*doc).getSample (1, 2500), 0.25f);
    EXPECT_EQ (generator->getReferenceCount(), 1); // the action let go of it

    ASSERT_TRUE (doc->undo());
    const int entries = doc->getNumHistoryEntries();
    generator->generated = 0;
    doc->applyProcessor (generator.get(), {}, 2000);
    waitForActions (*doc);
    EXPECT_EQ (doc->getNumHistoryEntries(), entries); // no entry, and the undone one is still there to redo
    EXPECT_TRUE (doc->canRedo());
    EXPECT_TRUE (sameSamples (readAll (*doc), before));
    // The count covers both runs, so the successful one must have reported nothing and the empty
    // one exactly one message. The message can arrive after the action has ended, hence the
    // pumping.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return messages.count() == 1; }));
}

TEST (VInsertAction, ClosingTheDocumentStopsAPasteWaitingForItsCopy)
{
    LoadedDocument source (1, rate, 1000, testSignal);
    auto copy = std::make_shared<VCopyAction> (source.file.get(), juce::Range<juce::int64> (0, 1000));
    auto target = std::make_unique<LoadedDocument> (1, rate, 1000, testSignal);
    ASSERT_TRUE ((*target)->insertClipboard (copy, 0));
    pumpMessages (100);
    // One reference is the test's and the other belongs to the waiting paste. The copy's job is
    // never queued, so a close that waited for it would hang.
    EXPECT_EQ (copy.use_count(), 2);
    target.reset(); // returns instead of waiting for a copy that never runs
    EXPECT_EQ (copy.use_count(), 1);
}
