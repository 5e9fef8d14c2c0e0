/*
 * Checks that a FLAC writer which encodes a signal in separate stretches gives the same frames as
 * one encoder run over the whole signal. For each case a reproducible signal is built, written
 * once through VFlacWriter and once through JUCE's writer, and the two files are compared from
 * their first frame on, along with STREAMINFO. The file is then tested by the flac tool and read
 * back, so that two equal but wrong streams would still show.
 */
#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/formats/VAudioFileIO.h"
#include "document/formats/VFlacWriter.h"

using namespace klangorn::test;

namespace
{
// Integer samples at the depth, as full-scale words for the writers. The channels drift in and out
// of step every few thousand samples, so that the mid-side choice changes from frame to frame:
// a stretch that started where a single encoder carries its last choice over would show.
juce::AudioBuffer<int> words (int channels, int frames, int bits)
{
    // A length of 0 still allocates one frame, so the buffer is not empty; encode() gets the real
    // length separately.
    juce::AudioBuffer<int> result (channels, juce::jmax (1, frames));
    // The seed depends on the arguments alone, so a failing case fails again with the same signal.
    juce::Random random (frames + 7 * channels + bits);
    const int top = (1 << (bits - 1)) - 1;
    for (int i = 0; i < frames; ++i)
    {
        // Frames 0 to 2899 share one signal, 2900 to 5799 have one per channel, 5800 to 11599
        // share again.
        const bool together = (i / 2900) % 3 != 1;
        const double shared = std::sin (i * 0.013) * 0.4 + (random.nextDouble() - 0.5) * 0.2;
        for (int c = 0; c < channels; ++c)
        {
            const double own = together ? shared : std::sin (i * (0.007 + 0.003 * c)) * 0.4 + (random.nextDouble() - 0.5) * 0.3;
            // The peak is at most 0.55 of full scale, so nothing clips. Multiplying moves the
            // sample to the top bits of the word, for negative values too: at 16 bits, 1000
            // becomes 65536000.
            result.setSample (c, i, (int) std::lround (own * top) * (1 << (32 - bits)));
        }
    }
    return result;
}

// Takes over the writer and returns the finished file's bytes, or an empty block as soon as a
// write fails.
juce::MemoryBlock encode (std::unique_ptr<juce::AudioFormatWriter> writer, const juce::AudioBuffer<int>& audio, int frames,
                          const juce::File& file)
{
    for (int p = 0; p < frames; p += 3000) // the save's blocks are not frame-aligned either
    {
        const int count = juce::jmin (3000, frames - p);
        std::vector<const int*> pointers;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            pointers.push_back (audio.getReadPointer (c, p));
        if (! writer->write (pointers.data(), count))
            return {};
    }
    // The writer has to go before the file is read: its destruction completes the stream and
    // closes the file.
    writer.reset();
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (VFlacWriter, StretchesJoinIntoTheStreamOfASingleEncoder)
{
    // The reference is JUCE's writer: one libFLAC encoder with the same settings over the whole
    // signal. Everything after its metadata must be ours byte for byte, STREAMINFO too.
    TempFolder temp;
    constexpr int frame = VFlacWriter::frameLength;
    struct Case
    {
        const char* name;
        int channels, bits;
        double rate;
        int framesPerStretch; // 0: the writer's own choice
        int length;
        int expectedStretchFrames;
    };
    // The last column is the stretch length after adjustment. In stereo a request is raised to
    // whole mid-side periods: 3 frames become 4 at 44.1 kHz, 2 become 9 at 96 kHz. Mono and six
    // channels keep what was asked.
    const Case cases[] = {
        { "nothing", 2, 16, 44100, 4, 0, 4 },
        { "shorter than one frame", 2, 16, 44100, 4, 1000, 4 },
        { "exactly one stretch", 2, 16, 44100, 4, 4 * frame, 4 },
        { "stretches and a tail", 2, 16, 44100, 4, 3 * 4 * frame + 1234, 4 },
        { "a stretch of whole mid-side periods at 44.1 kHz", 2, 16, 44100, 3, 5 * 4 * frame + 5, 4 },
        { "a stretch of whole mid-side periods at 96 kHz", 2, 24, 96000, 2, 3 * 9 * frame + 300, 9 },
        { "mono, no mid-side", 1, 24, 48000, 3, 7 * 3 * frame + 1, 3 },
        { "six channels", 6, 24, 48000, 2, 5 * 2 * frame + 4095, 2 },
        { "six channels, 16 bits", 6, 16, 44100, 1, 3 * frame, 1 },
        { "the writer's own stretch", 2, 16, 44100, 0, 2 * 64 * frame + 10000, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = words (c.channels, c.length, c.bits);
        const auto ours = temp["ours.flac"], juces = temp["juce.flac"];
        ours.deleteFile();
        juces.deleteFile();

        auto oursStream = std::make_unique<juce::FileOutputStream> (ours);
        auto writer = std::make_unique<VFlacWriter> (oursStream.get(), c.rate, (unsigned int) c.channels, (unsigned int) c.bits,
                                                     c.framesPerStretch);
        ASSERT_TRUE (writer->isOpen());
        // From here the writer owns the stream; releasing it earlier would leak it if the open
        // failed.
        oursStream.release();
        EXPECT_EQ (writer->getFramesPerStretch(), c.expectedStretchFrames);
        const auto ourBytes = encode (std::move (writer), audio, c.length, ours);

        auto juceStream = std::make_unique<juce::FileOutputStream> (juces);
        std::unique_ptr<juce::AudioFormatWriter> reference (
            juce::FlacAudioFormat().createWriterFor (juceStream.get(), c.rate, (unsigned int) c.channels, c.bits, {}, 0));
        ASSERT_NE (reference, nullptr);
        juceStream.release();
        const auto juceBytes = encode (std::move (reference), audio, c.length, juces);

        const auto ourStart = findFlacFirstFrame (ourBytes), juceStart = findFlacFirstFrame (juceBytes);
        // The sizes are unsigned, so a start beyond the end would wrap in the subtractions below.
        ASSERT_LE (juceStart, juceBytes.getSize());
        // Our metadata is longer by one padding block: its 4-byte header and its content.
        ASSERT_EQ (ourStart, juceStart + 4 + VFlacWriter::paddingBytes);
        ASSERT_EQ (ourBytes.getSize() - ourStart, juceBytes.getSize() - juceStart);
        const auto* o = static_cast<const juce::uint8*> (ourBytes.getData());
        const auto* j = static_cast<const juce::uint8*> (juceBytes.getData());
        // The equal sizes asserted above keep this from running past the end of the reference.
        const auto firstDifference = std::mismatch (o + ourStart, o + ourBytes.getSize(), j + juceStart).first - (o + ourStart);
        EXPECT_EQ ((size_t) firstDifference, ourBytes.getSize() - ourStart) << "frames differ from byte " << firstDifference;
        // STREAMINFO's 34 bytes follow the 4-byte stream marker and the 4-byte block header.
        EXPECT_EQ (std::memcmp (o + 8, j + 8, 34), 0) << "STREAMINFO";

        // flac decodes every frame and checks the signal against STREAMINFO's MD5; the decoded
        // samples are the source's.
        EXPECT_TRUE (runTool ({ "flac", "-t", "-s", ours.getFullPathName() }));
        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFileIO::createReader (ours.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (info.lengthInSamples, c.length);
        juce::AudioBuffer<float> back (c.channels, juce::jmax (1, c.length));
        ASSERT_TRUE (reader->read (&back, 0, c.length, 0, true, true));
        // A float holds 24-bit integers exactly, so the comparison can be exact: 1000 at 16 bits
        // reads as 1000 / 32768, and scaling gives 1000 again.
        const float scale = (float) (1 << (c.bits - 1));
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ ((int) (back.getSample (ch, i) * scale), audio.getSample (ch, i) >> (32 - c.bits)) << ch << " " << i;
    }
}
