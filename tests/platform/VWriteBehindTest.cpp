/*
 * Writes files in pieces, tells VWriteBehind the position after each, and measures with the page
 * cache probe which parts stay in memory. The first test does this for runs of several lengths and
 * needs a file system whose cached pages can be dropped, so it skips itself elsewhere. The second
 * touches no disk: it feeds made-up meminfo text and settings to the dirtyHeadroom calculation.
 */
#include "KlangornTestSupport.h"
#include "PageCacheProbe.h"

#include "platform/VWriteBehind.h"

namespace
{
constexpr juce::int64 mib = 1 << 20;
constexpr VWriteBehind::Limits smallLimits { 8 * mib, mib, 4 * mib };
// Each run size below is a whole number of MiB and thus of pieces; append would round another size
// up to the next piece.
constexpr int pieceBytes = 256 * 1024;

/** Appends bytes to the stream in pieces, telling the write-behind (if any) after each, as the
    cache does. */
void append (juce::FileOutputStream& out, VWriteBehind* behind, juce::int64 bytes)
{
    const std::vector<char> piece ((size_t) pieceBytes, 'x');
    for (juce::int64 done = 0; done < bytes; done += pieceBytes)
    {
        ASSERT_TRUE (out.write (piece.data(), piece.size()));
        if (behind != nullptr)
            behind->written (out.getPosition());
    }
}
} // namespace

TEST (VWriteBehind, LongRunsLeaveOnlyTheirRecentPagesCachedAndShortRunsAlone)
{
    klangorn::test::TempFolder temp;
    if (! klangorn::test::canDropCachedPages (temp.getFile()))
        GTEST_SKIP() << "the temporary folder keeps every page in memory (tmpfs)";

    struct Case
    {
        const char* name;
        juce::int64 existingBytes, runBytes;
        bool dropsPages;
    };
    // Bytes the file held before the run (written just before it, so still cached) stay alone.
    const Case cases[] = {
        { "short run", 0, 6 * mib, false },
        { "long run", 0, 32 * mib, true },
        { "long run after earlier bytes", 3 * mib, 32 * mib, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp[juce::String (c.name).replace (" ", "-")];
        // Without a stream buffer the bytes are with the kernel by the time the position is
        // reported.
        juce::FileOutputStream out (file, 0);
        ASSERT_TRUE (out.openedOk());
        append (out, nullptr, c.existingBytes);

        VWriteBehind behind (smallLimits);
        // Called once the earlier bytes are in the file, so that they count as there before the
        // run and stay cached.
        ASSERT_TRUE (behind.follow (file));
        append (out, &behind, c.runBytes);
        const auto end = c.existingBytes + c.runBytes;

        if (! c.dropsPages)
        {
            EXPECT_EQ (behind.getDroppedEnd(), c.existingBytes);
            EXPECT_EQ (klangorn::test::residentShare (file, 0, end), 1.0);
            continue;
        }
        // Everything but the last lag (and the chunk being filled) has left the page cache.
        EXPECT_GE (behind.getDroppedEnd(), end - smallLimits.lagBytes - 2 * smallLimits.chunkBytes);
        EXPECT_EQ (klangorn::test::residentShare (file, c.existingBytes, behind.getDroppedEnd()), 0.0);
        EXPECT_EQ (klangorn::test::residentShare (file, behind.getDroppedEnd(), end), 1.0);
        if (c.existingBytes > 0)
            EXPECT_EQ (klangorn::test::residentShare (file, 0, c.existingBytes / mib * mib), 1.0);
    }
}

TEST (VWriteBehind, DirtyHeadroomIsWhatIsLeftBeforeTheKernelHoldsWritersBack)
{
    // WritebackTmp starts like Writeback and must not be added to it. MemAvailable stays fixed, so
    // a result based on it would not come to 0 in the "already past" case.
    const auto meminfo = [] (int freeKiB, int activeFileKiB, int inactiveFileKiB, int dirtyKiB, int writebackKiB)
    {
        return juce::String ("MemTotal:       24000000 kB\nMemFree:        ") + juce::String (freeKiB)
             + " kB\nMemAvailable:   20000000 kB\nActive(file):    " + juce::String (activeFileKiB)
             + " kB\nInactive(file):  " + juce::String (inactiveFileKiB) + " kB\nDirty:           "
             + juce::String (dirtyKiB) + " kB\nWriteback:       " + juce::String (writebackKiB)
             + " kB\nWritebackTmp:          7 kB\n";
    };
    const auto typical = meminfo (16000000, 2000000, 2000000, 100000, 20000);
    // Bytes: half way between 64 and 128 MiB is 96, less 1000 + 24 KiB, which leaves 95 MiB. Limit
    // below the threshold: 10 % of 20,000,000 KiB counts as if the limit were no lower, so
    // 2,000,000. Already past: 10 % and 20 % of 1,000,000 KiB have their middle at 150,000, and
    // 200,000 dirty would go below zero, so the result stops at 0.
    const struct
    {
        const char* name;
        juce::String text;
        VWriteBehind::DirtySettings settings;
        juce::int64 expected;
    } cases[] = {
        // 10 % and 20 % of (free + file pages): half way is 3,000,000 KiB, less what is dirty or
        // being written.
        { "ratios", typical, { 0, 10, 0, 20 }, (3000000LL - 120000) * 1024 },
        { "bytes win over ratios", meminfo (16000000, 2000000, 2000000, 1000, 24), { 64 * mib, 10, 128 * mib, 20 },
          96 * mib - 1024 * 1024 },
        { "a limit below the background threshold", typical, { 0, 10, 0, 5 }, (2000000LL - 120000) * 1024 },
        { "already past", meminfo (1000000, 0, 0, 200000, 0), { 0, 10, 0, 20 }, 0 },
        { "no meminfo", juce::String(), { 0, 10, 0, 20 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VWriteBehind::dirtyHeadroom (c.text, c.settings), c.expected) << c.name;
}
