/*
 * Tests an audio document through its public calls: crossfade curves, the clip map that joins
 * cached audio into the edited result, undo and redo, selection, the modified mark, and actions
 * that fail, are stopped or outlive their document. Edits enter as actions, and the history
 * position then decides which clips make up the audio. The tests compare lengths, frames and peaks
 * with a separately decoded WAV or with a model in memory. Actions run on another thread, so a
 * test waits for them before reading results, and pumps messages before checking for boxes or
 * change announcements.
 */
#include "BoxRecorder.h"
#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/storage/VCrossfadeCurve.h"
#include "document/actions/VLoadAction.h"
#include "document/settings/VSettings.h"
#include "dsp/CurveInterpolation.h"
#include "platform/VPlatform.h"

#include <random>

#include <vector>

using namespace klangorn::test;
using Orbalune::SignalProcessing::interpolateCurve;

namespace
{
/** A document at 8000 Hz (16-bit unless asked otherwise) holding a repeating ramp. */
struct RampDocument : LoadedDocument
{
    // Frame i of channel c is ((37 i + 11 c) mod 200 - 100) / 128, so channel 0 starts with
    // -100/128, then -63/128. As 37 and 200 share no factor, a value comes back only after 200
    // frames, and a read from the wrong place shows unless it is off by a multiple of 200. Steps
    // of 1/128 fit 16 bits exactly, which allows comparisons without tolerance, and the 11 keeps
    // the channels distinct.
    RampDocument (int channels, int frames, int bits = 16, double rate = 8000.0)
        : LoadedDocument (channels, rate, frames, [] (int c, int i) { return (float) (((i * 37 + c * 11) % 200) - 100) / 128.0f; },
                          bits)
    {
    }
};

// The expected outcome of a TestRemoveAction, worked out without clips or caches. The range is
// half open: 1000 frames without 100 to 200 leave 900, and source frame 200 lands at index 100.
// Nothing is clamped, so 0 <= start <= end <= length must hold.
juce::AudioBuffer<float> withoutRange (const juce::AudioBuffer<float>& source, int start, int end)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), source.getNumSamples() - (end - start));
    for (int c = 0; c < source.getNumChannels(); ++c)
    {
        result.copyFrom (c, 0, source, c, 0, start);
        result.copyFrom (c, start, source, c, end, source.getNumSamples() - end);
    }
    return result;
}

} // namespace

//==============================================================================
TEST (VCrossfadeCurve, CurveValuesAndLengthsFollowTheSettings)
{
    VCrossfadeCurve curve;
    // The default shape is two mirrored parabolas: 0.25 gives 0.5 * (2 * 0.25)^2 = 0.125, and 0.75
    // gives 1 - 0.125 = 0.875. The last row pins that a position below 0 yields 1, not 0.
    const std::pair<double, float> cases[] = { { 0.0, 0.0f }, { 0.25, 0.125f }, { 0.5, 0.5f },
                                               { 0.75, 0.875f }, { 1.0, 1.0f }, { -0.1, 1.0f } };
    for (auto [x, expected] : cases)
        EXPECT_NEAR (curve.getValue (x), expected, 1.0e-6f) << x;

    EXPECT_EQ (interpolateCurve (1.0f, 2.0f, 0.5f, 1.0f), 1.0f);   // (1 - t)^k at t = 1 gives the end
    // A position that is not a number gives the start value, here 0.25, so it does not spread into
    // the audio.
    EXPECT_EQ (interpolateCurve (std::nanf (""), 2.0f, 0.25f, 1.0f), 0.25f);
    EXPECT_NEAR (interpolateCurve (0.5f, 2.0f, 1.0f, 0.0f), 0.75f, 1.0e-6f);   // falling, k >= 1: start + (end - start) t^k

    // The length comes from a time and is cut to whole frames: 5 ms at 44100 Hz is 220.5, hence
    // 220, and the 1 ms for a delete is 44.1, hence 44. With no audio on one side there is nothing
    // to blend, so the length is 0. An explicit time of 0 also turns the fade off.
    EXPECT_EQ (VCrossfadeCurve::getEditCrossfadeLength (100000, 100000, 44100.0), 220);
    EXPECT_EQ (VCrossfadeCurve::getDeleteCrossfadeLength (100000, 100000, 100000, 44100.0), 44);
    EXPECT_EQ (VCrossfadeCurve::getDeleteCrossfadeLength (0, 100000, 100000, 44100.0), 0);
    EXPECT_EQ (VCrossfadeCurve::getEditCrossfadeLength (100000, 100000, 44100.0, 0), 0);

    // 10 ms at 44100 Hz is 441 frames. The settings are one shared instance, so the value has to
    // be removed again or later tests would no longer see the default time.
    VSettings::getInstance()->setValue ("Edit Crossfade Time", 10);
    EXPECT_EQ (VCrossfadeCurve::getEditCrossfadeLength (100000, 100000, 44100.0), 441);
    VSettings::getInstance()->removeValue ("Edit Crossfade Time");
}

