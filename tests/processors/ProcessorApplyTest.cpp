/*
 * Exercises the two ways a processor meets a document: applied to a range through the document's
 * process, and run live behind a gate that compares the play head with the selection. Edits run as
 * actions, so a test waits for them before it reads anything back. The live tests bind an element
 * to a document and a play head in prepare, then see which frames of a constant block changed. The
 * last test builds a chain of edits and walks the history back and forth, comparing selections.
 */
#include "TestProcessorFactory.h"
#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/effects/VAmplification.h"
#include "document/engine/VClipboard.h"
#include "processors/core/VProcessorIds.h"

using namespace klangorn::test;

// Each channel has a gain of its own, so mixed-up parameters would show. 6.0206 dB is a factor of
// 2 and takes 0.25 to 0.5 on channel 0; -60 dB is a factor of 0.001 and takes it to 0.00025 on
// channel 1.
TEST (ProcessorApply, AmplificationAppliedToASelectionThroughTheChainElement)
{
    LoadedDocument doc (2, 44100.0, 10000, [] (int, int) { return 0.25f; });
    VAudioProcessor::Ptr amp (processorFactory().createProcessor ("com.quellmooraudio.processor.Amplification"));
    ASSERT_NE (amp, nullptr);
    amp->getInternalProcessor()->setParameterValue (0, 6.0206f, false);
    amp->getInternalProcessor()->setParameterValue (1, -60.0f, false);

    doc->process (amp.get(), { 2000, 4000 });
    waitForActions (*doc);
    EXPECT_EQ (doc->getCurrentAction()->getJobName(), "Amplification");
    EXPECT_FALSE (amp->isNonRealtime());
    const auto after = readAll (*doc);
    EXPECT_NEAR (after.getSample (0, 3000), 0.5f, 1e-4f);
    EXPECT_NEAR (after.getSample (1, 3000), 0.00025f, 1e-7f);
    // The range is half open: 2000 to 3999 are processed, while 1999 and 4000 must keep their
    // exact value, hence no tolerance.
    EXPECT_EQ (after.getSample (0, 1999), 0.25f);
    EXPECT_EQ (after.getSample (1, 4000), 0.25f);
}

TEST (ProcessorApply, PreviewGateFollowsTheDocumentSelection)
{
    LoadedDocument doc (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    VAudioProcessor::Ptr amp (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    FixedPlayHead playHead;
    amp->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc.file.get(), &playHead);
    amp->getInternalProcessor()->setParameterValue (0, -60.0f, false);

    struct Case { juce::Range<juce::int64> selection; juce::int64 playPosition; int firstChanged; int lastChanged; };
    // The first block covers document frames 100 to 199, so a selection from 150 up to 180 falls
    // on block frames 50 to 79. The second selection starts beyond the block, and -1, -1 matches
    // no index. In the third the file ends at 1000, so its last frame, 999, is block frame 49.
    const Case cases[] = {
        { { 150, 180 }, 100, 50, 79 },
        { { 500, 600 }, 100, -1, -1 },
        { { 0, 0 }, 950, 0, 48 }, // no selection: the last frame of the file stays
    };
    for (const auto& c : cases)
    {
        doc->setSelection (c.selection);
        playHead.position = c.playPosition;
        juce::AudioBuffer<float> block (1, 100);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 100);
        amp->process (block);
        for (int j = 0; j < 100; ++j)
        {
            const bool changed = j >= c.firstChanged && j <= c.lastChanged;
            ASSERT_EQ (block.getSample (0, j) != 0.5f, changed) << c.playPosition << " frame " << j;
        }
    }
}

TEST (ProcessorApply, PreviewDoesNotWaitForARebuildingDocument)
{
    // The gate runs on the audio thread: it must not wait while the pool thread holds the
    // document's clip map (as during a history rebuild).
    LoadedDocument doc (1, 44100.0, 1000, [] (int, int) { return 0.5f; });
    VAudioProcessor::Ptr amp (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    FixedPlayHead playHead;
    amp->prepare (44100.0, 100, juce::AudioChannelSet::mono(), doc.file.get(), &playHead);
    amp->getInternalProcessor()->setParameterValue (0, -60.0f, false);
    doc->setSelection ({ 0, 0 });
    playHead.position = 950;

    // The lock must be held before the audio thread starts, or process could slip through first
    // and the test would prove nothing.
    LockHeldElsewhere rebuilding (doc->getCacheMap().getLock());
    ASSERT_TRUE (rebuilding.waitUntilHeld());

    juce::WaitableEvent processed;
    juce::AudioBuffer<float> block (1, 100);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 100);
    std::thread audio ([&] { amp->process (block); processed.signal(); });
    // A process that waits for the lock leaves this false after 5 s. The lock is then released and
    // the thread joined ahead of the assertion, as leaving the test with a joinable std::thread
    // would terminate the program.
    const bool finished = processed.wait (5000);
    rebuilding.release();
    audio.join();

    ASSERT_TRUE (finished);
    EXPECT_NE (block.getSample (0, 48), 0.5f);
    EXPECT_EQ (block.getSample (0, 49), 0.5f);   // the file's last frame stays outside
}

