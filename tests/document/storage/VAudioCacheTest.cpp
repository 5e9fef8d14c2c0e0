/*
 * Follows audio blocks into a pair of cache files, one of interleaved float samples and one of
 * minimum/maximum pairs, and back out again. Known ramps go in through writeSamples and addPeaks,
 * close ends the write run, and the files are then compared as raw bytes or through the cache's
 * own reads. The peak buffer is also tested alone, since its runs of 100 frames decide the layout
 * of the peak file. A cache deletes its files when destroyed, so their contents must be examined
 * while it is alive.
 */
#include "DocumentTestHelpers.h"
#include "PageCacheProbe.h"

#include "document/storage/VAudioCache.h"
#include "document/storage/VAudioPeakBuffer.h"
#include "document/settings/VSettings.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
// Channel 0 counts up from start and the other channels count down from it, so swapped channels or
// shifted frames show up as wrong values: ramp (2, 10, 1.0f) holds 1 to 10 in channel 0 and 1 down
// to -8 in channel 1.
juce::AudioBuffer<float> ramp (int channels, int frames, float start = 0.0f)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, start + (float) i * (c == 0 ? 1.0f : -1.0f));
    return buffer;
}

// The index counts floats, not bytes, and the files are little-endian, so the value is swapped
// only on a big-endian machine.
float readFloatAt (const juce::MemoryBlock& data, size_t index)
{
    return juce::ByteOrder::swapIfBigEndian (static_cast<const float*> (data.getData())[index]);
}
} // namespace

TEST (VAudioPeakBuffer, EntriesFollowRunsOfHundredFramesAcrossCalls)
{
    VAudioPeakBuffer peaks (2);
    // 250 frames make two whole entries and leave 50 pending; the first flush turns those into a
    // shorter third entry and the second finds nothing to store.
    EXPECT_EQ (peaks.addSamples (ramp (2, 250)), 2);
    EXPECT_EQ (peaks.getNumPendingFrames(), 50);
    EXPECT_TRUE (peaks.flush (nullptr));
    EXPECT_FALSE (peaks.flush (nullptr));
    ASSERT_EQ (peaks.getNumPeaks(), 3);
    EXPECT_EQ (peaks.getPeak (0, 0), (VPeak { 0.0f, 99.0f }));
    EXPECT_EQ (peaks.getPeak (1, 1), (VPeak { -199.0f, -100.0f }));
    EXPECT_EQ (peaks.getPeak (0, 2), (VPeak { 200.0f, 249.0f }));   // the last, partial entry

    VAudioPeakBuffer split (1);
    EXPECT_EQ (split.addSamples (ramp (1, 30)), 0);
    // The 30 frames left over from the first call join the first 70 of this one to complete entry
    // 0, which leaves 10 pending.
    EXPECT_EQ (split.addSamples (ramp (1, 80, 30.0f)), 1);
    EXPECT_EQ (split.getNumPendingFrames(), 10);
    EXPECT_EQ (split.getPeak (0, 0), (VPeak { 0.0f, 99.0f }));
}

TEST (VAudioPeakBuffer, SilentBlocksGiveZeroPairsAndRemovalsAreBounded)
{
    VAudioPeakBuffer peaks (1);
    peaks.addSamples (ramp (1, 50, 7.0f));   // 50 frames of data pending
    juce::AudioBuffer<float> silent (1, 250);
    silent.clear();
    // 50 pending frames and 250 silent ones make exactly three entries. The first mixes samples 7
    // to 56 with 50 zeros, hence a minimum of 0 and not 7.
    EXPECT_EQ (peaks.addSamples (silent), 3);
    EXPECT_EQ (peaks.getPeak (0, 0), (VPeak { 0.0f, 56.0f }));   // data and silence share the entry
    EXPECT_EQ (peaks.getPeak (0, 1), (VPeak { 0.0f, 0.0f }));

    juce::MemoryBlock bytes (20, true);   // two whole entries and 4 stray bytes of one channel
    // One entry of a single channel is two 4-byte floats, so 20 bytes add two entries to the three
    // already there and the rest is ignored.
    peaks.appendPeakData (bytes, 20);
    EXPECT_EQ (peaks.getNumPeaks(), 5);

    peaks.removeFirstPeaks (1);
    EXPECT_EQ (peaks.getNumPeaks(), 4);
    EXPECT_EQ (peaks.getPeak (0, 0), (VPeak { 0.0f, 0.0f }));
    peaks.removeFirstPeaks (100);
    EXPECT_EQ (peaks.getNumPeaks(), 0);
}

