/*
 * Runs range processing, sample edits and normalizing on loaded documents and compares the audio
 * read back with values worked out from the audio read before. Each test starts an edit and must
 * call waitForActions before it looks at the result, since the work is done on the action's own
 * thread. TestActionProcessor plays the effect: it doubles samples as it stands, and its fields
 * make it work offline, generate audio or add latency. Later tests take a mixed series of edits
 * through undo and redo, then check latency compensation and the thread on which a processor is
 * deleted.
 */
#include "EditTestHelpers.h"

#include "document/actions/VCopyAction.h"
#include "document/storage/VCrossfadeCurve.h"

#include <atomic>

using namespace klangorn::test;

namespace
{
constexpr double rate = 44100.0;
using ProcessorPtr = juce::ReferenceCountedObjectPtr<TestActionProcessor>;
} // namespace

TEST (VProcessAction, FadesOutAtTheEndButNotInAtTheFileStart)
{
    LoadedDocument doc (1, rate, 10000, testSignal);
    const auto before = readAll (*doc);
    ProcessorPtr doubler (new TestActionProcessor());

    doc->process (doubler.get(), { 0, 1000 });
    waitForActions (*doc);

    auto* entry = doc->getCurrentAction();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getJobName(), "Test Processor");
    EXPECT_EQ (entry->getRange(), juce::Range<juce::int64> (0, 1000));
    EXPECT_EQ (entry->getReplacedRange(), juce::Range<juce::int64> (0, 1000));
    EXPECT_EQ (doc->getSelection(), juce::Range<juce::int64> (0, 1000));
    // Only the test's own pointer is left, so the finished action, though still in the history,
    // must have let go of the processor.
    EXPECT_EQ (doubler->getReferenceCount(), 1);

    const auto after = readAll (*doc);
    EXPECT_EQ (after.getSample (0, 0), 2.0f * before.getSample (0, 0));    // no fade-in at frame 0
    EXPECT_EQ (after.getSample (0, 800), 2.0f * before.getSample (0, 800)); // the 200-frame fade-out starts here
    const VCrossfadeCurve curve;
    for (int j : { 1, 100, 199 })
    {
        // The curve runs backwards over the fade-out: j = 1 reads it at 0.995, j = 100 at 0.5 and
        // j = 199 at 0.005. The weight v belongs to the processed sound, so the expected sample is
        // (1 + v) times the original.
        const float v = curve.getValue (1.0 - j / 200.0);
        const float original = before.getSample (0, 800 + j);
        EXPECT_NEAR (after.getSample (0, 800 + j), (1.0f - v) * original + v * 2.0f * original, 1e-6f) << j;
    }
    // Ranges are half-open, so frame 1000 is the first one outside and must be untouched.
    EXPECT_EQ (after.getSample (0, 1000), before.getSample (0, 1000));
}

TEST (VProcessAction, FadesInInsideAndNotOutAtTheEnd)
{
    LoadedDocument doc (1, rate, 10000, testSignal);
    const auto before = readAll (*doc);
    ProcessorPtr doubler (new TestActionProcessor());

    doc->process (doubler.get(), { 5000, 10000 });
    waitForActions (*doc);
    const auto after = readAll (*doc);
    EXPECT_EQ (after.getSample (0, 5000), before.getSample (0, 5000)); // v = 0 at the first frame
    // The range ends with the file, so there is no following audio to blend into and the last
    // frame keeps the full doubling.
    EXPECT_EQ (after.getSample (0, 9999), 2.0f * before.getSample (0, 9999));
    // The fade-in must be over 220 frames into the range, just under 5 ms at 44100 Hz.
    EXPECT_EQ (after.getSample (0, 5220), 2.0f * before.getSample (0, 5220));
}

