// Damaged copies of ordinary files for every kind of reader the table of formats names: cut short,
// stating more frames than they hold, stating fewer, and damages of their own (a hole of zeros, a
// count left unstated). Each opens as a user opens it: ready, without a box, with the frames and
// samples an external decoder makes of the same bytes, its load writing no more than that audio,
// and, where the count the header states differs from the frames found, one line in the log
// naming both. A reader kind added to the table without its damaged copies fails the test.
#include "AudioFixtures.h"
#include "DebugOutputCapture.h"
#include "DocumentTestHelpers.h"
#include "FileSizeLimit.h"

#include "document/formats/VAudioFileIO.h"
#include "document/formats/VAudioFormatManager.h"
#include "platform/VMessageBox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

using namespace klangorn::test;

// A named namespace: the unity build compiles this file in a batch with others that have helpers
// of the same names.
namespace damaged_file_length
{
namespace
{
using ReaderKind = VAudioFileIO::ReaderKind;
using Bytes = std::vector<juce::uint8>;

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

constexpr int sampleRate = 44100, channels = 2;
constexpr double seconds = 5.0;
constexpr juce::int64 signalFrames = 220500;

/** The format name of the reader of each kind, to tell which one a file reached. */
juce::String formatNameOf (ReaderKind kind)
{
    switch (kind)
    {
        case ReaderKind::wav:          return "WAV file";
        case ReaderKind::aiff:         return "AIFF file";
        case ReaderKind::ogg:          return "Ogg-Vorbis file";
        case ReaderKind::flac:         return "FLAC file";
        case ReaderKind::windowsMedia: return "Windows Media Audio file";
        case ReaderKind::mpegAudio:    return "MP3 file";
        case ReaderKind::soundFile:    return "libsoundfile";
    }
    return "reader kind " + juce::String ((int) kind);
}

Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock raw;
    file.loadFileAsData (raw);
    const auto* bytes = static_cast<const juce::uint8*> (raw.getData());
    return { bytes, bytes + raw.getSize() };
}

/** Interleaved frames as an external decoder makes them of a file. */
struct Decoded
{
    juce::int64 frames = 0;
    std::vector<float> samples;
};

enum class Peer { ffmpeg, flac, lame };

/** The command of a peer's decode of a file into raw samples: ffmpeg's as 32-bit floats; the flac
    tool's of a 32-bit stream (which this ffmpeg does not read), through stream errors; lame's
    decoder's 16 bits. A decode that fails leaves no raw file. */
juce::String decodeCommand (Peer peer, const juce::File& file, const juce::File& raw)
{
    if (peer == Peer::ffmpeg)
        return "ffmpeg -v quiet -y -i " + quoted (file) + " -f f32le -acodec pcm_f32le " + quoted (raw) + " || rm -f " + quoted (raw);
    if (peer == Peer::flac)
        return "flac -d -F -s -f --force-raw-format --endian=little --sign=signed -o " + quoted (raw) + " " + quoted (file)
             + " 2>/dev/null || true";
    return "lame --quiet --decode -t " + quoted (file) + " " + quoted (raw) + " || rm -f " + quoted (raw);
}

/** The raw samples a peer's decode left, scaled as its sample type is; the file goes. */
Decoded readDecoded (Peer peer, const juce::File& raw)
{
    Decoded decoded;
    const auto bytes = readBytes (raw);
    raw.deleteFile();
    if (peer == Peer::ffmpeg)
    {
        decoded.samples.resize (bytes.size() / sizeof (float));
        std::memcpy (decoded.samples.data(), bytes.data(), decoded.samples.size() * sizeof (float));
    }
    else if (peer == Peer::flac)
    {
        std::vector<juce::int32> words (bytes.size() / sizeof (juce::int32));
        std::memcpy (words.data(), bytes.data(), words.size() * sizeof (juce::int32));
        for (auto word : words)
            decoded.samples.push_back ((float) word * std::ldexp (1.0f, -31));
    }
    else
    {
        std::vector<juce::int16> words (bytes.size() / sizeof (juce::int16));
        std::memcpy (words.data(), bytes.data(), words.size() * sizeof (juce::int16));
        for (auto word : words)
            decoded.samples.push_back ((float) word / 32768.0f);
    }
    decoded.frames = (juce::int64) decoded.samples.size() / channels;
    return decoded;
}

/** Runs stages of commands from a single shell, each stage's commands four at a time, a stage
    after the one before has ended; false when a command failed. The test makes and decodes about
    a hundred files: one process started from the test instead of one per command, which under an
    emulator each cost the copy of a threaded process (one such copy hung before it started its
    command). */
bool runInStages (const std::vector<juce::StringArray>& stages, const TempFolder& temp)
{
    juce::StringArray script { "set -e" };
    for (size_t i = 0; i < stages.size(); ++i)
    {
        const auto list = temp["stage" + juce::String ((int) i) + ".txt"];
        if (! list.replaceWithText (stages[i].joinIntoString ("\n") + "\n", false, false, "\n"))
            return false;
        script.add ("xargs -a " + quoted (list) + " -d '\\n' -P 4 -n 1 sh -c");
    }
    return runTool ({ "sh", "-c", script.joinIntoString ("\n") });
}

//==============================================================================
// Damages, each on a copy of an intact file's bytes, and what the damaged header states.

Bytes cutTo (Bytes bytes, double fraction)
{
    bytes.resize ((size_t) ((double) bytes.size() * fraction));
    return bytes;
}

void putBigEndian (Bytes& bytes, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (juce::uint8) (value >> (24 - 8 * i));
}

juce::uint32 bigEndianAt (const Bytes& bytes, size_t at)
{
    return ((juce::uint32) bytes[at] << 24) | ((juce::uint32) bytes[at + 1] << 16) | ((juce::uint32) bytes[at + 2] << 8) | bytes[at + 3];
}

/** Where the body of the first chunk of the id begins in a RIFF (little-endian) or AIFF file. */
size_t chunkBody (const Bytes& bytes, const char* id, bool bigEndian)
{
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const juce::uint32 length = bigEndian ? bigEndianAt (bytes, at + 4)
                                              : juce::ByteOrder::littleEndianInt (bytes.data() + at + 4);
        if (std::memcmp (bytes.data() + at, id, 4) == 0)
            return at + 8;
        at += 8 + (size_t) length + (length & 1);
    }
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

/** The "data" chunk's length in a RIFF file. */
Bytes withRiffDataLength (Bytes bytes, juce::uint32 length)
{
    const auto body = chunkBody (bytes, "data", false);
    for (int i = 0; i < 4; ++i)
        bytes[body - 4 + (size_t) i] = (juce::uint8) (length >> (8 * i));
    return bytes;
}

/** The "data" chunk shortened to `length` bytes, the sample bytes after it made a "JUNK" chunk so
    that the chunks still fit the file. */
Bytes withRiffDataShortened (Bytes bytes, juce::uint32 length)
{
    const auto body = chunkBody (bytes, "data", false);
    const auto rest = (juce::uint32) (bytes.size() - body - length - 8);
    bytes = withRiffDataLength (std::move (bytes), length);
    std::memcpy (bytes.data() + body + length, "JUNK", 4);
    for (int i = 0; i < 4; ++i)
        bytes[body + length + 4 + (size_t) i] = (juce::uint8) (rest >> (8 * i));
    return bytes;
}

/** The "COMM" chunk's frame count in an AIFF file. */
Bytes withAiffFrameCount (Bytes bytes, juce::uint32 count)
{
    putBigEndian (bytes, chunkBody (bytes, "COMM", true) + 2, count);
    return bytes;
}

/** STREAMINFO's 36-bit sample count, which begins in the low nibble of its 14th byte. */
Bytes withFlacSampleCount (Bytes bytes, juce::uint64 count)
{
    const size_t at = 4 + 4 + 13; // "fLaC", the block header, then 13 bytes into STREAMINFO
    bytes[at] = (juce::uint8) ((bytes[at] & 0xf0) | ((count >> 32) & 0x0f));
    putBigEndian (bytes, at + 1, (juce::uint32) count);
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

/** The size of the Ogg page at `page`, or 0 when the bytes do not hold all of it. */
size_t oggPageSize (const Bytes& bytes, size_t page)
{
    if (page + 27 > bytes.size() || std::memcmp (bytes.data() + page, "OggS", 4) != 0)
        return 0;
    const size_t segments = bytes[page + 26];
    size_t size = 27 + segments;
    for (size_t s = 0; s < segments && page + 27 + s < bytes.size(); ++s)
        size += bytes[page + 27 + s];
    return page + size <= bytes.size() ? size : 0;
}

/** The last page's granule position replaced, its checksum made again so the page stays valid. */
Bytes withLastOggGranule (Bytes bytes, juce::uint64 granule)
{
    size_t page = bytes.size() - 4;
    while (page > 0 && std::memcmp (bytes.data() + page, "OggS", 4) != 0)
        --page;
    for (int i = 0; i < 8; ++i)
        bytes[page + 6 + (size_t) i] = (juce::uint8) (granule >> (8 * i));
    std::memset (bytes.data() + page + 22, 0, 4);
    const auto crc = oggChecksum (bytes.data() + page, oggPageSize (bytes, page));
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + (size_t) i] = (juce::uint8) (crc >> (8 * i));
    return bytes;
}

/** The granule position of the last whole page: the frames an Ogg Vorbis file states. */
juce::int64 lastOggGranule (const Bytes& bytes)
{
    juce::int64 granule = -1;
    for (size_t page = 0, size = 0; (size = oggPageSize (bytes, page)) > 0; page += size)
    {
        juce::int64 value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[page + 6 + (size_t) i];
        if (value != -1)
            granule = value;
    }
    return granule;
}

/** The play duration (in 100 ns) of an ASF file's properties object replaced. */
Bytes withAsfPlayDuration (Bytes bytes, juce::uint64 duration)
{
    const juce::uint8 filePropertiesId[] = { 0xa1, 0xdc, 0xab, 0x8c, 0x47, 0xa9, 0xcf, 0x11,
                                             0x8e, 0xe4, 0x00, 0xc0, 0x0c, 0x20, 0x53, 0x65 };
    const auto found = std::search (bytes.begin(), bytes.end(), std::begin (filePropertiesId), std::end (filePropertiesId));
    EXPECT_NE (found, bytes.end());
    // After the id and the object's size: file id (16), file size, creation date, packet count (8 each).
    const auto at = (size_t) (found - bytes.begin()) + 16 + 8 + 16 + 8 + 8 + 8;
    for (int i = 0; found != bytes.end() && i < 8; ++i)
        bytes[at + (size_t) i] = (juce::uint8) (duration >> (8 * i));
    return bytes;
}

/** Where an MP3's information frame ("Xing" or "Info") states its frame count; 0 without one. */
size_t mp3StatedFramesOffset (const Bytes& bytes)
{
    const auto end = bytes.begin() + (std::ptrdiff_t) juce::jmin ((size_t) 4096, bytes.size());
    for (const char* tag : { "Info", "Xing" })
        if (const auto found = std::search (bytes.begin(), end, tag, tag + 4); found != end)
            return (size_t) (found - bytes.begin()) + 8;
    return 0;
}

/** The information frame's count changed: a share of the frames present and an offset. */
Bytes withMp3StatedFrames (Bytes bytes, double factor, juce::int64 offset)
{
    const auto at = mp3StatedFramesOffset (bytes);
    EXPECT_GT (at, 0u);
    if (at > 0)
        putBigEndian (bytes, at, (juce::uint32) ((double) bigEndianAt (bytes, at) * factor + (double) offset));
    return bytes;
}

Bytes withZeros (Bytes bytes, double from, size_t count)
{
    std::fill_n (bytes.begin() + (std::ptrdiff_t) ((double) bytes.size() * from), count, (juce::uint8) 0);
    return bytes;
}

//==============================================================================
/** An intact file, made by a command: %WAV16%, %WAV24% and %WAV32% are the test signal at 16, 24
    and 32 bits, %WAV22K% at 24 bits and 22050 Hz, %OUT% the file. */
struct Source
{
    const char* name;
    ReaderKind kind;  // the reader its damaged copies reach
    const char* command;
    Peer peer = Peer::ffmpeg;
    int samplesPerFrame = 0; // MPEG audio: the frames an information frame counts
};

/** An intact source as made, with its peer's frames. */
struct Intact
{
    const Source* source = nullptr;
    Bytes bytes;
    juce::int64 frames = 0;
};

enum class Damage { none, cut, statesMore, statesLess, other };

/** The count a damaged header states (-1 for none), from its bytes and the intact file. */
using Stated = std::function<juce::int64 (const Bytes& damaged, const Intact& intact)>;

Stated statedCount (juce::int64 count) { return [count] (const Bytes&, const Intact&) { return count; }; }

/** The "count" of a header whose length field its writer left unset (0xFFFFFFFF): it states none,
    and the log names the frames found. */
constexpr juce::int64 lengthUnset = -2;

const Stated oggGranule = [] (const Bytes& damaged, const Intact&) { return lastOggGranule (damaged); };

/** An information frame's count, in the frames a decoder makes of that many MPEG frames: less
    what the intact file's decode trims from its own count (the encoder's delay and padding). */
const Stated mp3Count = [] (const Bytes& damaged, const Intact& intact) -> juce::int64 {
    const auto at = mp3StatedFramesOffset (damaged);
    if (at == 0)
        return -1;
    const auto frameSize = (juce::int64) intact.source->samplesPerFrame;
    const auto trimmed = (juce::int64) bigEndianAt (intact.bytes, at) * frameSize - intact.frames;
    return (juce::int64) bigEndianAt (damaged, at) * frameSize - trimmed;
};

struct Case
{
    const char* name; // the damaged file's: its extension chooses the row of the table of formats
    const char* source;
    Damage damage;
    std::function<Bytes (Bytes)> damageBytes;
    Stated stated;
    Peer peer = Peer::ffmpeg; // whose decode the document's frames and samples are compared with
    float tolerance = 0.0f;   // largest sample difference (decoders of lossy codecs round differently)
    double holeAt = 0.0;      // for a hole of zeros: the share of the bytes before it
};

/** The raw file of a peer's decode of the case's file. */
juce::File peerRaw (const TempFolder& temp, const Case& c, Peer peer)
{
    return temp[juce::String (c.name) + "." + juce::String ((int) peer) + ".raw"];
}

/** Opens the case's file (made from `damaged`) as a document under a bound on what the process may
    write, and compares it and the load's log with the peer's decode (made beforehand) and the
    stated count. */
void opensWithTheAudioItHolds (const Case& c, const Intact& intact, const Bytes& damaged, const TempFolder& temp,
                               std::atomic<int>& boxes)
{
    const auto file = temp[c.name];

    VAudioFileInfo info;
    VAudioFileTags tags;
    auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->getFormatName(), formatNameOf (intact.source->kind));
    const bool lengthHeld = reader->isLengthHeld();
    const auto readerLength = reader->lengthInSamples;
    reader.reset();

