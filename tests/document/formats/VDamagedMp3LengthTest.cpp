// MP3 files damaged as downloads and encoders damage them, made here from lame encodings of a
// generated sweep: each opens with the audio that ffmpeg decodes from it, as many frames and the
// same samples, and its load writes no more than that audio. Where the information frame states
// too few frames, ffmpeg drops the padding where that count ends, inside the audio; there the
// file opens as lame's decoder reads it, within a frame of its length.
#include "AudioFixtures.h"
#include "DebugOutputCapture.h"
#include "DocumentTestHelpers.h"
#include "EditTestHelpers.h"
#include "FileSizeLimit.h"

#include "document/formats/VAudioFileIO.h"

#include <algorithm>
#include <cstring>

using namespace klangorn::test;

namespace
{
bool runShellCommand (const juce::String& command) { return runTool ({ "sh", "-c", command }); }

/** Interleaved samples a command-line decoder made of a file. */
struct PeerDecode
{
    int channels = 0;
    std::vector<float> samples;

    juce::int64 frames() const { return channels > 0 ? (juce::int64) samples.size() / channels : 0; }
};

PeerDecode ffmpegDecode (const juce::File& file, const juce::File& raw, int channels)
{
    PeerDecode decoded { channels, {} };
    if (runTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-acodec", "pcm_f32le",
                   raw.getFullPathName() }))
    {
        juce::MemoryBlock bytes;
        raw.loadFileAsData (bytes);
        decoded.samples.resize (bytes.getSize() / sizeof (float));
        std::memcpy (decoded.samples.data(), bytes.getData(), decoded.samples.size() * sizeof (float));
    }
    return decoded;
}

/** lame's decoder: 16-bit samples, as floats. */
PeerDecode lameDecode (const juce::File& file, const juce::File& raw, int channels)
{
    PeerDecode decoded { channels, {} };
    if (runTool ({ "lame", "--quiet", "--decode", "-t", file.getFullPathName(), raw.getFullPathName() }))
    {
        juce::MemoryBlock bytes;
        raw.loadFileAsData (bytes);
        const auto* words = static_cast<const juce::int16*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize() / 2; ++i)
            decoded.samples.push_back ((float) (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) words[i]) / 32768.0f);
    }
    return decoded;
}

/** The frame count an information frame ("Xing" or "Info") states: its offset in the file. */
size_t statedFramesOffset (const juce::MemoryBlock& mp3)
{
    const auto* begin = static_cast<const char*> (mp3.getData());
    const auto* end = begin + juce::jmin ((size_t) 4096, mp3.getSize());
    for (const char* tag : { "Info", "Xing" })
        if (const auto* found = std::search (begin, end, tag, tag + 4); found != end)
            return (size_t) (found - begin) + 8;
    return 0;
}

enum class Mp3Damage { none, cut, statedFrames, zeroed };
enum class SampleReference { ffmpeg, lame };

struct DamagedMp3Case
{
    const char* name;
    int sampleRate;
    const char* encoder;   // IN is the sweep at the case's rate, OUT the file
    Mp3Damage damage;
    double factor;         // cut: the share of the bytes kept; statedFrames: of the frames present; zeroed: where the zeros start
    juce::int64 offset;    // statedFrames: added to the factor's share; zeroed: how many bytes
    SampleReference samplesFrom; // ffmpeg, but where it drops the padding inside the audio, where a count too small ends
    bool fewerThanStated;  // the file holds fewer frames than its information frame states
};
} // namespace