TEST (VProcessAction, OfflineProcessorMayChangeTheLength)
{
    LoadedDocument doc (2, rate, 10000, testSignal);
    ProcessorPtr repeater (new TestActionProcessor());
    repeater->offline = true;

    doc->process (repeater.get(), { 1000, 3000 });
    waitForActions (*doc);
    // The 2000 selected frames come back as 4000, so the length is 10000 - 2000 + 4000 = 12000.
    // The action's range then covers the new audio, 1000 to 5000, not the frames it replaced.
    EXPECT_EQ (doc->getLength(), 12000);
    EXPECT_EQ (doc->getCurrentAction()->getRange(), juce::Range<juce::int64> (1000, 5000));
}

TEST (VProcessAction, EmptyResultLeavesTheFileUnchanged)
{
    MessageRecorder messages;
    LoadedDocument doc (1, rate, 10000, testSignal);
    const auto before = readAll (*doc);
    ProcessorPtr silent (new TestActionProcessor());
    silent->offline = true;
    silent->repeats = 0;

    doc->process (silent.get(), { 1000, 3000 });
    waitForActions (*doc);
    // The one entry is the loaded state: an empty result must not add an undo step, nor cut out
    // the selected frames.
    EXPECT_EQ (doc->getNumHistoryEntries(), 1);
    EXPECT_TRUE (sameSamples (readAll (*doc), before));
    // The message may arrive after the action has ended, so the message loop is pumped until it
    // does.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return messages.count() == 1; }));
}

TEST (VSampleEditAction, ReplacesExactlyTheGivenFrames)
{
    LoadedDocument doc (2, rate, 1000, testSignal);
    const auto before = readAll (*doc);
    // All twenty values differ, 0.00 to 0.09 on the left and 0.10 to 0.19 on the right, so swapped
    // channels or a shift by one frame would show.
    juce::AudioBuffer<float> drawn (2, 10);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 10; ++i)
            drawn.setSample (c, i, 0.01f * (float) (i + 10 * c));

    doc->editSamples (100, drawn);
    waitForActions (*doc);
    EXPECT_EQ (doc->getCurrentAction()->getJobName(), "Sample Edit");
    const auto after = readAll (*doc);
    ASSERT_EQ (after.getNumSamples(), 1000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (after.getSample (c, i), i >= 100 && i < 110 ? drawn.getSample (c, i - 100) : before.getSample (c, i)) << c << " " << i;
}