TEST (VCrossfadeCurve, JoinBlendsOutgoingIntoIncoming)
{
    VCrossfadeCurve curve;
    const int n = 4;
    auto constant = [] (float v) { juce::AudioBuffer<float> b (1, n); b.clear(); for (int i = 0; i < n; ++i) b.setSample (0, i, v); return b; };
    juce::AudioBuffer<float> result;
    // The buffers of ones are the outgoing side and the zeros the incoming one, so the result
    // shows the outgoing gain directly. One curve spans both halves, 2 * 4 = 8 frames: frame 2 is
    // at 2/8 and holds 1 - 0.125 = 0.875, frame 4 is at the midpoint with 0.5.
    curve.crossfadeJoin (result, constant (1.0f), constant (0.0f), constant (1.0f), constant (0.0f), n);
    ASSERT_EQ (result.getNumSamples(), 2 * n);
    for (int j = 0; j < 2 * n; ++j)
        EXPECT_FLOAT_EQ (result.getSample (0, j), 1.0f - curve.getValue (j / 8.0)) << j;

    auto target = constant (1.0f);
    // A fade over 4 frames puts frame j at position j / 4. Fading ones in over zeros therefore
    // leaves the curve itself in target: 0 at frame 0, 0.5 at frame 2.
    curve.applyFade (target, constant (0.0f), n, true);
    EXPECT_EQ (target.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (target.getSample (0, 2), 0.5f);
}

//==============================================================================
TEST (VCacheMap, RemoveSplitsTheLoadClipAndRebuildBeforeTheFirstEntryIsEmpty)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    ASSERT_EQ (file.getStatus(), statusReady);
    auto* loadCache = &file.getHistoryEntry (0)->getOutputCache();

    doc.apply (new TestRemoveAction (&file, { 100, 200 }));
    const auto clips = file.getCacheMap().getClips();
    ASSERT_EQ (clips.size(), 2u);
    // A clip names a cache and a half-open range of frames in that cache, not in the document. The
    // second clip starts at cache frame 200 although it plays from document frame 100.
    EXPECT_EQ (clips[0], (VCacheMap::Clip { loadCache, 0, 100 }));
    EXPECT_EQ (clips[1], (VCacheMap::Clip { loadCache, 200, 1000 }));
    EXPECT_EQ (file.getLength(), 900);

    juce::Array<VAction*> history { file.getHistoryEntry (0), file.getHistoryEntry (1) };
    VCacheMap map;
    // Index -1 stands for the state before the load entry. The map must then answer with empty
    // values, even for a peak lookup, instead of reaching into a clip list that has no entries.
    map.rebuild (history, -1, 1);
    EXPECT_TRUE (map.getClips().empty());
    EXPECT_EQ (map.getLength(), 0);
    EXPECT_EQ (map.getNumPeaks(), 0);
    EXPECT_EQ (map.getPeak (-1, 0), VPeak {});
}

TEST (VCacheMap, InsertsSplitRemovesTrimAndPeaksFollowTheClips)
{
    RampDocument doc (2, 1000);
    auto& file = *doc.file;
    // Document layout after the three inserts: 0-50 first insert, 50-550 load frames 0-500,
    // 550-580 second insert, 580-600 third insert, 600-1100 load frames 500-1000. That makes five
    // clips, as the third insert falls exactly where two clips meet.
    doc.apply (new TestInsertAction (&file, 0, 50, 0.5f));     // before everything
    doc.apply (new TestInsertAction (&file, 550, 30, -0.25f)); // inside the load clip: splits it
    doc.apply (new TestInsertAction (&file, 580, 20, 0.75f));  // at a clip boundary: splits nothing
    ASSERT_EQ (file.getLength(), 1100);
    ASSERT_EQ (file.getCacheMap().getClips().size(), 5u);
    EXPECT_EQ (file.getSelection(), (juce::Range<juce::int64> (580, 600)));

    // Trims the first load half, deletes the 30 inserted frames, trims the 20 from the front.
    doc.apply (new TestRemoveAction (&file, { 540, 590 }));
    EXPECT_EQ (file.getLength(), 1050);
    const auto clips = file.getCacheMap().getClips();
    auto* loadCache = &file.getHistoryEntry (0)->getOutputCache();
    ASSERT_EQ (clips.size(), 4u);
    // The cut from 540 to 590 takes the last 10 frames of the clip at 50-550, leaving load frames
    // 0-490. It swallows the insert at 550-580 whole and takes 10 frames off the front of the one
    // at 580-600, which keeps its cache frames 10-20.
    EXPECT_EQ (clips[1], (VCacheMap::Clip { loadCache, 0, 490 }));
    EXPECT_EQ (clips[2], (VCacheMap::Clip { &file.getHistoryEntry (3)->getOutputCache(), 10, 20 }));
    EXPECT_EQ (clips[3], (VCacheMap::Clip { loadCache, 500, 1000 }));

    const auto audio = readAll (file);
    EXPECT_EQ (audio.getSample (1, 49), 0.5f);
    EXPECT_EQ (audio.getSample (1, 540), 0.75f);
    EXPECT_EQ (audio.getSample (1, 549), 0.75f);

    // One entry per 100 frames of the edited audio, the inserted material with its own peaks.
    EXPECT_EQ (file.getNumPeaks(), 11);
    {
        // These clips are off the 100-frame grid, so an entry is not the exact minimum and maximum
        // of its 100 frames. Entry 0 is purely the 0.5 insert although frames 50 to 99 come from
        // the load, and the 0.75 insert is found at entry 6 although its frames start at 540.
        VPeak right[1], left[1], pastTheEnd[2];
        EXPECT_EQ (file.readPeaks (0, 1, right, 1), 1);
        EXPECT_EQ (right[0], (VPeak { 0.5f, 0.5f }));
        EXPECT_EQ (file.readPeaks (6, 0, left, 1), 1);
        EXPECT_EQ (left[0], (VPeak { 0.75f, 0.75f }));
        EXPECT_EQ (file.readPeaks (file.getNumPeaks() - 1, 0, pastTheEnd, 2), 1);
        EXPECT_EQ (pastTheEnd[1], VPeak {});
    }

    // A read past the end reads only the existing frames.
    juce::AudioBuffer<float> tail (2, 100);
    // JUCE leaves the samples of a new buffer undefined, so it is cleared first. Otherwise the
    // zero expected at index 50, just after the 1050 - 1000 = 50 frames read, would prove nothing.
    tail.clear();
    EXPECT_EQ (file.getSamples (tail, 1000), 50);
    EXPECT_EQ (tail.getSample (0, 50), 0.0f);
}