TEST (DamagedMp3, OpensWithTheAudioItsFramesHoldAndLoadsNoMore)
{
    TempFolder temp;
    constexpr int channels = 2;
    const auto source = temp["sweep.wav"];
    ASSERT_TRUE (runTool ({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "24", "-e", "signed-integer", source.getFullPathName(),
                            "synth", "5", "sine", "100-4000", "sine", "170-3850", "gain", "-n", "-0.9" }));
    const auto source22k = temp["sweep-22050.wav"];
    ASSERT_TRUE (runTool ({ "sox", source.getFullPathName(), "-r", "22050", source22k.getFullPathName() }));

    const DamagedMp3Case cases[] = {
        { "vbr-without-information-frame", 44100, "lame --quiet -t -V 2 IN OUT", Mp3Damage::none, 0, 0, SampleReference::ffmpeg, false },
        { "vbr-without-information-frame-cut", 44100, "lame --quiet -t -V 2 IN OUT", Mp3Damage::cut, 0.6, 0, SampleReference::ffmpeg, false },
        { "cbr-cut-at-half", 44100, "lame --quiet -b 128 IN OUT", Mp3Damage::cut, 0.5, 0, SampleReference::ffmpeg, true },
        { "cbr-cut-at-a-third", 44100, "lame --quiet -b 128 IN OUT", Mp3Damage::cut, 0.33, 0, SampleReference::ffmpeg, true },
        { "vbr-cut-at-a-fifth", 44100, "lame --quiet -V 2 IN OUT", Mp3Damage::cut, 0.2, 0, SampleReference::ffmpeg, true },
        { "mpeg2-cut-at-half", 22050, "lame --quiet -b 64 IN OUT", Mp3Damage::cut, 0.5, 0, SampleReference::ffmpeg, true },
        { "layer2-cut-at-half", 44100, "ffmpeg -v quiet -y -i IN -c:a mp2 -f mp2 OUT", Mp3Damage::cut, 0.5, 0, SampleReference::ffmpeg, false },
        // A hole of zeros, as a damaged download leaves: the frames after it open after the audio before it.
        { "cbr-with-a-hole", 44100, "lame --quiet -b 128 IN OUT", Mp3Damage::zeroed, 0.4, 5000, SampleReference::ffmpeg, true },
        { "states-2147483647-frames", 44100, "lame --quiet -b 128 IN OUT", Mp3Damage::statedFrames, 0, 2147483647, SampleReference::ffmpeg, true },
        { "states-a-frame-more", 44100, "lame --quiet -V 2 IN OUT", Mp3Damage::statedFrames, 1, 1, SampleReference::ffmpeg, true },
        { "states-half-its-frames", 44100, "lame --quiet -b 128 IN OUT", Mp3Damage::statedFrames, 0.5, 0, SampleReference::lame, false },
        { "states-a-frame-fewer", 44100, "lame --quiet -V 2 IN OUT", Mp3Damage::statedFrames, 1, -1, SampleReference::lame, false },
    };

    // Each case on its own: an assertion ends only its case.
    const auto check = [&] (const DamagedMp3Case& c)
    {
        const auto file = temp[juce::String (c.name) + ".mp3"];
        const auto encoded = temp["encoded.mp3"];
        const auto input = c.sampleRate == 44100 ? source : source22k;
        ASSERT_TRUE (runShellCommand (juce::String (c.encoder).replace ("IN", "'" + input.getFullPathName() + "'")
                                                              .replace ("OUT", "'" + encoded.getFullPathName() + "'")));
        juce::MemoryBlock mp3;
        ASSERT_TRUE (encoded.loadFileAsData (mp3));
        if (c.damage == Mp3Damage::cut)
            mp3.setSize ((size_t) ((double) mp3.getSize() * c.factor));
        if (c.damage == Mp3Damage::zeroed)
            std::memset (static_cast<char*> (mp3.getData()) + (size_t) ((double) mp3.getSize() * c.factor), 0, (size_t) c.offset);
        if (c.damage == Mp3Damage::statedFrames)
        {
            const auto at = statedFramesOffset (mp3);
            ASSERT_GT (at, 0u);
            auto* count = static_cast<juce::uint8*> (mp3.getData()) + at;
            const auto stated = (juce::uint32) ((double) juce::ByteOrder::bigEndianInt (count) * c.factor + (double) c.offset);
            for (int i = 0; i < 4; ++i)
                count[i] = (juce::uint8) (stated >> (24 - 8 * i));
        }
        ASSERT_TRUE (file.replaceWithData (mp3.getData(), mp3.getSize()));

        const auto ffmpeg = ffmpegDecode (file, temp["ffmpeg.f32"], channels);
        ASSERT_GT (ffmpeg.frames(), 0);
        const auto lame = c.samplesFrom == SampleReference::lame ? lameDecode (file, temp["lame.s16"], channels) : PeerDecode {};
        const int samplesPerFrame = c.sampleRate == 44100 ? 1152 : 576;

        // The reader's length, before any load: a stated count must not make it.
        VAudioFileInfo info;
        VAudioFileTags tags;
        DebugOutputCapture log (temp["log.txt"]);
        auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        const auto logged = log.finish();
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.format, formatMP3);
        if (c.damage == Mp3Damage::zeroed)
        {
            // Every frame whose header is there: ffmpeg drops the two around the hole, lame one.
            ASSERT_GE (info.lengthInSamples, ffmpeg.frames());
            ASSERT_LE (info.lengthInSamples, ffmpeg.frames() + 2 * samplesPerFrame);
        }
        else if (c.samplesFrom == SampleReference::ffmpeg)
        {
            ASSERT_EQ (info.lengthInSamples, ffmpeg.frames());
        }
        else
        {
            // Both decoders trim the padding where the count ends, ffmpeg inside the audio.
            ASSERT_GT (lame.frames(), 0);
            ASSERT_LT (std::abs (info.lengthInSamples - lame.frames()), samplesPerFrame);
            ASSERT_LT (std::abs (info.lengthInSamples - ffmpeg.frames()), samplesPerFrame);
        }
        EXPECT_EQ (logged.joinIntoString ("\n").contains (file.getFileName() + " holds fewer frames than its header says"), c.fewerThanStated)
            << logged.joinIntoString ("\n");
        reader.reset();

        // The load writes that audio, and no file beyond 16 MiB (the sweep's cache is 1.7 MB), with no message.
        MessageRecorder boxes;
        FileSizeLimit limit (16 << 20);
        ASSERT_TRUE (limit.isActive());
        VAudioFile document (file.getFullPathName());
        document.load();
        ASSERT_TRUE (waitForActions (document));
        ASSERT_EQ (document.getStatus(), statusReady);
        EXPECT_EQ (boxes.count(), 0);
        ASSERT_EQ (document.getLength(), info.lengthInSamples);

        const auto& reference = c.samplesFrom == SampleReference::ffmpeg ? ffmpeg : lame;
        const auto audio = readAll (document);
        const auto shared = juce::jmin ((juce::int64) audio.getNumSamples(), reference.frames());
        // The decoders agree within 1e-4 (lame's within its 16 bits) but for the short blocks where
        // the sweep stops; a shift by a single sample differs by 0.3 and more.
        const auto differing = [&] (juce::int64 ours, juce::int64 theirs, juce::int64 count) {
            int found = 0;
            for (int ch = 0; ch < channels; ++ch)
                for (juce::int64 i = 0; i < count; ++i)
                    found += std::abs (audio.getSample (ch, (int) (ours + i)) - reference.samples[(size_t) ((theirs + i) * channels + ch)]) > 0.01f ? 1 : 0;
            return found;
        };
        if (c.damage != Mp3Damage::zeroed)
        {
            EXPECT_EQ (differing (0, 0, shared), 0);
            return;
        }
        // Around a hole only the audio before it, and after it aligned at the end (the hole's
        // bytes held a tenth of the audio; the first frames after it lack the data they take from
        // the frames before).
        const auto before = (juce::int64) ((double) shared * c.factor) - 4 * samplesPerFrame;
        const auto after = (juce::int64) ((double) shared * (0.9 - c.factor));
        EXPECT_EQ (differing (0, 0, before), 0);
        EXPECT_EQ (differing (audio.getNumSamples() - after, reference.frames() - after, after), 0);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        check (c);
    }
}

