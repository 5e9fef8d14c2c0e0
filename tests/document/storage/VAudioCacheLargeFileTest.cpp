// Cache files past 4 GiB: positions and offsets are 64-bit in both builds (the 32-bit build too).
// The file is made sparse up to just below the mark, so the test needs no real disk space.
#include "KlangornTestSupport.h"

#include "document/storage/VAudioCache.h"

#include <unistd.h>

namespace
{
constexpr int channels = 2;
constexpr juce::int64 bytesPerFrame = channels * VAudioCache::bytesPerSample;
// The first written frame starts 64 bytes below 4 GiB, so the block crosses the mark.
constexpr juce::int64 firstFrame = (((juce::int64) 1 << 32) - 64) / bytesPerFrame;
constexpr int blockFrames = 1000;

float expectedSample (int channel, int frame) { return (float) (frame + 1) * (channel == 0 ? 1.0e-4f : -1.0e-4f); }
} // namespace

TEST (VAudioCacheLargeFile, WritesAndReadsFramesPastFourGiB)
{
    klangorn::test::TempFolder temp;
    const auto sampleFile = temp["large.pcm"];
    ASSERT_TRUE (sampleFile.create().wasOk());
    ASSERT_EQ (::truncate (sampleFile.getFullPathName().toRawUTF8(), (off_t) (firstFrame * bytesPerFrame)), 0)
        << "sparse files are needed for this test";

    VAudioCache cache;
    cache.setFormat (44100, channels);
    cache.setSampleFile (sampleFile);

    juce::AudioBuffer<float> block (channels, blockFrames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockFrames; ++i)
            block.setSample (c, i, expectedSample (c, i));
    ASSERT_TRUE (cache.openForWriting());
    cache.writeSamples (block);
    cache.close();
    EXPECT_EQ (sampleFile.getSize(), (firstFrame + blockFrames) * bytesPerFrame);

    juce::MemoryBlock scratch;
    struct Read
    {
        juce::int64 start;
        int frames;
    };
    // Across the start of the block, wholly past 4 GiB, and across the end of the file.
    for (const Read read : { Read { firstFrame - 10, 30 }, Read { firstFrame + 500, 400 },
                             Read { firstFrame + blockFrames - 5, 20 } })
    {
        SCOPED_TRACE (read.start);
        juce::AudioBuffer<float> out (channels, read.frames);
        out.clear();
        out.setSample (0, 0, 99.0f);
        cache.readSamples (out, scratch, read.start, 0, read.frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < read.frames; ++i)
            {
                const auto frame = read.start + i - firstFrame;
                const float expected = frame >= 0 && frame < blockFrames ? expectedSample (c, (int) frame) : 0.0f;
                ASSERT_EQ (out.getSample (c, i), expected) << "channel " << c << " frame " << read.start + i;
            }
    }
    cache.close();
}