TEST (VAudioFile, ThreeChannelTwentyFourBitRemoveUndoRedoIsBitExact)
{
    RampDocument doc (3, 20000, 24, 8000.0);
    auto& file = *doc.file;
    const auto original = decodeWav (doc.wavFile);
    ASSERT_EQ (file.getNumChannels(), 3);
    EXPECT_EQ (file.getInfo().bitsPerSample, 24);
    EXPECT_FALSE (file.isModified());
    EXPECT_TRUE (sameSamples (readAll (file), original));

    doc.apply (new TestRemoveAction (&file, { 4000, 13000 }));
    const auto shorter = withoutRange (original, 4000, 13000);
    EXPECT_TRUE (sameSamples (readAll (file), shorter));
    EXPECT_TRUE (file.isModified());
    // A remove leaves the play head where the cut was made, at the first frame after the gap
    // closed.
    EXPECT_EQ (file.getPlayHead(), 4000);

    EXPECT_TRUE (file.undo());
    EXPECT_TRUE (sameSamples (readAll (file), original));
    // The load is entry 0 and cannot be undone, so a second undo reports false and leaves the
    // history index at 0.
    EXPECT_FALSE (file.undo());
    EXPECT_EQ (file.getHistoryIndex(), 0);

    EXPECT_TRUE (file.redo());
    EXPECT_TRUE (sameSamples (readAll (file), shorter));
    EXPECT_FALSE (file.redo());
}

TEST (VAudioFile, NewEditAfterTwoUndosDeletesTheUndoneEntriesAndTheirCaches)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    doc.apply (new TestInsertAction (&file, 10, 100, 0.5f));
    doc.apply (new TestInsertAction (&file, 20, 100, 0.25f));
    // The file names are taken now, because the entries that own them are deleted by the next
    // edit, and index 1 then means the remove.
    const auto firstCache = file.getHistoryEntry (1)->getOutputCache().getSampleFile();
    const auto secondCache = file.getHistoryEntry (2)->getOutputCache().getSampleFile();
    ASSERT_TRUE (firstCache.existsAsFile() && secondCache.existsAsFile());

    ASSERT_TRUE (file.undo());
    ASSERT_TRUE (file.undo());
    doc.apply (new TestRemoveAction (&file, { 0, 10 }));
    EXPECT_EQ (file.getNumHistoryEntries(), 2);
    EXPECT_EQ (file.getHistoryIndex(), 1);
    EXPECT_EQ (file.getHistoryEntry (1)->getType(), actionRemove);
    EXPECT_FALSE (firstCache.exists());
    EXPECT_FALSE (secondCache.exists());
    EXPECT_EQ (file.getLength(), 990);
}

