/*
 * Checks how the sound file reader opens and decodes raw PCM, WAV files and things it has to
 * refuse. Raw data has no header, so the tests pass its rate, channels, width and offset in a
 * record; for other files they pass an empty one. Sample values are computed from frame and
 * channel, which lets a test tell exactly which frame it got, at any start position. A reader that
 * could not open reports it through its opened member, so that is checked before any read.
 */
#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/formats/VSoundFileReader.h"

using namespace klangorn::test;

namespace
{
// Frame i, channel c of the raw fixtures holds (i * channels + c) % 100 - 50 scaled to the
// sample type, so every value is exact in every width.
float rawValue (int frame, int channel, int channels) { return (float) ((frame * channels + channel) % 100 - 50) / 128.0f; }

juce::MemoryBlock makeRaw (int channels, int bits, int frames, int offset)
{
    juce::MemoryOutputStream out;
    // Random bytes stand for the header, so that reading from a wrong offset gives wrong samples.
    out.write (randomBytes ((size_t) offset, 7).getData(), (size_t) offset); // a header to skip
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // Values are k / 128 with k from -50 to 49: k itself at 8 bits, k * 256 at 16 and k *
            // 65536 at 24, with no rounding.
            const float v = rawValue (i, c, channels);
            switch (bits)
            {
                case 8:  out.writeByte ((char) (int) (v * 128.0f)); break;
                case 16: out.writeShort ((short) (int) (v * 32768.0f)); break;
                // Low byte first, then the upper two as a little-endian short. The arithmetic
                // shift keeps the sign: -50 gives -3276800, stored as a zero byte and -12800.
                case 24: { const int s = (int) (v * 8388608.0f); out.writeByte ((char) (s & 0xff)); out.writeShort ((short) (s >> 8)); break; }
                case 32: out.writeFloat (v); break;
                default: break;
            }
        }
    return out.getMemoryBlock();
}
} // namespace

TEST (VSoundFileReader, RawDataOfEveryWidthSkipsTheOffsetAndDecodesExactly)
{
    TempFolder temp;
    struct Case { int bits, channels, offset; };
    // Offset 7 is no multiple of the 6-byte frame, so data need not start on a frame boundary.
    for (const auto& c : { Case { 8, 1, 0 }, Case { 16, 2, 44 }, Case { 24, 2, 7 }, Case { 32, 3, 100 } })
    {
        SCOPED_TRACE ("bits " + std::to_string (c.bits) + " offset " + std::to_string (c.offset));
        const int frames = 1000;
        const auto file = temp["data.pcm"];
        // A few trailing bytes that make no whole frame must not count.
        auto bytes = makeRaw (c.channels, c.bits, frames, c.offset);
        // At most one byte less than a frame: none for 8-bit mono, two for the others.
        bytes.append ("\x01\x02", (size_t) juce::jmin (2, c.channels * c.bits / 8 - 1));
        ASSERT_TRUE (writeBytes (file, bytes));

        VSoundFileReader reader (file.getFullPathName(), rawImportRecord (48000, c.channels, c.bits, c.offset));
        ASSERT_TRUE (reader.opened);
        // The division drops the extra bytes: for 16-bit stereo, (4046 - 44) / 4 is 1000.
        EXPECT_EQ (reader.lengthInSamples, (file.getSize() - c.offset) / (c.channels * c.bits / 8));
        EXPECT_EQ (reader.lengthInSamples, frames);
        EXPECT_EQ (reader.numChannels, (unsigned int) c.channels);
        EXPECT_EQ (reader.bitsPerSample, (unsigned int) c.bits);
        EXPECT_EQ (reader.sampleRate, 48000.0);

        juce::AudioBuffer<float> buffer (c.channels, frames);
        ASSERT_TRUE (reader.read (&buffer, 0, frames, 0, true, true));
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), rawValue (i, ch, c.channels)) << "channel " << ch << " frame " << i;

        const auto info = reader.getAudioFileInfo();
        EXPECT_EQ (info.codec, codecPCM);
        EXPECT_EQ (info.format, formatRawPCM);
        EXPECT_EQ (info.bitsPerSample, c.bits);
        // The reported offset is 0 even when the reader was opened with another one.
        EXPECT_EQ (info.rawDataOffset, 0);
    }
}