TEST (VNormalizeAction, ScalesThePeakMagnitudeToTheTarget)
{
    struct Case
    {
        const char* name;
        float left[2];  // a sample and the channel's peak sample
        float right[2];
        bool independent;
        float target;
        float leftGain, rightGain;
    };
    // A gain is the target divided by the largest magnitude. Common: 0.5 / 0.25 = 2 for both
    // channels, set by the louder one. Independent: 0.5 / 0.1 = 5 and 0.5 / 0.25 = 2. The negative
    // peak counts as 0.9, giving 0.45 / 0.9 = 0.5. Silence has no peak to divide by and must stay
    // silent.
    const Case cases[] = {
        { "common", { 0.1f, 0.25f }, { 0.05f, 0.2f }, false, 0.5f, 2.0f, 2.0f },
        { "independent", { 0.05f, 0.1f }, { 0.1f, 0.25f }, true, 0.5f, 5.0f, 2.0f },
        { "negative peak", { 0.3f, -0.9f }, { 0.1f, 0.2f }, false, 0.45f, 0.5f, 0.5f },
        { "silence", { 0.0f, 0.0f }, { 0.0f, 0.0f }, false, 1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Only frame 1500 holds the peak value, so the measurement has to scan the whole channel
        // to find it.
        LoadedDocument doc (2, rate, 3000, [&] (int ch, int i) {
            const auto& values = ch == 0 ? c.left : c.right;
            return i == 1500 ? values[1] : values[0];
        });
        doc->normalize (c.independent, false, c.target);
        waitForActions (*doc);
        ASSERT_EQ (doc->getLength(), 3000) << c.name;
        EXPECT_TRUE (doc->getCurrentAction()->isWholeFile());
        const auto after = readAll (*doc);
        EXPECT_EQ (after.getSample (0, 0), c.left[0] * c.leftGain) << c.name;
        EXPECT_EQ (after.getSample (0, 1500), c.left[1] * c.leftGain) << c.name;
        EXPECT_EQ (after.getSample (1, 2999), c.right[0] * c.rightGain) << c.name;
        EXPECT_EQ (after.getSample (1, 1500), c.right[1] * c.rightGain) << c.name;
    }
}

TEST (VNormalizeAction, RemovesDCBeforeMeasuring)
{
    // Two 15-second blocks in each pass.
    const int frames = 30 * 44100;
    // Samples alternate between 0.375 and 0.125 around a mean of 0.25. With the mean removed the
    // peak is 0.125, so the gain is 4 and the ends become 0.5 and -0.5. Measuring before the
    // removal would find 0.375 and give too small a gain.
    LoadedDocument doc (1, rate, frames, [] (int, int i) { return 0.25f + (i % 2 == 0 ? 0.125f : -0.125f); });
    doc->normalize (false, true, 0.5f);
    waitForActions (*doc);
    const auto after = readAll (*doc);
    ASSERT_EQ (after.getNumSamples(), frames);
    EXPECT_NEAR (after.getSample (0, 0), 0.5f, 1e-5f);
    EXPECT_NEAR (after.getSample (0, frames - 1), -0.5f, 1e-5f);
}

TEST (EditActions, EveryEditUndoneIsBitIdentical)
{
    LoadedDocument doc (2, rate, 20000, testSignal);
    // The clipboard's source differs from the document in both sample rate and channel count, so
    // the paste covers that mismatch too.
    LoadedDocument other (1, 48000.0, 3000, testSignal);
    auto clipboard = std::make_shared<VCopyAction> (other.file.get(), juce::Range<juce::int64> (0, 3000));
    other->addAction (VCopyAction::createJob (clipboard));

    ProcessorPtr doubler (new TestActionProcessor());
    ProcessorPtr repeater (new TestActionProcessor());
    repeater->offline = true;
    ProcessorPtr generator (new TestActionProcessor());
    generator->generated = 700;
    juce::AudioBuffer<float> drawn (2, 10);
    drawn.clear();

    // The edits build on each other: the redo at the end of each round leaves its result as the
    // start of the next. Positions must therefore fit the length the earlier edits leave, and the
    // order matters.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        { "remove", [&] { doc->removeRange ({ 3000, 4000 }); } },
        { "remove at start", [&] { doc->removeRange ({ 0, 10 }); } },
        { "paste", [&] { doc->insertClipboard (clipboard, 5000); } },
        { "process", [&] { doc->process (doubler.get(), { 100, 2100 }); } },
        { "process offline", [&] { doc->process (repeater.get(), { 7000, 7100 }); } },
        { "generate", [&] { doc->applyProcessor (generator.get(), {}, 50); } },
        { "sample edit", [&] { doc->editSamples (10, drawn); } },
        { "normalize", [&] { doc->normalize (true, true, 0.7f); } },
    };

    for (const auto& [name, edit] : edits)
    {
        const auto before = readAll (*doc);
        const int index = doc->getHistoryIndex();
        edit();
        waitForActions (*doc);
        // Checked before the undo, because if the edit had added no entry, undo would take back
        // the one before it and the comparisons would mislead.
        ASSERT_EQ (doc->getHistoryIndex(), index + 1) << name;
        const auto edited = readAll (*doc);

        // Undo and redo are complete when they return, so the audio is read without waiting for
        // actions.
        ASSERT_TRUE (doc->undo()) << name;
        EXPECT_TRUE (sameSamples (readAll (*doc), before)) << name;
        ASSERT_TRUE (doc->redo()) << name;
        EXPECT_TRUE (sameSamples (readAll (*doc), edited)) << name;
    }
}

