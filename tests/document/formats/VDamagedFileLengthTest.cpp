// Damaged copies of ordinary files (cut short, a stated length too large or too small, a last
// page's granule of terabytes), opened as a user opens them: each must open ready, without a box,
// with the frames and samples an external decoder makes of the same bytes, and its load must
// write no more than that audio. More codecs add rows (a source and its damages) to the table.
#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"
#include "FileSizeLimit.h"

#include "platform/VMessageBox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace klangorn::test;

// A named namespace: the unity build compiles this file in a batch with others that have helpers
// of the same names.
namespace damaged_file_length
{
namespace
{
juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

bool shell (const juce::String& command) { return runTool ({ "sh", "-c", command }); }

constexpr int sampleRate = 44100, channels = 2;
constexpr double seconds = 5.0;

/** Interleaved frames as an external decoder makes them of a file. */
struct Decoded
{
    juce::int64 frames = 0;
    std::vector<float> samples;
};

std::vector<char> rawBytes (const juce::File& file)
{
    juce::MemoryBlock raw;
    file.loadFileAsData (raw);
    const auto* bytes = static_cast<const char*> (raw.getData());
    return { bytes, bytes + raw.getSize() };
}

/** ffmpeg's decode, as 32-bit floats. */
Decoded decodeWithFfmpeg (const juce::File& file, const juce::File& scratch)
{
    Decoded decoded;
    if (! runTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-acodec", "pcm_f32le",
                     scratch.getFullPathName() }))
        return decoded;
    const auto raw = rawBytes (scratch);
    decoded.samples.resize (raw.size() / sizeof (float));
    std::memcpy (decoded.samples.data(), raw.data(), decoded.samples.size() * sizeof (float));
    decoded.frames = (juce::int64) decoded.samples.size() / channels;
    return decoded;
}

/** The flac tool's decode of a 32-bit stream (which this ffmpeg does not read), through stream
    errors, scaled to floats as a 32-bit sample is. */
Decoded decodeWithFlac (const juce::File& file, const juce::File& scratch)
{
    Decoded decoded;
    shell ("flac -d -F -s -f --force-raw-format --endian=little --sign=signed -o " + quoted (scratch) + " " + quoted (file)
           + " 2>/dev/null");
    const auto raw = rawBytes (scratch);
    std::vector<juce::int32> words (raw.size() / sizeof (juce::int32));
    std::memcpy (words.data(), raw.data(), words.size() * sizeof (juce::int32));
    for (auto word : words)
        decoded.samples.push_back ((float) word * std::ldexp (1.0f, -31));
    decoded.frames = (juce::int64) decoded.samples.size() / channels;
    return decoded;
}

// Damages, each on a copy of an intact file's bytes.
using Bytes = std::vector<juce::uint8>;

Bytes cutTo (Bytes bytes, double fraction)
{
    bytes.resize ((size_t) ((double) bytes.size() * fraction));
    return bytes;
}

/** STREAMINFO's 36-bit sample count, which begins in the low nibble of its 14th byte. */
Bytes withFlacSampleCount (Bytes bytes, juce::uint64 count)
{
    const size_t at = 4 + 4 + 13; // "fLaC", the block header, then 13 bytes into STREAMINFO
    bytes[at] = (juce::uint8) ((bytes[at] & 0xf0) | ((count >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        bytes[at + 1 + (size_t) i] = (juce::uint8) (count >> (24 - 8 * i));
    return bytes;
}

juce::uint32 oggChecksum (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

/** The last page's granule position replaced, its checksum made again so the page stays valid. */
Bytes withLastOggGranule (Bytes bytes, juce::uint64 granule)
{
    size_t page = bytes.size() - 4;
    while (page > 0 && std::memcmp (bytes.data() + page, "OggS", 4) != 0)
        --page;
    const size_t segments = bytes[page + 26];
    size_t size = 27 + segments;
    for (size_t s = 0; s < segments; ++s)
        size += bytes[page + 27 + s];
    for (int i = 0; i < 8; ++i)
        bytes[page + 6 + (size_t) i] = (juce::uint8) (granule >> (8 * i));
    std::memset (bytes.data() + page + 22, 0, 4);
    const auto crc = oggChecksum (bytes.data() + page, size);
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + (size_t) i] = (juce::uint8) (crc >> (8 * i));
    return bytes;
}

/** The play duration (in 100 ns) of an ASF file's properties object replaced. */
Bytes withAsfPlayDuration (Bytes bytes, juce::uint64 duration)
{
    const juce::uint8 filePropertiesId[] = { 0xa1, 0xdc, 0xab, 0x8c, 0x47, 0xa9, 0xcf, 0x11,
                                             0x8e, 0xe4, 0x00, 0xc0, 0x0c, 0x20, 0x53, 0x65 };
    const auto found = std::search (bytes.begin(), bytes.end(), std::begin (filePropertiesId), std::end (filePropertiesId));
    // After the id and the object's size: file id (16), file size, creation date, packet count (8 each).
    const auto at = (size_t) (found - bytes.begin()) + 16 + 8 + 16 + 8 + 8 + 8;
    for (int i = 0; found != bytes.end() && i < 8; ++i)
        bytes[at + (size_t) i] = (juce::uint8) (duration >> (8 * i));
    return bytes;
}

enum class Peer { ffmpeg, flac };

struct Source
{
    const char* name;
    const char* command; // %WAV16% and %WAV32% are the test signal at 16 and 32 bits, %OUT% the file
};

struct Case
{
    const char* name;   // the damaged file's name: its extension chooses the reader
    const char* source; // the intact file it is made from
    std::function<Bytes (Bytes)> damage;
    Peer peer;
    float tolerance;    // largest sample difference (decoders of lossy codecs round differently)
    int lengthSlack;    // frames the decoders may differ by at a cut
};

/** Makes the case's file, opens it as a document under a bound on what the process may write, and
    compares it with the peer's decode. */
void opensWithThePeersAudio (const Case& c, const TempFolder& temp)
{
    const auto file = temp[c.name];
    const auto intact = rawBytes (temp[c.source]);
    const auto damaged = c.damage (Bytes (intact.begin(), intact.end()));
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));

    const auto peer = c.peer == Peer::ffmpeg ? decodeWithFfmpeg (file, temp["peer.raw"]) : decodeWithFlac (file, temp["peer.raw"]);
    ASSERT_GT (peer.frames, 0);

    // The cache holds 4-byte samples; twice the peer's audio is room enough, and a load that
    // believed a stated length instead finds a full disk there.
    const auto cacheBytes = peer.frames * channels * 4;
    VAudioFile document (file.getFullPathName());
    {
        FileSizeLimit limit ((rlim_t) (2 * cacheBytes + (1 << 20)));
        ASSERT_TRUE (limit.isActive());
        document.load();
        ASSERT_TRUE (waitForActions (document, 60000));
    }
    ASSERT_EQ (document.getStatus(), statusReady);
    EXPECT_NEAR ((double) document.getLength(), (double) peer.frames, c.lengthSlack);
    EXPECT_EQ (document.getInfo().lengthInSamples, document.getLength());
    EXPECT_EQ (document.getHistoryEntry (0)->getOutputCache().getNumFrames(), document.getLength());

    const auto ours = readAll (document);
    ASSERT_EQ (ours.getNumChannels(), channels);
    const auto shared = (int) juce::jmin ((juce::int64) ours.getNumSamples(), peer.frames);
    float largest = 0;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < shared; ++i)
            largest = std::max (largest, std::abs (ours.getSample (ch, i) - peer.samples[(size_t) i * channels + (size_t) ch]));
    EXPECT_LE (largest, c.tolerance);
}
} // namespace