TEST (VAudioCache, OneWriteRunGivesInterleavedSamplesAndThreePeakEntries)
{
    juce::File sampleFile, peakFile;
    {
        VAudioCache cache ("layout-test", 2, 44100);
        ASSERT_EQ (cache.getSampleFile().getParentDirectory(), VSettings::getCacheFolder());
        const auto buffer = ramp (2, 250);
        cache.writeSamples (buffer);
        cache.addPeaks (buffer);
        // Closing ends the peak run too: the last 50 frames become a third entry, so the peak file
        // has 3 entries * 2 channels * 2 floats * 4 bytes = 48 bytes, and the sample file 250 * 2
        // * 4 = 2000.
        cache.close();
        EXPECT_EQ (cache.getNumFrames(), 250);

        juce::MemoryBlock pcm, pks;
        ASSERT_TRUE (cache.getSampleFile().loadFileAsData (pcm));
        ASSERT_TRUE (cache.getPeakFile().loadFileAsData (pks));
        EXPECT_EQ (cache.getPeakFile().getFileName(), "layout-test.pks");
        ASSERT_EQ (pcm.getSize(), 2000u);
        ASSERT_EQ (pks.getSize(), 48u);

        // Frame 3: channel 0 then channel 1, little-endian floats.
        EXPECT_EQ (readFloatAt (pcm, 6), 3.0f);
        EXPECT_EQ (readFloatAt (pcm, 7), -3.0f);
        // Entry 2 covers frames 200-249: min ch0, max ch0, min ch1, max ch1.
        EXPECT_EQ (readFloatAt (pks, 8), 200.0f);
        EXPECT_EQ (readFloatAt (pks, 9), 249.0f);
        EXPECT_EQ (readFloatAt (pks, 10), -249.0f);
        EXPECT_EQ (readFloatAt (pks, 11), -200.0f);

        sampleFile = cache.getSampleFile();
        peakFile = cache.getPeakFile();
    }
    EXPECT_FALSE (sampleFile.exists());
    EXPECT_FALSE (peakFile.exists());
}

TEST (VAudioCache, EveryChannelCountStoresEachFrameInChannelOrder)
{
    // Distinct values per channel and frame, over more frames than one piece of a write; a
    // buffer with fewer channels than the cache, or a cleared one, stores zeros for what it lacks.
    struct Case { int cacheChannels, bufferChannels; bool cleared; };
    for (const auto c : { Case { 1, 1, false }, Case { 2, 2, false }, Case { 3, 3, false }, Case { 4, 4, false }, Case { 5, 5, false },
                          Case { 8, 8, false },
                          Case { 2, 1, false }, Case { 8, 5, false }, Case { 2, 2, true }, Case { 6, 6, true } })
    {
        SCOPED_TRACE (juce::String (c.cacheChannels) + " channels from " + juce::String (c.bufferChannels)
                      + (c.cleared ? ", cleared" : ""));
        // Values are whole numbers below 2^24 (at most 869999), so floats hold them exactly, and
        // 70000 frames are fewer than the 100000 between channels, so no value occurs twice.
        const int frames = 70000;
        juce::AudioBuffer<float> buffer (c.bufferChannels, frames);
        for (int ch = 0; ch < c.bufferChannels; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, (float) (ch + 1) * 100000.0f + (float) i);
        if (c.cleared)
            buffer.clear();

        VAudioCache cache ("channel-order-test", c.cacheChannels, 44100);
        ASSERT_TRUE (cache.writeSamples (buffer));
        cache.close();
        juce::MemoryBlock pcm;
        ASSERT_TRUE (cache.getSampleFile().loadFileAsData (pcm));
        ASSERT_EQ (pcm.getSize(), (size_t) frames * (size_t) c.cacheChannels * 4u);
        int wrong = 0;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.cacheChannels; ++ch)
            {
                const float expected = (c.cleared || ch >= c.bufferChannels) ? 0.0f : (float) (ch + 1) * 100000.0f + (float) i;
                wrong += readFloatAt (pcm, (size_t) i * (size_t) c.cacheChannels + (size_t) ch) != expected ? 1 : 0;
            }
        EXPECT_EQ (wrong, 0);
    }
}