TEST (VAudioFile, RandomRemovesUndosAndRedosMatchAnInMemoryModel)
{
    RampDocument doc (2, 3000);
    auto& file = *doc.file;
    const auto original = decodeWav (doc.wavFile);

    // The model: every state of the history, and the current position.
    std::vector<juce::AudioBuffer<float>> states { original };
    size_t position = 0;
    // A fixed seed makes the sequence the same on each run, so the step number in a failure
    // message is enough to get back to it.
    std::mt19937 random (20261213);

    for (int step = 0; step < 2500; ++step)
    {
        // Values 0 to 3 remove, 4 to 6 undo, 7 to 9 redo. Once 400 frames or fewer are left, 0 to
        // 3 fall through to the undo branch, so the document cannot shrink to nothing.
        const int choice = (int) (random() % 10);
        // A reference into states, valid only until the push_back below, which may move the
        // elements. The shrinking resize keeps it valid, and withoutRange has finished with it
        // before push_back starts.
        const auto& current = states[position];
        const int length = current.getNumSamples();

        if (choice < 4 && length > 400)
        {
            // start is at most length - 2 and the cut is 1 to 60 frames long, so with the clamp on
            // end each remove takes at least one existing frame.
            const int start = (int) (random() % (unsigned) (length - 1));
            const int end = juce::jmin (length, start + 1 + (int) (random() % 60));
            file.addAction (std::unique_ptr<VAction> (new TestRemoveAction (&file, { start, end })));
            ASSERT_TRUE (waitForActionsQuietly (file));
            // Drops the states that could have been redone, just as the document drops its undone
            // entries when a new edit arrives.
            states.resize (position + 1);
            states.push_back (withoutRange (current, start, end));
            ++position;
        }
        else if (choice < 7)
        {
            const bool moved = file.undo();
            // The return value is checked against the model too: undo must report false exactly
            // when the load is the current state, and redo when the newest one is.
            ASSERT_EQ (moved, position > 0) << "step " << step;
            if (moved)
                --position;
        }
        else
        {
            const bool moved = file.redo();
            ASSERT_EQ (moved, position + 1 < states.size()) << "step " << step;
            if (moved)
                ++position;
        }

        ASSERT_EQ (file.getLength(), states[position].getNumSamples()) << "step " << step;
        if (step % 5 == 0)
            ASSERT_TRUE (sameSamples (readAll (file), states[position])) << "step " << step;
        if (HasFatalFailure())
            return;
    }
    pumpMessages (20);
}

namespace
{
/** With every clip on a 100-frame grid, entry i of the peaks is exactly the minimum and maximum
    of frames [100 i, 100 i + 100) of the audio. */
void expectPeaksOfAudio (VAudioFile& file, const juce::AudioBuffer<float>& audio)
{
    // Rounded up, so a partly filled last entry counts: 1050 frames give 11 entries. In that case
    // the last one covers only the 50 frames from 1000 on, which is why the range below is cut
    // with jmin.
    const int numEntries = (audio.getNumSamples() + 99) / 100;
    ASSERT_EQ (file.getNumPeaks(), numEntries);
    std::vector<VPeak> peaks ((size_t) numEntries);
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        ASSERT_EQ (file.readPeaks (0, c, peaks.data(), numEntries), numEntries);
        for (int entry = 0; entry < numEntries; ++entry)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (c, entry * 100),
                                                                          juce::jmin (100, audio.getNumSamples() - entry * 100));
            ASSERT_EQ (peaks[(size_t) entry], (VPeak { range.getStart(), range.getEnd() })) << "entry " << entry << " channel " << c;
        }
    }
}
} // namespace

// Peaks are kept per clip between rebuilds; any stale or misplaced run shows here. New caches
// are made right after undone ones are deleted, so a reused address cannot pass for an old cache.
TEST (VCacheMap, PeaksMatchTheAudioThroughAlignedEditsUndosAndRedos)
{
    RampDocument doc (2, 3000);
    auto& file = *doc.file;
    std::mt19937 random (1213);

    for (int step = 0; step < 300; ++step)
    {
        const int choice = (int) (random() % 10);
        // The document starts at 3000 frames, and positions and lengths below are multiples of
        // 100, so clips stay on the grid that expectPeaksOfAudio needs. An edit off that grid
        // would fail the exact comparison.
        const int blocks = (int) (file.getLength() / 100);
        if (choice < 3 && blocks > 2)
        {
            // start is at most blocks - 2 and one or two blocks go, so the range ends within the
            // document. With 3 blocks the furthest cut is 100 to 300, and at least one block
            // remains.
            const int start = (int) (random() % (unsigned) (blocks - 1));
            file.addAction (std::unique_ptr<VAction> (new TestRemoveAction (&file, { start * 100, (start + 1 + (int) (random() % 2)) * 100 })));
        }
        else if (choice < 6)
        {
            // The level runs from -0.4 to about 0.37 and changes with each step, so the peaks of a
            // new insert differ from those of recent ones, and a run kept from an older clip
            // cannot match by chance.
            const float level = (float) (step % 50) / 64.0f - 0.4f;
            file.addAction (std::unique_ptr<VAction> (new TestInsertAction (&file, (random() % (unsigned) (blocks + 1)) * 100, 100 * (1 + (int) (random() % 3)), level)));
        }
        else if (choice < 8)
        {
            file.undo();
        }
        else
        {
            file.redo();
        }
        ASSERT_TRUE (waitForActionsQuietly (file)) << "step " << step;
        expectPeaksOfAudio (file, readAll (file));
        // A fatal assertion in expectPeaksOfAudio leaves only that function. Without this check
        // the loop would carry on after a mismatch and bury the first failing step.
        if (HasFatalFailure())
            FAIL() << "step " << step;
    }
    pumpMessages (20);
}

//==============================================================================
TEST (VAudioFile, EditsThatWriteNothingLeaveTheAudioAlone)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    const auto before = readAll (file);

    // An insert of no frames still becomes a history entry, so it can be undone, but its empty
    // clip must not alter the audio.
    doc.apply (new TestInsertAction (&file, 500, 0, 1.0f));   // range (500, 500): not a whole-file entry
    EXPECT_EQ (file.getNumHistoryEntries(), 2);
    EXPECT_TRUE (sameSamples (readAll (file), before));

    doc.apply (new TestRemoveAction (&file, { 300, 300 }));
    EXPECT_TRUE (sameSamples (readAll (file), before));
}

