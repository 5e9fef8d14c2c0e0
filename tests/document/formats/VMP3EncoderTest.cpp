/*
 * Tests the MP3 encoder from both ends: what it writes for good parameters, and how it reports
 * refusal or a stream that fails. The helper encode() runs a signal through a complete encoder,
 * and frameBitRates() walks the result by its frame headers, so the tests can count frames and see
 * their rates without decoding. Two small output streams stand in for targets that reject writes
 * or cannot seek back. Order matters throughout: samples are written first, then flush() completes
 * the file, and a failure has to surface in one of these return values.
 */
#include "AudioFixtures.h"
#include "DebugOutputCapture.h"
#include "KlangornTestSupport.h"

#include "document/formats/VMP3Encoder.h"
#include "document/formats/VMpegAudioFrames.h"

#include <set>

using namespace klangorn::test;

namespace
{
// Encodes a sine of the given length through the encoder, then flushes; empty on failure.
juce::MemoryBlock encode (const VAudioFileInfo& info, int frames)
{
    juce::MemoryBlock bytes;
    // The encoder takes over the stream, which fills bytes from its start instead of appending.
    auto encoder = std::make_unique<VMP3Encoder> (new juce::MemoryOutputStream (bytes, false), info);
    if (! encoder->isValid())
        return {};

    // 4410 samples are no multiple of the 1152 in a frame, so the encoder has to carry a remainder
    // from one call to the next.
    juce::AudioBuffer<float> block (info.numChannels, 4410);
    // A fixed seed gives the same noise, and so the same input, on every run.
    juce::Random random (42);
    for (int p = 0; p < frames; p += block.getNumSamples())
    {
        const int n = juce::jmin (block.getNumSamples(), frames - p);
        for (int c = 0; c < info.numChannels; ++c)
            for (int i = 0; i < n; ++i) // noise keeps the average-rate mode busy up to its mean
                block.setSample (c, i, 0.2f * sineSample (p + i, c, info.sampleRate) + 0.3f * (random.nextFloat() - 0.5f));
        if (! encoder->writeFromAudioSampleBuffer (block, 0, n))
            return {};
    }
    if (! encoder->flush())
        return {};
    // JUCE's memory stream may hold more room than it has used and trims the block when it is
    // destroyed, so the encoder goes before bytes is returned.
    encoder.reset();
    return bytes;
}

// Bit rates (kbit/s) of every MPEG-1 layer III frame in the stream.
std::vector<int> frameBitRates (const juce::MemoryBlock& bytes)
{
    // Indexed by the header's four rate bits, for example 9 for 128 kbit/s. Entries 0 (free
    // format) and 15 (invalid) give no frame length, so the walk gives up on them.
    static const int mpeg1Rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int mpeg1SampleRates[] = { 44100, 48000, 32000, 0 };
    std::vector<int> rates;
    const auto* d = static_cast<const juce::uint8*> (bytes.getData());
    size_t pos = 0;
    while (pos + 4 <= bytes.getSize())
    {
        // The mask drops the lowest bit, which tells whether a checksum follows: 0xfa and 0xfb
        // both pass. Anything else means the walk has lost the frames, and the empty result then
        // fails the callers' size checks.
        if (d[pos] != 0xff || (d[pos + 1] & 0xfe) != 0xfa) // sync, MPEG-1, layer III
            return {};
        const int rate = mpeg1Rates[d[pos + 2] >> 4];
        const int sampleRate = mpeg1SampleRates[(d[pos + 2] >> 2) & 3];
        const int padding = (d[pos + 2] >> 1) & 1;
        if (rate == 0 || sampleRate == 0)
            return {};
        rates.push_back (rate);
        // A frame holds 1152 samples, hence 144000 * rate / sampleRate bytes, rounded down: 128
        // kbit/s at 44100 Hz gives 417, or 418 with the padding byte.
        pos += (size_t) (144000 * rate / sampleRate + padding);
    }
    return rates;
}

// Rejects every write and seek, so the encoder's first output already fails.
class FailingStream : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write (const void*, size_t) override { return false; }
};

// Stores what is written but accepts a seek only to where it already stands, so encoding succeeds
// and rewriting an earlier part does not.
class ForwardOnlyStream : public juce::MemoryOutputStream
{
public:
    explicit ForwardOnlyStream (juce::MemoryBlock& block) : juce::MemoryOutputStream (block, false) {}
    bool setPosition (juce::int64 position) override { return position == getPosition(); }
};
} // namespace