TEST (VSoundFileReader, RefusesBadRawParameters)
{
    TempFolder temp;
    const auto file = temp["data.pcm"];
    ASSERT_TRUE (writeBytes (file, makeRaw (2, 16, 100, 0))); // 400 bytes

    struct Case { const char* name; VAudioFileInfo info; };
    // Each record has one bad value and is otherwise valid for this file. Offset 400 equals the
    // file's size and leaves no frame to read.
    for (const auto& c : { Case { "offset at size", rawImportRecord (44100, 2, 16, 400) },
                           Case { "offset after size", rawImportRecord (44100, 2, 16, 401) },
                           Case { "negative offset", rawImportRecord (44100, 2, 16, -4) },
                           Case { "no channels", rawImportRecord (44100, 0, 16, 0) },
                           Case { "65535 channels", rawImportRecord (44100, 65535, 16, 0) },
                           Case { "rate 0", rawImportRecord (0, 2, 16, 0) },
                           Case { "rate too high", rawImportRecord (768001, 2, 16, 0) },
                           Case { "12 bits", rawImportRecord (44100, 2, 12, 0) } })
    {
        VSoundFileReader reader (file.getFullPathName(), c.info);
        EXPECT_FALSE (reader.opened) << c.name;
    }

    // These parameters are good, so the refusal comes from the missing file.
    VSoundFileReader missing (temp["none.pcm"].getFullPathName(), rawImportRecord (44100, 2, 16, 0));
    EXPECT_FALSE (missing.opened);
}

TEST (VSoundFileReader, ReadsFromAStartFrameAndOnlyTheAskedChannels)
{
    TempFolder temp;
    const auto file = temp["data.pcm"];
    ASSERT_TRUE (writeBytes (file, makeRaw (3, 32, 2000, 12)));
    VSoundFileReader reader (file.getFullPathName(), rawImportRecord (44100, 3, 32, 12));
    ASSERT_TRUE (reader.opened);

    // 9.0 lies outside the fixture's range, so a slot that still holds it was not written.
    std::vector<float> left (500, 9.0f), right (500, 9.0f);
    int* dest[] = { reinterpret_cast<int*> (left.data()), reinterpret_cast<int*> (right.data()) };
    // Fills slots 10 to 499, exactly up to the vectors' end, from file frames 1000 to 1489. The
    // file's third channel is left out.
    ASSERT_TRUE (reader.readSamples (dest, 2, 10, 1000, 490));
    EXPECT_EQ (left[9], 9.0f);
    for (int i = 0; i < 490; ++i)
    {
        ASSERT_EQ (left[(size_t) (10 + i)], rawValue (1000 + i, 0, 3));
        ASSERT_EQ (right[(size_t) (10 + i)], rawValue (1000 + i, 1, 3));
    }

    // Past the end: nothing is written.
    std::fill (left.begin(), left.end(), 9.0f);
    // Frame 2000 is one past the last, so the read fails as a whole.
    EXPECT_FALSE (reader.readSamples (dest, 1, 0, 2000, 10));
    EXPECT_EQ (left[0], 9.0f);

    // The last frames: only what the file holds is delivered.
    EXPECT_TRUE (reader.readSamples (dest, 1, 0, 1995, 10));
    EXPECT_EQ (left[4], rawValue (1999, 0, 3));
    EXPECT_EQ (left[5], 9.0f);
}

TEST (VSoundFileReader, WavFileReportsWavAndPcm)
{
    TempFolder temp;
    const auto file = temp["tone.wav"];
    ASSERT_TRUE (writeSineWav (file, 22050, 2, 24, 3000));

    VSoundFileReader reader (file.getFullPathName(), {});
    ASSERT_TRUE (reader.opened);
    const auto info = reader.getAudioFileInfo();
    EXPECT_EQ (info.codec, codecPCM);
    EXPECT_EQ (info.format, formatWAV);
    EXPECT_EQ (info.sampleRate, 22050);
    EXPECT_EQ (info.numChannels, 2);
    EXPECT_EQ (info.bitsPerSample, 24);
    EXPECT_EQ (info.lengthInSamples, 3000);

    juce::AudioBuffer<float> buffer (2, 3000);
    ASSERT_TRUE (reader.read (&buffer, 0, 3000, 0, true, true));
    // One 24-bit step is about 1.2e-7, so the tolerance allows for rounding in the file but not
    // for a wrong frame or channel.
    EXPECT_NEAR (buffer.getSample (1, 1234), sineSample (1234, 1, 22050), 1.0e-6);
}

TEST (VSoundFileReader, UndecodableFilesDoNotOpen)
{
    TempFolder temp;
    ASSERT_TRUE (writeBytes (temp["noise.wav"], randomBytes (5000, 3)));
    ASSERT_TRUE (writeBytes (temp["empty.wav"], {}));
    for (auto name : { "noise.wav", "empty.wav" })
    {
        VSoundFileReader reader (temp[name].getFullPathName(), {});
        EXPECT_FALSE (reader.opened) << name;
    }
    // A path that exists but names a folder must be refused as well.
    VSoundFileReader folder (temp.getFile().getFullPathName(), {});
    EXPECT_FALSE (folder.opened);
}