TEST (VAudioFile, ActionWhoseCacheCannotBeOpenedFailsWithoutAnEntry)
{
    // Declared before the document so that it is destroyed after it and still records a box raised
    // while the document closes.
    BoxRecorder boxes;
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    const auto before = readAll (file);

    // A folder where the next cache file would go makes its creation fail.
    const auto blocker = VSettings::getCacheFolder().getChildFile (file.getIdentifier() + "_1.pcm");
    ASSERT_TRUE (blocker.createDirectory());
    doc.apply (new TestInsertAction (&file, 100, 500, 1.0f));
    // Removed straight after the attempt, so that the folder does not stay in the shared cache
    // folder and block other cache files of that name.
    blocker.deleteRecursively();

    EXPECT_EQ (file.getNumHistoryEntries(), 1);
    EXPECT_EQ (file.getNumCancelledActions(), 1);
    EXPECT_FALSE (file.isModified());
    EXPECT_EQ (file.getStatus(), statusReady);
    EXPECT_TRUE (sameSamples (readAll (file), before));
    // The box arrives through the message loop, after the failed action has already ended, so the
    // test has to pump before it counts boxes.
    pumpMessagesUntil ([&boxes] { return boxes.shown().size() > 0; }, 2000);
    ASSERT_EQ (boxes.shown().size(), 1);
    EXPECT_TRUE (boxes.shown()[0].contains ("cannot be written"));
}

// A batch collects the errors of its documents instead of a box per failure.
TEST (VAudioFile, ErrorHandlerReceivesFailuresInsteadOfABox)
{
    BoxRecorder boxes;
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    juce::CriticalSection lock;
    juce::StringArray collected;
    // The handler may be called from the thread that runs the action, so both it and the checks
    // below hold the lock while they touch the list.
    file.setErrorHandler ([&] (const juce::String& title, const juce::String& message) {
        const juce::ScopedLock sl (lock);
        collected.add (title + "|" + message);
    });

    const auto blocker = VSettings::getCacheFolder().getChildFile (file.getIdentifier() + "_1.pcm");
    ASSERT_TRUE (blocker.createDirectory());
    doc.apply (new TestInsertAction (&file, 100, 500, 1.0f));
    blocker.deleteRecursively();
    // Gives a wrongly posted box the chance to appear. Without it the check for no boxes would
    // pass merely because nothing had been delivered yet.
    pumpMessages (20);

    const juce::ScopedLock sl (lock);
    ASSERT_EQ (collected.size(), 1);
    EXPECT_TRUE (collected[0].startsWith (juce::String (VPlatform::makerName) + "|"));
    EXPECT_TRUE (collected[0].contains ("cannot be written"));
    EXPECT_TRUE (boxes.shown().isEmpty());
}

TEST (VAudioFile, ProgressCountsBlocksAndShortRangesStillRunOneBlock)
{
    // The count is rounded up and never below 1: 24001 frames in blocks of 24000 need 2, and 0
    // frames still take 1. A rate of 0 gives a block size of 1, so a division by it stays defined.
    EXPECT_EQ (VAction::getNumBlocks (0, 24000), 1);
    EXPECT_EQ (VAction::getNumBlocks (10, 24000), 1);
    EXPECT_EQ (VAction::getNumBlocks (24000, 24000), 1);
    EXPECT_EQ (VAction::getNumBlocks (24001, 24000), 2);
    EXPECT_EQ (VAction::getBlockSize (0.0), 1);

    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    doc.apply (new TestInsertAction (&file, 0, 10, 0.5f));   // far shorter than a block
    EXPECT_EQ (file.getProgress(), 1.0f);
    EXPECT_EQ (file.getLength(), 1010);
}

TEST (VAudioFile, SelectionViewAndPlayHeadRules)
{
    VAudioFile empty ({});
    EXPECT_TRUE (empty.getSelection().isEmpty());
    empty.setSelection ({ 5, 10 });   // no history entry yet: nothing to remember it in
    EXPECT_EQ (empty.getSelection(), (juce::Range<juce::int64> (0, 0)));
    empty.setPlayHead (100, false);
    EXPECT_EQ (empty.getPlayHead(), 0);

    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    // With nothing selected, an edit applies to the whole document.
    EXPECT_EQ (file.getEditRange(), (juce::Range<juce::int64> (0, 1000)));

    struct Listener : VChangeListener
    {
        void changeMessageCallback (VChangeBroadcaster*, const juce::String& property) override { properties.add (property); }
        juce::StringArray properties;
    } listener;
    file.addChangeListener (&listener);

    // Both ends are clamped to the document, so -5 to 2000 becomes 0 to 1000. The next call asks
    // for the same range and must not announce anything.
    file.setSelection ({ -5, 2000 });
    EXPECT_EQ (file.getSelection(), (juce::Range<juce::int64> (0, 1000)));
    file.setSelection ({ 0, 1000 });   // unchanged: nothing announced
    file.setSelection ({ 10, 20 }, true);
    file.setViewRange ({ 0, 500 });
    file.setViewRange ({ 0, 500 });
    // The play head stops at the last frame, 999, not at the length.
    file.setPlayHead (5000, true);
    pumpMessages (50);
    EXPECT_EQ (listener.properties, juce::StringArray ({ "selection", "selectionUpdate", "view", "playHead" }));
    EXPECT_EQ (file.getPlayHead(), 999);
    EXPECT_EQ (file.getHistoryEntry (0)->getSavedSelection(), (juce::Range<juce::int64> (10, 20)));
    // The listener is a local declared after the document and so is destroyed first. It must be
    // taken off the list before that, or the document would keep a pointer to it.
    file.removeChangeListener (&listener);
}