TEST (ProcessorApply, UndoBringsBackTheSelectionEachStepWasMadeOnAndRedoWhatItLeft)
{
    using Range = juce::Range<juce::int64>;
    LoadedDocument doc (2, 44100.0, 40000, [] (int c, int i) { return 0.25f * std::sin (0.01f * (float) i + (float) c); });
    auto& file = *doc;
    // The step reads the selection when it runs, not when the table is built, so it acts on its
    // row's madeOn.
    const auto apply = [&file] (const char* identifier)
    {
        return [&file, identifier]
        {
            VAudioProcessor::Ptr processor (processorFactory().createProcessor (identifier));
            ASSERT_NE (processor, nullptr);
            file.process (processor.get(), file.getSelection());
        };
    };
    VClipboard clipboard;

    // Each row is one history entry: the selection its step is made on and the one it leaves. A
    // paste over a selection enters two: the cut, then the insert made at its join. A whole-file
    // step (normalize) leaves the selection it was made on, and redone shows the one last made on
    // its result, as a load does: here the same, as it is the newest step.
    struct Entry { const char* step; std::function<void()> make; Range madeOn; Range leaves; };
    // Rows depend on those before them: the delete leaves 39000 frames, the cut 38500, and the two
    // pastes of 2000 copied frames 40500 and 42500, the end expected of the whole-file row.
    const Entry entries[] = {
        { "Amplification", apply (VProcessorIds::amplification), { 1000, 5000 }, { 1000, 5000 } },
        { "fade", apply (VProcessorIds::fadeEnvelope), { 8000, 12000 }, { 8000, 12000 } },
        { "delete", [&] { file.removeRange (file.getSelection()); }, { 2000, 3000 }, {} },
        { "paste over a selection: the cut",
          [&]
          {
              file.setSelection ({ 4000, 6000 });
              clipboard.copy (file);
              ASSERT_TRUE (waitForActions (file));
              file.setSelection ({ 10000, 10500 });
              clipboard.paste (file);
          },
          { 10000, 10500 }, {} },
        { "paste over a selection: the insert", nullptr, {}, { 10000, 12000 } },
        { "paste at the play head",
          [&]
          {
              file.setPlayHead (30000, false);
              clipboard.paste (file);
          },
          {}, { 30000, 32000 } },
        { "Amplification of the whole file", apply (VProcessorIds::amplification), {}, { 0, 42500 } },
        { "normalize", [&] { file.normalize (false, false, 0.5f); }, { 500, 700 }, { 500, 700 } },
    };

    const auto text = [] (Range r) { return juce::String (r.getStart()) + "-" + juce::String (r.getEnd()); };
    const int count = (int) std::size (entries);
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].make == nullptr)
            continue;
        file.setSelection (entries[i].madeOn);
        entries[i].make();
        ASSERT_TRUE (waitForActions (file));
        // A step that enters two rows is checked against the last of them: for the cut in row 3,
        // last moves on to 4 and 10000-12000 is expected.
        int last = i;
        while (last + 1 < count && entries[last + 1].make == nullptr)
            ++last;
        EXPECT_EQ (text (file.getSelection()), text (entries[last].leaves)) << "after " << entries[i].step;
    }
    ASSERT_EQ (file.getHistoryIndex(), count);

    // Twice: a redo leaves each entry's selection for the undo after it.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            ASSERT_TRUE (file.undo());
            EXPECT_EQ (text (file.getSelection()), text (entries[i].madeOn)) << "undone " << entries[i].step << ", pass " << pass;
        }
        for (const auto& entry : entries)
        {
            ASSERT_TRUE (file.redo());
            EXPECT_EQ (text (file.getSelection()), text (entry.leaves)) << "redone " << entry.step << ", pass " << pass;
        }
    }
}