TEST (VAudioCache, EachWriteRunAppendsAndStartsAFreshPeakEntry)
{
    VAudioCache cache ("two-runs", 1, 8000);
    for (int run = 0; run < 2; ++run)
    {
        const auto buffer = ramp (1, 150, (float) (run * 1000));
        cache.writeSamples (buffer);
        cache.addPeaks (buffer);
        // Closing stores the 50 leftover frames as a short entry, and the next run starts a new
        // one rather than filling it up. Entry 2 therefore begins at frame 150, so an entry's
        // index times 100 need not be its first frame.
        cache.close();
    }
    EXPECT_EQ (cache.getSampleFile().getSize(), 1200);
    EXPECT_EQ (cache.getPeakFile().getSize(), 32);   // 100, 50, 100, 50 frames

    VAudioPeakBuffer stored (1);
    juce::MemoryBlock scratch;
    cache.readPeaks (stored, scratch, 0, 10);   // past the end: only whole stored entries
    ASSERT_EQ (stored.getNumPeaks(), 4);
    EXPECT_EQ (stored.getPeak (0, 2), (VPeak { 1000.0f, 1099.0f }));
    EXPECT_EQ (stored.getPeak (0, 3), (VPeak { 1100.0f, 1149.0f }));
}

TEST (VAudioCache, ReadsPastTheEndGiveZerosAndMissingFilesLeaveTheDestination)
{
    VAudioCache cache ("reads", 2, 8000);
    const auto buffer = ramp (2, 10, 1.0f);
    cache.writeSamples (buffer);
    cache.close();

    juce::MemoryBlock scratch;
    juce::AudioBuffer<float> destination (2, 8);
    cache.readSamples (destination, scratch, 0, 0, 0);   // leaves samples in the scratch block
    destination.clear();
    // Frames 6 to 9 exist, so 4 are read, and the other half of the destination must be zeros, not
    // samples that the first read left in the scratch block.
    EXPECT_EQ (cache.readSamples (destination, scratch, 6, 0, 0), 4);   // 0 frames: the destination's length
    EXPECT_EQ (destination.getSample (0, 0), 7.0f);
    EXPECT_EQ (destination.getSample (1, 3), -8.0f);
    for (int i = 4; i < 8; ++i)
    {
        EXPECT_EQ (destination.getSample (0, i), 0.0f) << i;
        EXPECT_EQ (destination.getSample (1, i), 0.0f) << i;
    }

    cache.close();
    cache.deleteFiles();
    EXPECT_EQ (cache.getNumFrames(), 0);
    EXPECT_FALSE (cache.openForReading());
    destination.applyGain (0.0f);
    // With no file to read, a marker value must survive, unlike a read past the end, which fills
    // the frames it lacks with zeros.
    destination.setSample (0, 0, 5.0f);
    EXPECT_EQ (cache.readSamples (destination, scratch, 0, 0, 0), 0);
    EXPECT_EQ (destination.getSample (0, 0), 5.0f);
}