TEST (VProcessAction, ProcessorLatencyIsPreRolledAndFlushedSoTheRangeStaysAligned)
{
    // A processor that doubles and delays: the applied range must hold exactly twice its own
    // frames, at the file's start, in the middle, at the end, and across several blocks.
    struct Case { juce::int64 start, end; int latency; juce::int64 fileLength; };
    // The third range ends with the file, so no later audio can push the delayed tail out of the
    // processor. In the fourth the latency of 4095 frames is far longer than the 50-frame range
    // itself.
    const Case cases[] = { { 0, 1000, 300, 10000 }, { 4000, 6000, 300, 10000 }, { 9000, 10000, 300, 10000 },
                           { 100, 150, 4095, 10000 }, { 1000, 300000, 4095, 310000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.end) + " " + juce::String (c.latency));
        LoadedDocument doc (2, rate, (int) c.fileLength, testSignal);
        const auto before = readAll (*doc);
        ProcessorPtr delayed (new TestActionProcessor());
        delayed->latency = c.latency;

        doc->process (delayed.get(), { c.start, c.end });
        ASSERT_TRUE (waitForActions (*doc));
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), before.getNumSamples());

        // Outside the crossfades every frame of the range is its own, doubled.
        const auto fade = (juce::int64) VCrossfadeCurve::getEditCrossfadeLength ((int) (c.end - c.start), (int) (c.end - c.start), rate);
        // A side at the file's edge has no crossfade and is compared right up to it. With the
        // 200-frame fade of a 1000-frame range, the first case compares 0 to 800 and the third
        // 9200 to 10000.
        const auto from = c.start > 0 ? c.start + fade : c.start;
        const auto to = c.end < c.fileLength - 1 ? c.end - fade : c.end;
        for (int channel = 0; channel < 2; ++channel)
            for (auto i = from; i < to; ++i)
                ASSERT_EQ (after.getSample (channel, (int) i), 2.0f * before.getSample (channel, (int) i)) << i;
    }
}

TEST (VProcessAction, AProcessorTheActionLetsGoOfLastIsDeletedOnTheMessageThread)
{
    // A processor's change listeners and bound document live on the message thread, where a change
    // callback may be running while the action's thread drops the processor: deleting it there
    // would pull the processor out from under that callback.
    struct Deletion
    {
        // Atomic because the destructor may run on a different thread from the test that reads
        // them. They live outside the processor so that they can be read once it is gone.
        std::atomic<bool> done { false }, onMessageThread { false };
    };
    struct RecordingProcessor : TestActionProcessor
    {
        explicit RecordingProcessor (Deletion& d) : deletion (d) {}
        ~RecordingProcessor() override
        {
            // The thread is recorded before done is set, so whoever sees done as true also sees
            // the final answer.
            deletion.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            deletion.done = true;
        }
        Deletion& deletion;
    };

    const std::vector<std::pair<const char*, std::function<void (VAudioFile&, TestActionProcessor*)>>> edits = {
        { "process", [] (VAudioFile& file, TestActionProcessor* p) { file.process (p, { 100, 2100 }); } },
        { "process offline", [] (VAudioFile& file, TestActionProcessor* p) { p->offline = true; file.process (p, { 100, 200 }); } },
        { "generate", [] (VAudioFile& file, TestActionProcessor* p) { p->generated = 700; file.applyProcessor (p, {}, 50); } },
    };
    for (const auto& [name, edit] : edits)
    {
        LoadedDocument doc (1, rate, 10000, testSignal);
        Deletion deletion;
        const int index = doc->getHistoryIndex();
        edit (*doc, new RecordingProcessor (deletion));   // the action holds the only reference
        ASSERT_TRUE (waitForActions (*doc)) << name;
        EXPECT_EQ (doc->getHistoryIndex(), index + 1) << name;
        // The end of the action does not mean the processor is already gone: its deletion may
        // still be waiting for the message thread, which runs it only while messages are pumped.
        ASSERT_TRUE (pumpMessagesUntil ([&deletion] { return deletion.done.load(); })) << name;
        EXPECT_TRUE (deletion.onMessageThread) << name << ": deleted on the action's thread";
    }
}