    const auto peer = readDecoded (c.peer, peerRaw (temp, c, c.peer));
    ASSERT_GT (peer.frames, 0);

    // The cache holds 4-byte samples; twice the peer's audio is room enough, and a load that
    // believed a stated length instead finds a full disk there.
    boxes = 0;
    VAudioFile document (file.getFullPathName());
    juce::StringArray logged;
    {
        DebugOutputCapture log (temp["log.txt"]);
        FileSizeLimit limit ((rlim_t) (2 * peer.frames * channels * 4 + (1 << 20)));
        ASSERT_TRUE (limit.isActive());
        document.load();
        ASSERT_TRUE (waitForActions (document, 60000));
        logged = log.finish();
    }
    ASSERT_EQ (document.getStatus(), statusReady);
    EXPECT_EQ (boxes.load(), 0);
    const auto length = document.getLength();
    EXPECT_EQ (document.getInfo().lengthInSamples, length);
    EXPECT_EQ (document.getHistoryEntry (0)->getOutputCache().getNumFrames(), length);
    // A reader that counts its frames before decoding has the length the load finds.
    if (lengthHeld)
        EXPECT_EQ (readerLength, length);

    const int frameSize = juce::jmax (1, intact.source->samplesPerFrame);
    if (c.holeAt > 0.0)
    {
        // Every frame whose header is there: ffmpeg drops the two around the hole, lame one.
        EXPECT_GE (length, peer.frames);
        EXPECT_LE (length, peer.frames + 2 * frameSize);
    }
    else if (c.peer == Peer::lame)
    {
        // Where a count too small ends, both decoders trim the padding, ffmpeg inside the audio.
        EXPECT_LT (std::abs (length - peer.frames), frameSize);
        EXPECT_LT (std::abs (length - readDecoded (Peer::ffmpeg, peerRaw (temp, c, Peer::ffmpeg)).frames), frameSize);
    }
    else
    {
        EXPECT_EQ (length, peer.frames);
    }