TEST (VAudioCache, RefusedWritesKeepOnlyTheFramesThatReachedTheFile)
{
    // The files may not grow past 64 KiB: the sample file takes 8192 stereo frames, then the
    // write is cut short and every later write of the cache is refused.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with an error instead.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered, since an unprivileged process can't raise a lowered hard
    // limit again.
    limited.rlim_cur = 65536;

    VAudioCache cache ("refused", 2, 8000);
    // The second ramp carries on from the first, so channel 0 reads 1 to 8192 across both writes.
    // 65536 bytes / 8 bytes a frame = 8192 frames: all 6000 of the first write and 2192 of the
    // second.
    const auto first = ramp (2, 6000, 1.0f), second = ramp (2, 6000, 6001.0f);
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    // Results are kept and checked only after the limit and the signal handler are restored,
    // because both apply to the whole process and a failed ASSERT would return early with them
    // still in place.
    const bool firstWritten = cache.writeSamples (first) && cache.addPeaks (first);
    const bool secondWritten = cache.writeSamples (second);
    const bool thirdWritten = cache.writeSamples (ramp (2, 10));
    const bool closed = cache.close();
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (firstWritten);
    EXPECT_FALSE (secondWritten);
    EXPECT_FALSE (thirdWritten);   // never appended after a gap, even with room again
    EXPECT_FALSE (closed);
    EXPECT_TRUE (cache.hasWriteFailed());
    ASSERT_EQ (cache.getNumFrames(), 8192);
    EXPECT_FALSE (cache.writeSamples (first));
    EXPECT_EQ (cache.getNumFrames(), 8192);

    juce::MemoryBlock scratch;
    juce::AudioBuffer<float> back (2, 8192);
    EXPECT_EQ (cache.readSamples (back, scratch, 0, 0, 0), 8192);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (back.getSample (0, i), (float) (i + 1)) << i;
}

TEST (VAudioCache, EmptyPairExistsAfterOpeningAndIsDeletedWithTheCache)
{
    juce::File sampleFile;
    {
        VAudioCache cache ("empty-pair", 1, 8000);
        ASSERT_TRUE (cache.openForWriting());
        cache.close();
        EXPECT_TRUE (cache.filesExist());
        EXPECT_EQ (cache.getSampleFile().getSize(), 0);
        sampleFile = cache.getSampleFile();

        // With one file gone, deleteFiles leaves the other and the count alone.
        cache.getPeakFile().deleteFile();
        cache.deleteFiles();
        EXPECT_TRUE (sampleFile.existsAsFile());
    }
    // The destructor removes the sample file even though deleteFiles left it alone while its
    // partner was missing.
    EXPECT_FALSE (sampleFile.exists());
}

TEST (VAudioCache, LongWriteRunsLeaveTheirOlderSamplesOnDiskOnlyAndReadBackWhole)
{
    // A long write run hands its older pages to the disk and drops them from the page cache, so
    // it never piles up dirty pages; what reads back is the same. Small limits stand in for the
    // default hundreds of MiB.
    VAudioCache cache ("write-behind", 2, 48000);
    if (! klangorn::test::canDropCachedPages (cache.getSampleFile().getParentDirectory()))
        GTEST_SKIP() << "the cache folder keeps every page in memory (tmpfs)";
    constexpr juce::int64 mib = 1 << 20;
    cache.setWriteBehindLimits ({ 4 * mib, mib, 2 * mib });

    constexpr int blockFrames = 48000;   // 384000 bytes a block
    constexpr int blocks = 40;
    for (int b = 0; b < blocks; ++b)
        ASSERT_TRUE (cache.writeSamples (ramp (2, blockFrames, (float) (b * blockFrames))));
    const auto bytes = cache.getSampleFile().getSize();
    ASSERT_EQ (bytes, (juce::int64) blocks * blockFrames * 2 * VAudioCache::bytesPerSample);
    // Only the last few MiB (lag and the chunk being filled) may still be cached.
    EXPECT_EQ (klangorn::test::residentShare (cache.getSampleFile(), 0, bytes - 4 * mib), 0.0);
    // The page check comes before closing on purpose: it shows that pages were dropped during the
    // run, not by closing the file.
    cache.close();

    juce::MemoryBlock scratch;
    juce::AudioBuffer<float> back (2, blockFrames);
    for (int b = 0; b < blocks; b += 13)
    {
        ASSERT_EQ (cache.readSamples (back, scratch, (juce::int64) b * blockFrames, 0, 0), blockFrames);
        for (int i = 0; i < blockFrames; i += 997)
            ASSERT_EQ (back.getSample (1, i), -(float) i + (float) (b * blockFrames)) << b << " " << i;
    }
}