TEST (VMP3Encoder, BufferGrowsToTheWorstCaseAndIsReused)
{
    // The worst case is 1.25 bytes per sample plus 7200: 1152 samples need 1440 + 7200 = 8640.
    EXPECT_EQ (VMP3Encoder::bufferSizeNeeded (1152), 8640u);
    EXPECT_EQ (VMP3Encoder::bufferSizeNeeded (0), 7200u);

    juce::MemoryBlock bytes;
    VMP3Encoder encoder (new juce::MemoryOutputStream (bytes, false), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 1, 0, 128000, 0));
    ASSERT_TRUE (encoder.isValid());
    std::vector<float> samples (1152, 0.25f);
    const float* channels[] = { samples.data() };
    // JUCE's writer interface passes float samples through int pointers; the cast changes the
    // type, not the bits.
    ASSERT_TRUE (encoder.write (reinterpret_cast<const int**> (channels), 1152));
    EXPECT_EQ (encoder.getBufferSize(), 8640u);
    // 576 samples would need just 7920 bytes, yet the buffer keeps its size: it grows but does not
    // shrink.
    ASSERT_TRUE (encoder.write (reinterpret_cast<const int**> (channels), 576));
    EXPECT_EQ (encoder.getBufferSize(), 8640u);
    ASSERT_TRUE (encoder.write (reinterpret_cast<const int**> (channels), 0));
    EXPECT_EQ (encoder.getBufferSize(), 8640u);
}

// The stream begins with LAME's information frame, rewritten after the last frame: it counts the
// audio frames and states the encoder's delay and padding around the samples written.
TEST (VMP3Encoder, StreamBeginsWithTheInformationFrameOfItsDelayAndPadding)
{
    struct Case { VAudioFileInfo info; const char* tag; };
    const Case cases[] = {
        { VAudioFileInfo::make (codecMP3, formatMP3, 44100, 1, 0, 128000, 0), "Info" },
        { VAudioFileInfo::make (codecMP3, formatMP3, 48000, 2, 0, 192000, 1), "Xing" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tag);
        // The 5 extra samples keep the length from filling whole frames, so the padding has to
        // make up a real difference.
        const int samples = c.info.sampleRate * 3 + 5;
        const auto bytes = encode (c.info, samples);
        const auto rates = frameBitRates (bytes);
        ASSERT_GT (rates.size(), 100u);
        // Mode 0 is constant rate, and there the information frame has the same rate as the audio
        // frames.
        if (c.info.bitRateMode == 0)
            for (auto rate : rates)
                ASSERT_EQ (rate, 128);

        juce::MemoryInputStream stream (bytes, false);
        const auto first = VMpegAudioFrames::findFrames (stream);
        ASSERT_EQ (first.position, 0);
        const auto information = VMpegAudioFrames::readInformationFrame (stream, first);
        ASSERT_TRUE (information.gapRead);
        const char* frame = static_cast<const char*> (bytes.getData());
        // The tag has to lie within the first frame: "Info" marks a constant rate, "Xing" a
        // varying one.
        EXPECT_NE (std::search (frame, frame + first.header.length, c.tag, c.tag + 4), frame + first.header.length);
        // The walk also counted the information frame itself, which holds no audio.
        EXPECT_EQ (information.frames, (juce::int64) rates.size() - 1);
        EXPECT_EQ (information.gap.delay, 576);
        // Delay and padding must account for every sample beyond the input. For 132305 samples in
        // 116 frames, 133632 - 576 - 132305 leaves a padding of 751.
        EXPECT_EQ (information.frames * 1152 - information.gap.delay - information.gap.padding, samples);
    }
}

TEST (VMP3Encoder, AverageRateModeVariesAroundTheMean)
{
    const int seconds = 5;
    const auto bytes = encode (VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 192000, 1), 44100 * seconds);
    const auto rates = frameBitRates (bytes);
    ASSERT_GT (rates.size(), 100u);
    // More than one distinct rate shows that the mode does not fall back to a constant one.
    EXPECT_GT (std::set<int> (rates.begin(), rates.end()).size(), 1u);

    // Five seconds at 192 kbit/s are 120000 bytes; the tolerance accepts means from 163.2 to
    // 220.8.
    const double meanKbps = (double) bytes.getSize() * 8.0 / seconds / 1000.0;
    EXPECT_NEAR (meanKbps, 192.0, 192.0 * 0.15);
}