    const auto ours = readAll (document);
    ASSERT_EQ (ours.getNumChannels(), channels);
    const auto largestDifference = [&] (juce::int64 from, juce::int64 peerFrom, juce::int64 count) {
        float largest = 0;
        for (int ch = 0; ch < channels; ++ch)
            for (juce::int64 i = 0; i < count; ++i)
                largest = std::max (largest, std::abs (ours.getSample (ch, (int) (from + i))
                                                       - peer.samples[(size_t) ((peerFrom + i) * channels + ch)]));
        return largest;
    };
    const auto shared = juce::jmin ((juce::int64) ours.getNumSamples(), peer.frames);
    if (c.holeAt > 0.0)
    {
        // Around a hole only the audio before it, and after it aligned at the end (the hole's
        // bytes held a tenth of the audio; the first frames after it lack the data they take from
        // the frames before).
        const auto before = (juce::int64) ((double) shared * c.holeAt) - 4 * frameSize;
        const auto after = (juce::int64) ((double) shared * (0.9 - c.holeAt));
        EXPECT_LE (largestDifference (0, 0, before), c.tolerance);
        EXPECT_LE (largestDifference (ours.getNumSamples() - after, peer.frames - after, after), c.tolerance);
    }
    else
    {
        EXPECT_LE (largestDifference (0, 0, shared), c.tolerance);
    }