// An undo brings back the selection the undone step was made on, however the selection changed
// while the history stood before that step: after a redo, after an undo, or until a new edit.
TEST (VAudioFile, UndoBringsBackTheSelectionTheUndoneStepWasMadeOn)
{
    using R = juce::Range<juce::int64>;
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    // The returned function runs later from the table, after select has returned, so it copies the
    // range. The document outlives the table and can be held by reference.
    const auto select = [&] (R range) { return [&file, range] { file.setSelection (range); return true; }; };
    const auto insertAt = [&] (juce::int64 position)
    {
        return [&doc, position] { doc.apply (new TestInsertAction (doc.file.get(), position, 10, 0.5f)); return true; };
    };
    const auto undo = [&] { return file.undo(); };
    const auto redo = [&] { return file.redo(); };

    struct Step { const char* name; std::function<bool()> run; R selection; };
    // The rows run in order on one document, each building on the one before. An edit selects what
    // it inserted, so inserting 10 frames at 100 gives 100-110. The telling rows are those that
    // select 20-30 or 500-600 between steps: a later undo must still return the range its edit was
    // made on, so that range has to be kept apart from the current selection.
    const Step steps[] = {
        { "first selection", select ({ 100, 200 }), { 100, 200 } },
        { "first edit", insertAt (100), { 100, 110 } },
        { "second selection", select ({ 300, 400 }), { 300, 400 } },
        { "second edit", insertAt (300), { 300, 310 } },
        { "undo the second edit", undo, { 300, 400 } },
        { "undo the first edit", undo, { 100, 200 } },
        { "redo the first edit", redo, { 100, 110 } },
        { "selection after the redo", select ({ 500, 600 }), { 500, 600 } },
        { "redo the second edit", redo, { 300, 310 } },
        { "undo the second edit again", undo, { 300, 400 } },
        { "selection after the undo", select ({ 20, 30 }), { 20, 30 } },
        { "undo after undo", undo, { 100, 200 } },
        { "selection before the redo", select ({ 50, 60 }), { 50, 60 } },
        { "redo after the selection change", redo, { 100, 110 } },
        { "undo once more", undo, { 100, 200 } },
        { "selection for a new edit", select ({ 700, 800 }), { 700, 800 } },
        { "new edit after undo", insertAt (700), { 700, 710 } },
        { "undo the new edit", undo, { 700, 800 } },
    };
    const auto text = [] (R range) { return juce::String (range.getStart()) + "-" + juce::String (range.getEnd()); };
    for (const auto& step : steps)
    {
        // Stops at the first step that cannot run, since the rows after it would start from the
        // wrong history position.
        ASSERT_TRUE (step.run()) << step.name;
        EXPECT_EQ (text (file.getSelection()), text (step.selection)) << step.name;
    }
    EXPECT_EQ (file.getNumHistoryEntries(), 2);   // the new edit dropped the two undone ones
}

TEST (VAudioFile, ClosingWhileAnActionRunsStopsItBetweenBlocks)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    std::atomic<int> blocks { 0 };
    juce::WaitableEvent started;
    // The block is 3 seconds, 24000 frames at 8000 Hz. The raw pointer serves only to set the
    // hook, as addAction takes ownership right after.
    auto* insert = new TestInsertAction (&file, 0, 8000 * 3 * 200, 0.5f);   // 200 blocks
    // With 2 ms per block the whole insert needs at least 400 ms, which leaves the close below
    // time to arrive while blocks are still to come.
    insert->beforeEachBlock = [&] { ++blocks; started.signal(); juce::Thread::sleep (2); };
    file.addAction (std::unique_ptr<VAction> (insert));
    ASSERT_TRUE (started.wait (5000));

    doc.file.reset();   // waits for the job to stop, however long it takes
    EXPECT_LT (blocks.load(), 200);
}

namespace
{
/** An action outside the history (the pool deletes it when it ends) whose deletion is slow, as a
    large cache's clean-up is on a loaded machine. */
class SlowToDeleteAction : public VAction
{
public:
    /** ranEvent and deletedFlag belong to the test: they outlive the action. */
    SlowToDeleteAction (VAudioFile* owner, juce::WaitableEvent& ranEvent, std::atomic<bool>& deletedFlag)
        : VAction (owner, "Slow"), ran (ranEvent), deleted (deletedFlag)
    {
        // Keeps the action out of the history, so the pool deletes it on its own thread once run
        // has returned.
        addToHistory = false;
    }
    ~SlowToDeleteAction() override
    {
        juce::Thread::sleep (1500);   // longer than the pool's own grace for its threads
        // Set after the sleep, so a true flag means the slow part of the deletion has passed, not
        // merely begun.
        deleted = true;
    }

protected:
    void run() override { ran.signal(); }

private:
    juce::WaitableEvent& ran;
    std::atomic<bool>& deleted;
};
} // namespace