TEST (VMP3Encoder, RefusedParametersGiveAnInvalidWriter)
{
    // Each entry breaks one thing: the sample rate, the channel count, or a bit rate that is zero,
    // too high, or too high for its sample rate (320 kbit/s at 8000 Hz).
    for (const auto& info : { VAudioFileInfo::make (codecMP3, formatMP3, 12345, 2, 0, 128000, 0), VAudioFileInfo::make (codecMP3, formatMP3, 0, 2, 0, 128000, 0), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 3, 0, 128000, 0),
                              VAudioFileInfo::make (codecMP3, formatMP3, 44100, 0, 0, 128000, 0), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 1000000, 0), VAudioFileInfo::make (codecMP3, formatMP3, 8000, 2, 0, 320000, 0),
                              VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 0, 0), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 1000000, 1) })
    {
        VMP3Encoder encoder (new juce::MemoryOutputStream(), info);
        EXPECT_FALSE (encoder.isValid()) << info.sampleRate << " Hz, " << info.numChannels << " channels, " << info.bitRate;
        std::vector<float> samples (16, 0.0f);
        // Three pointers cover the largest channel count above. A refused encoder must still
        // answer write() and flush() with false.
        const float* channels[] = { samples.data(), samples.data(), samples.data() };
        EXPECT_FALSE (encoder.write (reinterpret_cast<const int**> (channels), 16));
        EXPECT_FALSE (encoder.flush());
    }
}

// The information frame is written over LAME's placeholder at the end: a stream that cannot seek
// back holds no valid file.
TEST (VMP3Encoder, StreamThatCannotSeekBackFailsTheFlush)
{
    // Declared before the encoder, so that it outlives the stream writing into it.
    juce::MemoryBlock bytes;
    VMP3Encoder encoder (new ForwardOnlyStream (bytes), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 128000, 0));
    ASSERT_TRUE (encoder.isValid());
    juce::AudioBuffer<float> block (2, 44100);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, sineSample (i, 0, 44100)), block.setSample (1, i, sineSample (i, 1, 44100));
    // The writes have to succeed, which pins the failure on the flush.
    ASSERT_TRUE (encoder.writeFromAudioSampleBuffer (block, 0, block.getNumSamples()));
    EXPECT_FALSE (encoder.flush());
}

TEST (VMP3Encoder, FailingStreamFailsTheWrite)
{
    VMP3Encoder encoder (new FailingStream(), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 128000, 0));
    ASSERT_TRUE (encoder.isValid());
    juce::AudioBuffer<float> block (2, 44100);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, sineSample (i, 0, 44100)), block.setSample (1, i, sineSample (i, 1, 44100));
    // One second is about 38 frames, far more than the encoder can hold back, so output reaches
    // the stream within this call.
    EXPECT_FALSE (encoder.writeFromAudioSampleBuffer (block, 0, block.getNumSamples()));
}

// A save makes several encoders (its checks, then the writer): none writes to standard output, and
// one that refuses its parameters says why in the debug log.
TEST (VMP3Encoder, WritesNothingToStandardOutputAndLogsARefusal)
{
    TempFolder temp;
    const auto printed = temp["stdout.txt"];
    juce::StringArray logged;
    {
        // The inner block ends both captures before the printed text is checked below.
        DebugOutputCapture standardOutput (printed, STDOUT_FILENO);
        DebugOutputCapture debugLog (temp["stderr.txt"]);
        EXPECT_GT (encode (VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 128000, 0), 44100).getSize(), 0u);
        // 1000000 bit/s is refused, and the log states it as 1000 kbit/s.
        EXPECT_FALSE (VMP3Encoder (new juce::MemoryOutputStream(), VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 1000000, 1)).isValid());
        logged = debugLog.finish();
    }
    EXPECT_EQ (printed.loadFileAsString(), juce::String());
    EXPECT_TRUE (logged.contains ("MP3 encoder refused 44100 Hz, 2 channels, 1000 kbit/s average")) << logged.joinIntoString ("\n");
}