    // One line where the stated count and the frames found differ, naming both, or where the
    // length was left unset, naming the frames found; none otherwise.
    const auto stated = c.stated (damaged, intact);
    juce::StringArray lines;
    for (const auto& line : logged)
        if (line.startsWith ("Load: " + file.getFileName() + " "))
            lines.add (line);
    if (stated == lengthUnset)
    {
        ASSERT_EQ (lines.size(), 1) << logged.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].contains (" states no length (its sample data's size is 0xFFFFFFFF")) << lines[0];
        EXPECT_TRUE (lines[0].contains ("; opened with the " + juce::String (length) + " frames it holds")) << lines[0];
        return;
    }
    if (stated < 0 || stated == length)
    {
        EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");
        return;
    }
    ASSERT_EQ (lines.size(), 1) << logged.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].contains ((length < stated ? " ends after " : " holds ") + juce::String (length)
                                    + " frames where it states " + juce::String (stated) + ";"))
        << lines[0] << " (stated " << stated << ", found " << length << ")";
}
} // namespace

TEST (VDamagedFileLength, DamagedFilesOfEveryReaderOpenWithTheAudioTheyHold)
{
    std::atomic<int> boxes { 0 };
    VMessageBox::setHook ([&boxes] (int, const juce::String&, const juce::String&) { ++boxes; return true; });
    TempFolder temp;

    const auto wav16 = temp["signal16.wav"], wav24 = temp["signal24.wav"], wav32 = temp["signal32.wav"];
    const auto wav22k = temp["signal22k.wav"];
    const auto signal = "-r " + juce::String (sampleRate) + " -c " + juce::String (channels) + " -n %BITS% %OUT% synth "
                      + juce::String (seconds) + " sine 100-4000 sine 170-3850 gain -n -0.9";
    const juce::StringArray signals { "sox " + signal.replace ("%BITS%", "-b 16").replace ("%OUT%", quoted (wav16)),
                                      "sox " + signal.replace ("%BITS%", "-b 24 -e signed-integer").replace ("%OUT%", quoted (wav24)),
                                      "sox " + signal.replace ("%BITS%", "-b 32 -e signed-integer").replace ("%OUT%", quoted (wav32)) };
    const juce::StringArray resampled { "sox " + quoted (wav24) + " -r 22050 " + quoted (wav22k) };

    using R = ReaderKind;
    const Source sources[] = {
        { "intact.wav", R::wav, "cp %WAV16% %OUT%" },
        { "intact.aiff", R::aiff, "sox %WAV16% %OUT%" },
        // JUCE's WAV reader declines mu-law samples: libsndfile reads them.
        { "intact-mulaw.wav", R::soundFile, "sox %WAV16% -e u-law %OUT%" },
        { "intact.flac", R::flac, "flac -s -f -o %OUT% %WAV16%" },
        { "intact32.flac", R::flac, "flac -s -f -o %OUT% %WAV32% 2>/dev/null", Peer::flac }, // flac warns of the "fact" chunk it drops
        { "intact.ogg", R::ogg, "ffmpeg -v error -y -i %WAV16% -c:a libvorbis %OUT%" },
        { "intact.wma", R::windowsMedia, "ffmpeg -v error -y -i %WAV16% -c:a wmav2 %OUT%" },
        { "cbr.mp3", R::mpegAudio, "lame --quiet -b 128 %WAV24% %OUT%", Peer::ffmpeg, 1152 },
        { "vbr.mp3", R::mpegAudio, "lame --quiet -V 2 %WAV24% %OUT%", Peer::ffmpeg, 1152 },
        { "vbr-untagged.mp3", R::mpegAudio, "lame --quiet -t -V 2 %WAV24% %OUT%", Peer::ffmpeg, 1152 },
        { "mpeg2.mp3", R::mpegAudio, "lame --quiet -b 64 %WAV22K% %OUT%", Peer::ffmpeg, 576 },
        { "layer2.mp3", R::mpegAudio, "ffmpeg -v quiet -y -i %WAV24% -c:a mp2 -f mp2 %OUT%", Peer::ffmpeg, 1152 },
    };

    const auto keep = [] (Bytes b) { return b; };
    const auto cut = [] (double fraction) { return [fraction] (Bytes b) { return cutTo (std::move (b), fraction); }; };
    const auto riffData = [] (juce::uint32 length) { return [length] (Bytes b) { return withRiffDataLength (std::move (b), length); }; };
    const auto aiffCount = [] (juce::uint32 count) { return [count] (Bytes b) { return withAiffFrameCount (std::move (b), count); }; };
    const auto flacCount = [] (juce::uint64 count) { return [count] (Bytes b) { return withFlacSampleCount (std::move (b), count); }; };
    const auto oggGranuleSet = [] (juce::uint64 granule) { return [granule] (Bytes b) { return withLastOggGranule (std::move (b), granule); }; };
    const auto asfDuration = [] (juce::uint64 duration) { return [duration] (Bytes b) { return withAsfPlayDuration (std::move (b), duration); }; };
    const auto mp3Frames = [] (double factor, juce::int64 offset) {
        return [factor, offset] (Bytes b) { return withMp3StatedFrames (std::move (b), factor, offset); };
    };
    const auto none = statedCount (-1);
    const auto signalCount = statedCount (signalFrames);
    constexpr float lossy = 1e-4f, mp3 = 0.01f; // the MP3 decoders agree within 1e-4, lame's within its 16 bits

    using D = Damage;
    const Case cases[] = {
        { "cut.wav", "intact.wav", D::cut, cut (0.5), signalCount },
        { "data-states-more.wav", "intact.wav", D::statesMore, riffData (2 * signalFrames * 4), statedCount (2 * signalFrames) },
        { "data-states-less.wav", "intact.wav", D::statesLess, [] (Bytes b) { return withRiffDataShortened (std::move (b), 1000 * 4); },
          statedCount (1000) },
        // A writer streaming to a pipe leaves the length at 0xFFFFFFFF: no count stated.
        { "streamed.wav", "intact.wav", D::other, riffData (0xffffffffu), statedCount (lengthUnset) },
        { "cut.aiff", "intact.aiff", D::cut, cut (0.7), signalCount },
        { "comm-states-more.aiff", "intact.aiff", D::statesMore, aiffCount (2 * signalFrames), statedCount (2 * signalFrames) },
        // Other decoders read the whole sound chunk whatever "COMM" states.
        { "comm-states-less.aiff", "intact.aiff", D::statesLess, aiffCount (1000), statedCount (1000) },
        { "cut-mulaw.wav", "intact-mulaw.wav", D::cut, cut (0.5), signalCount },
        { "data-states-more-mulaw.wav", "intact-mulaw.wav", D::statesMore, riffData (2 * signalFrames * 2), statedCount (2 * signalFrames) },
        { "data-states-less-mulaw.wav", "intact-mulaw.wav", D::statesLess, riffData (1000 * 2), statedCount (1000) },
        { "streamed-mulaw.wav", "intact-mulaw.wav", D::other, riffData (0xffffffffu), statedCount (lengthUnset) },
        { "cut-early.flac", "intact.flac", D::cut, cut (0.2), signalCount },
        { "cut-middle.flac", "intact.flac", D::cut, cut (0.45), signalCount },
        { "cut-late.flac", "intact.flac", D::cut, cut (0.9), signalCount },
        { "count-too-large.flac", "intact.flac", D::statesMore, flacCount ((1ull << 36) - 1), statedCount ((1ll << 36) - 1) },
        { "count-too-small.flac", "intact.flac", D::statesLess, flacCount (1000), statedCount (1000) },
        { "count-unstated.flac", "intact.flac", D::other, flacCount (0), none },
        { "samples32.flac", "intact32.flac", D::none, keep, signalCount, Peer::flac },
        { "samples32-cut.flac", "intact32.flac", D::cut, cut (0.6), signalCount, Peer::flac },
        { "huge-granule.ogg", "intact.ogg", D::statesMore, oggGranuleSet (1ull << 40), oggGranule, Peer::ffmpeg, lossy },
        // Within the last packet's samples: decoders end the audio there.
        { "small-granule.ogg", "intact.ogg", D::statesLess, oggGranuleSet (signalFrames - 500), oggGranule, Peer::ffmpeg, lossy },
        { "cut.ogg", "intact.ogg", D::cut, cut (0.5), oggGranule, Peer::ffmpeg, lossy },
        // The container states a play time, which an intact file's decode misses by a few frames: no count.
        { "cut.wma", "intact.wma", D::cut, cut (0.5), none, Peer::ffmpeg, lossy },
        { "duration-too-long.wma", "intact.wma", D::statesMore, asfDuration (100'000'000'000'000ull), none, Peer::ffmpeg, lossy },
        { "duration-too-short.wma", "intact.wma", D::statesLess, asfDuration (10'000'000ull), none, Peer::ffmpeg, lossy },
        { "vbr-without-information-frame.mp3", "vbr-untagged.mp3", D::none, keep, mp3Count, Peer::ffmpeg, mp3 },
        { "vbr-without-information-frame-cut.mp3", "vbr-untagged.mp3", D::cut, cut (0.6), mp3Count, Peer::ffmpeg, mp3 },
        { "cbr-cut-at-half.mp3", "cbr.mp3", D::cut, cut (0.5), mp3Count, Peer::ffmpeg, mp3 },
        { "cbr-cut-at-a-third.mp3", "cbr.mp3", D::cut, cut (0.33), mp3Count, Peer::ffmpeg, mp3 },
        { "vbr-cut-at-a-fifth.mp3", "vbr.mp3", D::cut, cut (0.2), mp3Count, Peer::ffmpeg, mp3 },
        { "mpeg2-cut-at-half.mp3", "mpeg2.mp3", D::cut, cut (0.5), mp3Count, Peer::ffmpeg, mp3 },
        { "layer2-cut-at-half.mp3", "layer2.mp3", D::cut, cut (0.5), mp3Count, Peer::ffmpeg, mp3 },
        // A hole of zeros, as a damaged download leaves: the frames after it open after the audio before it.
        { "cbr-with-a-hole.mp3", "cbr.mp3", D::other, [] (Bytes b) { return withZeros (std::move (b), 0.4, 5000); }, mp3Count,
          Peer::ffmpeg, mp3, 0.4 },
        { "states-2147483647-frames.mp3", "cbr.mp3", D::statesMore, mp3Frames (0, 2147483647), mp3Count, Peer::ffmpeg, mp3 },
        { "states-a-frame-more.mp3", "vbr.mp3", D::statesMore, mp3Frames (1, 1), mp3Count, Peer::ffmpeg, mp3 },
        // Where the count is too small ffmpeg drops the padding where it ends, inside the audio:
        // the file opens as lame's decoder reads it.
        { "states-half-its-frames.mp3", "cbr.mp3", D::statesLess, mp3Frames (0.5, 0), mp3Count, Peer::lame, mp3 },
        { "states-a-frame-fewer.mp3", "vbr.mp3", D::statesLess, mp3Frames (1, -1), mp3Count, Peer::lame, mp3 },
    };

    std::map<juce::String, const Source*> sourceNamed;
    for (const auto& source : sources)
        sourceNamed[source.name] = &source;

    // Every reader kind a row of the table of formats tries (and the search for an unknown
    // extension) has copies cut short, stating more and stating less.
    std::set<ReaderKind> kinds;
    for (const auto& row : VAudioFormatManager::getFormatTable())
        kinds.insert (row.readers.begin(), row.readers.end());
    for (auto kind : VAudioFormatManager::findFormatRow ("unknown").readers)
        kinds.insert (kind);
    for (auto kind : kinds)
        for (auto damage : { D::cut, D::statesMore, D::statesLess })
            EXPECT_TRUE (std::any_of (std::begin (cases), std::end (cases), [&] (const Case& c) {
                return c.damage == damage && sourceNamed.count (c.source) > 0 && sourceNamed[c.source]->kind == kind;
            })) << formatNameOf (kind) << " has no damaged copy of kind " << (int) damage;

    // The signals, the intact files and their peers' decodes; later the damaged copies' decodes.
    const auto intactRaw = [&temp] (const Source& source) { return temp[juce::String (source.name) + ".raw"]; };
    juce::StringArray making, decodingIntact;
    for (const auto& source : sources)
    {
        const auto file = temp[source.name];
        making.add (juce::String (source.command).replace ("%WAV16%", quoted (wav16)).replace ("%WAV24%", quoted (wav24))
                        .replace ("%WAV32%", quoted (wav32)).replace ("%WAV22K%", quoted (wav22k)).replace ("%OUT%", quoted (file)));
        decodingIntact.add (decodeCommand (source.peer, file, intactRaw (source)));
    }
    ASSERT_TRUE (runInStages ({ signals, resampled, making, decodingIntact }, temp));

    std::map<juce::String, Intact> intact;
    for (const auto& source : sources)
        intact[source.name] = { &source, readBytes (temp[source.name]), readDecoded (source.peer, intactRaw (source)).frames };

    std::vector<Bytes> damaged;
    juce::StringArray decoding;
    for (const auto& c : cases)
    {
        ASSERT_EQ (intact.count (c.source), 1u) << c.name;
        damaged.push_back (c.damageBytes (intact[c.source].bytes));
        ASSERT_TRUE (temp[c.name].replaceWithData (damaged.back().data(), damaged.back().size())) << c.name;
        decoding.add (decodeCommand (c.peer, temp[c.name], peerRaw (temp, c, c.peer)));
        // Where lame's decode is compared, ffmpeg's is too.
        if (c.peer == Peer::lame)
            decoding.add (decodeCommand (Peer::ffmpeg, temp[c.name], peerRaw (temp, c, Peer::ffmpeg)));
    }
    ASSERT_TRUE (runInStages ({ decoding }, temp));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        opensWithTheAudioItHolds (cases[i], intact[cases[i].source], damaged[i], temp, boxes);
    }
    VMessageBox::setHook (nullptr);
}
} // namespace damaged_file_length