TEST (VAudioFile, ClosingWhileTheLastActionIsStillBeingDeletedWaitsForIt)
{
    // The pool's destructor kills a thread that has not left within half a second, and a killed
    // thread aborts the process; closing must wait for the deletion instead.
    RampDocument doc (1, 1000);
    juce::WaitableEvent ran;
    std::atomic<bool> deleted { false };
    doc.file->addAction (std::make_unique<SlowToDeleteAction> (doc.file.get(), ran, deleted));
    ASSERT_TRUE (ran.wait (5000));
    // By now the document no longer has a current job, yet the destructor of the action is still
    // sleeping. Closing therefore cannot rely on the current job alone to know that the pool's
    // thread is done.
    pumpMessagesUntil ([&doc] { return doc.file->getCurrentJob() == nullptr; }, 5000);

    doc.file.reset();
    EXPECT_TRUE (deleted.load());
}

TEST (VAudioFile, StoppedLoadOfAnEmptyDocumentAsksForClose)
{
    // A stopped first load leaves nothing to show; the document asks the engine to close it.
    auto* engine = VAudioEngine::getInstance();
    TempFolder folder;
    const auto wav = folder["long.wav"];
    // Ten minutes: two hundred 3-second blocks, so the stop reaches the load long before its end.
    writeWav (wav, 1, 8000.0, 16, 8000 * 600, [] (int, int i) { return (float) (i % 100) / 100.0f; });
    auto* file = engine->openFile (wav.getFullPathName());
    ASSERT_NE (file, nullptr);
    // The load has only just been queued or begun. From here on file may be deleted while messages
    // are pumped, so the test asks the engine for its count instead of using the pointer.
    file->cancelAllActions();
    EXPECT_TRUE (pumpMessagesUntil ([engine] { return engine->getNumFiles() == 0; }));
    VAudioEngine::deleteInstance();
}

TEST (VAudioFile, CompletedCopyKeepsTheModifiedMarkAndEntersNoHistory)
{
    struct CopyAction : VAction
    {
        // Does no work: only the type and the missing history entry matter for how the document
        // treats its completion.
        explicit CopyAction (VAudioFile* owner) : VAction (owner, "Copy") { type = actionCopy; addToHistory = false; }
        void run() override {}
    };

    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    doc.apply (new TestRemoveAction (&file, { 0, 10 }));
    ASSERT_TRUE (file.isModified());

    file.addAction (std::make_unique<CopyAction> (&file));
    waitForActions (file);
    EXPECT_TRUE (file.isModified());   // closing now must still ask about the edit
    EXPECT_EQ (file.getNumHistoryEntries(), 2);
    EXPECT_EQ (file.getFileName (true), "source.wav*");
}

// Modified exactly while the history position differs from the one last loaded or saved; a new
// edit that drops the saved position leaves the document modified until the next save.
TEST (VAudioFile, ModifiedWhileTheHistoryPositionDiffersFromTheSavedOne)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    const auto copy = doc.temp["copy.flac"];
    // Saving is an action as well, so the modified mark can be checked only after it has finished.
    const auto save = [&] { return file.save (false) && waitForActions (file); };
    const auto saveAs = [&]
    {
        file.saveAs (copy.getFullPathName(), VAudioFileInfo::make (codecFLAC, formatFLAC, 8000, 1, 24), conversionQualityHigh, ditherOff);
        return waitForActions (file) && file.getFilePath() == copy.getFullPathName();
    };
    const auto edit = [&] { doc.apply (new TestInsertAction (&file, 100, 10, 0.5f)); return true; };
    const auto retag = [&] { file.changeTags ({ "Title", {}, {} }); return true; };

    struct Step { const char* name; std::function<bool()> run; bool modified; };
    // Two rows matter most. After the edit that drops the saved entry, "redo" returns to index 1,
    // the same number that was saved, yet the document must be modified because a different entry
    // now stands there. Changed tags are not part of the history, so undo and redo cannot clear
    // them, only a save can.
    const Step steps[] = {
        { "loaded", [] { return true; }, false },
        { "edit", edit, true },
        { "save", save, false },
        { "undo past the save", [&] { return file.undo(); }, true },
        { "redo to the save", [&] { return file.redo(); }, false },
        { "undo again", [&] { return file.undo(); }, true },
        { "edit dropping the saved entry", edit, true },
        { "undo to the load", [&] { return file.undo(); }, true },
        { "redo", [&] { return file.redo(); }, true },
        { "save", save, false },
        { "save as another format", [&] { return edit() && saveAs(); }, false },
        { "undo after save as", [&] { return file.undo(); }, true },
        { "history panel to the saved entry", [&] { return file.setHistoryIndex (file.getNumHistoryEntries() - 1); }, false },
        { "tags changed", retag, true },
        { "undo and redo keep changed tags", [&] { return file.undo() && file.redo(); }, true },
        { "save with the tags", save, false },
    };
    for (const auto& step : steps)
    {
        ASSERT_TRUE (step.run()) << step.name;
        EXPECT_EQ (file.isModified(), step.modified) << step.name;
        EXPECT_EQ (file.getFileName (true).endsWith ("*"), step.modified) << step.name;
    }
    // The saves after the undo wrote the format the copy was saved as, not the one before it.
    juce::MemoryBlock head;
    // A FLAC stream begins with these four bytes, so the header shows which format the last plain
    // save really wrote.
    ASSERT_EQ (copy.createInputStream()->readIntoMemoryBlock (head, 4), 4u);
    EXPECT_EQ (head.toString(), "fLaC");
}