TEST (VDamagedFileLength, DamagedFilesOpenWithTheAudioTheyHold)
{
    std::atomic<int> boxes { 0 };
    VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String&) { ++boxes; return true; });
    TempFolder temp;

    const auto wav16 = temp["signal16.wav"], wav32 = temp["signal32.wav"];
    const auto signal = "-r " + juce::String (sampleRate) + " -c " + juce::String (channels) + " -n %BITS% %OUT% synth "
                      + juce::String (seconds) + " sine 100-4000 sine 170-3850 gain -n -0.9";
    ASSERT_TRUE (shell ("sox " + signal.replace ("%BITS%", "-b 16").replace ("%OUT%", quoted (wav16))));
    ASSERT_TRUE (shell ("sox " + signal.replace ("%BITS%", "-b 32 -e signed-integer").replace ("%OUT%", quoted (wav32))));

    const Source sources[] = {
        { "intact.flac", "flac -s -f -o %OUT% %WAV16%" },
        { "intact32.flac", "flac -s -f -o %OUT% %WAV32% 2>/dev/null" }, // flac warns of the "fact" chunk it drops
        { "intact.ogg", "ffmpeg -v error -y -i %WAV16% -c:a libvorbis %OUT%" },
        { "intact.wma", "ffmpeg -v error -y -i %WAV16% -c:a wmav2 %OUT%" },
    };
    for (const auto& source : sources)
        ASSERT_TRUE (shell (juce::String (source.command).replace ("%WAV16%", quoted (wav16)).replace ("%WAV32%", quoted (wav32))
                                .replace ("%OUT%", quoted (temp[source.name]))))
            << source.name;

    const auto cut = [] (double fraction) { return [fraction] (Bytes b) { return cutTo (std::move (b), fraction); }; };
    const auto flacCount = [] (juce::uint64 count) { return [count] (Bytes b) { return withFlacSampleCount (std::move (b), count); }; };
    const Case cases[] = {
        { "cut-early.flac", "intact.flac", cut (0.2), Peer::ffmpeg, 0.0f, 0 },
        { "cut-middle.flac", "intact.flac", cut (0.45), Peer::ffmpeg, 0.0f, 0 },
        { "cut-late.flac", "intact.flac", cut (0.9), Peer::ffmpeg, 0.0f, 0 },
        { "count-too-large.flac", "intact.flac", flacCount ((1ull << 36) - 1), Peer::ffmpeg, 0.0f, 0 },
        { "count-too-small.flac", "intact.flac", flacCount (1000), Peer::ffmpeg, 0.0f, 0 },
        { "count-unstated.flac", "intact.flac", flacCount (0), Peer::ffmpeg, 0.0f, 0 },
        { "samples32.flac", "intact32.flac", [] (Bytes b) { return b; }, Peer::flac, 0.0f, 0 },
        { "samples32-cut.flac", "intact32.flac", cut (0.6), Peer::flac, 0.0f, 0 },
        { "huge-granule.ogg", "intact.ogg", [] (Bytes b) { return withLastOggGranule (std::move (b), 1ull << 40); }, Peer::ffmpeg, 1e-4f, 0 },
        { "cut.ogg", "intact.ogg", cut (0.5), Peer::ffmpeg, 1e-4f, 0 },
        { "cut.wma", "intact.wma", cut (0.5), Peer::ffmpeg, 1e-4f, 0 },
        { "duration-too-long.wma", "intact.wma", [] (Bytes b) { return withAsfPlayDuration (std::move (b), 100'000'000'000'000ull); },
          Peer::ffmpeg, 1e-4f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        boxes = 0;
        opensWithThePeersAudio (c, temp);
        EXPECT_EQ (boxes.load(), 0);
    }
    VMessageBox::setHook (nullptr);
}
} // namespace damaged_file_length