// A read anywhere, by a reader that read elsewhere before or by a fresh one, gives the samples
// that reading the whole file from its start gives, also for a stream whose frames take data from
// the frames before them (lame's bit reservoir) and for MPEG-2's frames of 576 samples.
TEST (DamagedMp3, ReadsAnywhereAsFromTheStart)
{
    TempFolder temp;
    for (const auto* options : { "-V 2", "-b 32", "-b 64 --resample 22.05" })
    {
        SCOPED_TRACE (options);
        const auto file = temp["read.mp3"];
        ASSERT_TRUE (runShellCommand ("sox -r 44100 -c 2 -n -b 16 -t wav - synth 20 pinknoise gain -6 | lame --quiet "
                            + juce::String (options) + " - '" + file.getFullPathName() + "'"));
        VAudioFileInfo info;
        VAudioFileTags tags;
        auto whole = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        ASSERT_NE (whole, nullptr);
        const auto length = (int) whole->lengthInSamples;
        juce::AudioBuffer<float> expected (2, length);
        ASSERT_TRUE (whole->read (&expected, 0, length, 0, true, true));

        auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        for (int from : { length / 2 + 77, length / 3, 10, length - 5000, length / 2 + 2000, 0 })
        {
            juce::AudioBuffer<float> part (2, 4000);
            ASSERT_TRUE (reader->read (&part, 0, 4000, from, true, true));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4000; ++i)
                    ASSERT_EQ (part.getSample (ch, i), expected.getSample (ch, from + i)) << "from " << from << " at " << i;

            auto fresh = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
            ASSERT_NE (fresh, nullptr);
            ASSERT_TRUE (fresh->read (&part, 0, 4000, from, true, true));
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4000; ++i)
                    ASSERT_EQ (part.getSample (ch, i), expected.getSample (ch, from + i)) << "fresh, from " << from << " at " << i;
        }
    }
}