TEST (VCacheMap, ClipsWhoseCacheIsGoneReadAsSilenceOfTheirLength)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    doc.apply (new TestInsertAction (&file, 500, 100, 0.5f));
    doc.apply (new TestInsertAction (&file, 0, 100, 0.25f));
    auto& middle = file.getHistoryEntry (1)->getOutputCache();
    // Closed first, because some platforms refuse to delete a file that is still open.
    middle.close();
    middle.getSampleFile().deleteFile();   // removed from outside the program
    middle.getPeakFile().deleteFile();

    juce::AudioBuffer<float> buffer (1, 1200);
    buffer.clear();
    EXPECT_EQ (file.getSamples (buffer, 0), 1200);
    EXPECT_EQ (buffer.getSample (0, 99), 0.25f);
    EXPECT_EQ (buffer.getSample (0, 600), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 699), 0.0f);
    const auto original = decodeWav (doc.wavFile);
    // The document now holds 0-100 second insert, 100-600 load, 600-700 the lost insert, 700-1200
    // load. Frame 700 follows 200 inserted frames, so it is load frame 500.
    EXPECT_EQ (buffer.getSample (0, 700), original.getSample (0, 500));   // the read went on past the gap
    EXPECT_EQ (buffer.getSample (0, 1199), original.getSample (0, 999));

    // After the next rebuild the missing frames draw as silence, and later peaks keep their place.
    ASSERT_TRUE (file.undo());
    ASSERT_TRUE (file.redo());
    expectPeaksOfAudio (file, readAll (file));
}

TEST (VAudioFile, StoppedEditLandsInTheCancelledListAndChangesNothing)
{
    RampDocument doc (1, 1000);
    auto& file = *doc.file;
    const auto before = readAll (file);
    juce::WaitableEvent started, release;
    auto* insert = new TestInsertAction (&file, 100, 8000 * 3 * 10, 0.5f);   // ten blocks
    // Holds the action in its first block until the stop has been requested. For that,
    // cancelAllActions has to come before the release signal, or the insert could run on before
    // the request reached it.
    insert->beforeEachBlock = [&] { started.signal(); release.wait (5000); };
    file.addAction (std::unique_ptr<VAction> (insert));
    ASSERT_TRUE (started.wait (5000));
    file.cancelAllActions();
    release.signal();
    ASSERT_TRUE (waitForActions (file));

    EXPECT_EQ (file.getNumCancelledActions(), 1);
    EXPECT_EQ (file.getNumHistoryEntries(), 1);
    EXPECT_FALSE (file.isModified());
    EXPECT_TRUE (sameSamples (readAll (file), before));
}

TEST (VAudioFile, LoopedReadsWrapInsideTheSelection)
{
    RampDocument doc (1, 100);
    auto& file = *doc.file;
    const auto audio = readAll (file);
    file.setSelection ({ 10, 20 });
    file.setLoop (true);
    ASSERT_TRUE (file.isLooping());

    juce::AudioBuffer<float> buffer (1, 38);
    buffer.clear();
    juce::int64 next = -1;
    // The loop is 10 frames long, and 38 = 5 + 3 * 10 + 3. Index 35 is thus the start of the last,
    // partial pass at frame 10, and the next read continues at 13.
    EXPECT_EQ (file.getSamples (buffer, 15, &next, true), 38);
    EXPECT_EQ (next, 13);   // 5 frames to the loop end, three whole loops, 3 frames into the next
    const int expectedFrames[] = { 15, 16, 17, 18, 19, 10, 11 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (buffer.getSample (0, i), audio.getSample (0, expectedFrames[i])) << i;
    EXPECT_EQ (buffer.getSample (0, 35), audio.getSample (0, 10));
    EXPECT_EQ (buffer.getSample (0, 37), audio.getSample (0, 12));

    // Without the loop request the same read runs straight on.
    buffer.clear();
    // The document is still set to loop, but the last argument decides: the read ignores the
    // selection and ends at the document's end after 100 - 80 = 20 frames.
    EXPECT_EQ (file.getSamples (buffer, 80, &next, false), 20);
    EXPECT_EQ (next, 100);
    EXPECT_EQ (buffer.getSample (0, 19), audio.getSample (0, 99));
}
