/*
 * Opens real audio files, made on the spot with sox, ffmpeg, lame or hand-built headers, and
 * checks what VAudioFileIO::createReader makes of them. A test writes its file into a TempFolder,
 * usually passes it to open, and compares the reader, record and tags that come back in one
 * Opened. The record goes in as well as out: a default one leaves the format to be detected, a raw
 * import record settles it beforehand. Several files carry misleading names or stray MP3 frames,
 * to pin down the order in which readers are tried. The later tests cover input that must open
 * nothing and a length beyond 32-bit sizes.
 */
#include "AudioFixtures.h"
#include "KlangornTestSupport.h"
#include "MalformedAudioInputs.h"

#include "document/formats/VAudioFileIO.h"

#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
// Keeps createReader's three results together: the reader it returns and the record and tags it
// fills in through references. A null reader means that the file was not opened.
struct Opened
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    VAudioFileInfo info;
    VAudioFileTags tags;
};

// The record is taken by value and copied into the result, so a caller's request, such as a raw
// import, reaches createReader while the caller's own record stays as it was. The tags start out
// empty.
Opened open (const juce::File& file, VAudioFileInfo info = {})
{
    Opened result;
    result.info = info;
    result.reader = VAudioFileIO::createReader (file.getFullPathName(), result.info, result.tags);
    return result;
}

// Options given after the null input "-n" describe the output file, so formatArguments must come
// before its path and the effects after it. The sine has a period of 100 samples at 44100 Hz, and
// "vol 0.5" sets its peak at half scale.
bool sox (const juce::File& file, const juce::StringArray& formatArguments, double seconds = 1.0, int rate = 44100, int channels = 2)
{
    juce::StringArray command { "sox", "-n", "-r", juce::String (rate), "-c", juce::String (channels) };
    command.addArray (formatArguments);
    command.addArray ({ file.getFullPathName(), "synth", juce::String (seconds), "sine", "441", "vol", "0.5" });
    return runTool (command);
}

/** The bytes of a short chain of MP3 frames, as ffmpeg writes them without a tag. */
juce::MemoryBlock mp3Frames (TempFolder& temp)
{
    // Stays empty when ffmpeg fails, so callers check the size before they build a file around the
    // frames.
    juce::MemoryBlock frames;
    const auto mp3 = temp["frames.mp3"];
    if (makeWithFfmpeg (mp3, 0.2, 44100, 1, { "-f", "mp3", "-id3v2_version", "0", "-c:a", "libmp3lame" }))
        mp3.loadFileAsData (frames);
    return frames;
}
} // namespace

TEST (VAudioFileIORead, EveryReadableFormatOpensWithItsRecord)
{
    TempFolder temp;
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        // What the record must say after opening. The depth need not be one the file stores: MP3
        // is expected as 32 bits, Vorbis and WMA as 16.
        int format, codec, rate, channels, bits;
        // Counted in frames, not in single samples of each channel. A tolerance of 0 demands the
        // exact length; only MP3 and WMA get some room, since their codecs add padding around the
        // audio.
        juce::int64 length, lengthTolerance;
    };
    // Expected lengths are seconds times rate: 0.5 s at 22050 Hz gives 11025 frames, 0.25 s at
    // 32000 Hz gives 8000. The "tone.aif" case names its type with "-t", and the MP3 case goes
    // through a WAV beside the target because lame encodes from that.
    const Case cases[] = {
        { "u8.wav", [] (auto& f) { return sox (f, { "-b", "8", "-e", "unsigned-integer" }); }, formatWAV, codecPCM, 44100, 2, 8, 44100, 0 },
        { "s16.wav", [] (auto& f) { return sox (f, { "-b", "16" }, 0.5, 22050, 1); }, formatWAV, codecPCM, 22050, 1, 16, 11025, 0 },
        { "s24.wav", [] (auto& f) { return sox (f, { "-b", "24" }, 1.0, 48000, 2); }, formatWAV, codecPCM, 48000, 2, 24, 48000, 0 },
        { "s32.wav", [] (auto& f) { return sox (f, { "-b", "32", "-e", "signed-integer" }); }, formatWAV, codecPCM, 44100, 2, 32, 44100, 0 },
        { "f32.wav", [] (auto& f) { return writeSineWav (f, 96000, 3, 32, 1234); }, formatWAV, codecPCM, 96000, 3, 32, 1234, 0 },
        { "tone.aiff", [] (auto& f) { return sox (f, { "-b", "16" }); }, formatAIFF, codecPCM, 44100, 2, 16, 44100, 0 },
        { "tone.aif", [] (auto& f) { return sox (f, { "-b", "24", "-t", "aiff" }, 0.25, 32000, 1); }, formatAIFF, codecPCM, 32000, 1, 24, 8000, 0 },
        { "tone.flac", [] (auto& f) { return sox (f, { "-b", "24" }); }, formatFLAC, codecFLAC, 44100, 2, 24, 44100, 0 },
        { "tone.ogg", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 44100, 2, { "-c:a", "libvorbis" }); }, formatOgg, codecVorbis, 44100, 2, 16, 44100, 0 },
        { "tone.mp3", [] (auto& f) { return runTool ({ "sox", "-n", "-r", "44100", "-c", "1", "-t", "wav", f.getFullPathName() + ".wav", "synth", "1", "sine", "441" })
                                            && runTool ({ "lame", "--quiet", "-b", "128", f.getFullPathName() + ".wav", f.getFullPathName() }); },
          formatMP3, codecMP3, 44100, 1, 32, 44100, 2400 },
        { "tone.wma", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 44100, 2, { "-c:a", "wmav2" }); }, formatWMA, codecWMA, 44100, 2, 16, 44100, 2048 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp[c.name];
        // An ASSERT leaves the whole test, so a tool that cannot make its file ends the loop here
        // and the later formats go unchecked in that run.
        ASSERT_TRUE (c.make (file));
        auto opened = open (file);
        ASSERT_NE (opened.reader, nullptr);
        EXPECT_EQ (opened.info.format, c.format);
        EXPECT_EQ (opened.info.codec, c.codec);
        EXPECT_EQ (opened.info.sampleRate, c.rate);
        EXPECT_EQ (opened.info.numChannels, c.channels);
        EXPECT_EQ (opened.info.bitsPerSample, c.bits);
        EXPECT_NEAR ((double) opened.info.lengthInSamples, (double) c.length, (double) c.lengthTolerance);
        // The record and the reader must agree exactly, even for the formats whose length is only
        // known within a tolerance.
        EXPECT_EQ (opened.info.lengthInSamples, opened.reader->lengthInSamples);

        // The samples are there: a 441 Hz sine at half scale, or 1/8 for ffmpeg's source.
        juce::AudioBuffer<float> buffer ((int) opened.reader->numChannels, (int) opened.reader->lengthInSamples);
        ASSERT_TRUE (opened.reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
        // The limit of 0.08 lies below the 0.125 peak of ffmpeg's source, which leaves room for
        // lossy coding, yet far above silence. Only the first channel is measured.
        EXPECT_GT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.08f);
    }
}

TEST (VAudioFileIORead, RawImportAppliesTheOffsetAndNeverTriesMp3)
{
    TempFolder temp;
    // 48000 bytes divide evenly into stereo frames at all four depths: 2, 4, 6 and 8 bytes a frame
    // give 24000, 12000, 8000 and 6000 frames. Were the 100 bytes before the offset counted too,
    // the 16-bit length would come out as 12025.
    for (int bits : { 8, 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto file = temp["data.pcm"];
        ASSERT_TRUE (writeBytes (file, randomBytes (48000 + 100, bits)));
        auto opened = open (file, rawImportRecord (48000, 2, bits, 100));
        ASSERT_NE (opened.reader, nullptr);
        EXPECT_EQ (opened.info.format, formatRawPCM);
        EXPECT_EQ (opened.info.codec, codecPCM);
        EXPECT_EQ (opened.info.bitsPerSample, bits);
        EXPECT_EQ (opened.info.lengthInSamples, 48000 / (2 * bits / 8));
    }

    // MP3 data imported as raw stays raw; opened normally as .pcm it is MP3.
    const auto mp3Data = temp["take.pcm"];
    ASSERT_TRUE (makeWithFfmpeg (mp3Data, 1.0, 44100, 2, { "-f", "mp3", "-c:a", "libmp3lame" }));
    auto raw = open (mp3Data, rawImportRecord (44100, 2, 16, 0));
    ASSERT_NE (raw.reader, nullptr);
    EXPECT_EQ (raw.info.format, formatRawPCM);
    // A stereo 16-bit frame takes 4 bytes, and the integer division drops an incomplete frame at
    // the end of the MP3 data.
    EXPECT_EQ (raw.info.lengthInSamples, mp3Data.getSize() / 4);

    // The same file again, now with a default record: only the record passed in differs between
    // the two results.
    auto normal = open (mp3Data);
    ASSERT_NE (normal.reader, nullptr);
    EXPECT_EQ (normal.info.format, formatMP3);
    EXPECT_EQ (normal.info.codec, codecMP3);

    // A raw import whose offset lies at or past the end opens nothing.
    EXPECT_EQ (open (mp3Data, rawImportRecord (44100, 2, 16, (int) mp3Data.getSize())).reader, nullptr);
}

TEST (VAudioFileIORead, ReaderIsChosenByTheFilesOwnExtension)
{
    TempFolder temp;

    // The upper-case extension must count as "wav". The reader's format name is compared too, as
    // it tells which reader took the file, which the record alone would not.
    const auto upper = temp["song.WAV"];
    ASSERT_TRUE (writeSineWav (upper, 44100, 1, 16, 500));
    auto wav = open (upper);
    ASSERT_NE (wav.reader, nullptr);
    EXPECT_EQ (wav.reader->getFormatName(), "WAV file");
    EXPECT_EQ (wav.info.format, formatWAV);

    // An extension that names no audio format leaves only the content to go by, and the MP3 frames
    // in it must be found.
    const auto unknown = temp["take.dat"];
    ASSERT_TRUE (makeWithFfmpeg (unknown, 0.5, 44100, 1, { "-f", "mp3", "-c:a", "libmp3lame" }));
    auto mp3 = open (unknown);
    ASSERT_NE (mp3.reader, nullptr);
    EXPECT_EQ (mp3.info.format, formatMP3);
    EXPECT_EQ (mp3.info.codec, codecMP3);

    // A dotted folder name is no extension: FLAC inside "takes.wav/" is FLAC.
    const auto folder = temp["takes.wav"];
    ASSERT_TRUE (folder.createDirectory());
    const auto flac = folder.getChildFile ("song.flac");
    ASSERT_TRUE (sox (flac, { "-b", "16" }, 0.2));
    auto flacOpened = open (flac);
    ASSERT_NE (flacOpened.reader, nullptr);
    EXPECT_EQ (flacOpened.info.format, formatFLAC);
    EXPECT_EQ (flacOpened.info.codec, codecFLAC);

    // No extension under a folder named like raw data: libsndfile finds the WAV.
    const auto rawFolder = temp["v1.pcm"];
    ASSERT_TRUE (rawFolder.createDirectory());
    const auto bare = rawFolder.getChildFile ("take");
    // sox picks the output type from the extension, and "take" has none, so "-t wav" has to state
    // it.
    ASSERT_TRUE (sox (bare, { "-b", "16", "-t", "wav" }, 0.2));
    auto bareOpened = open (bare);
    ASSERT_NE (bareOpened.reader, nullptr);
    EXPECT_EQ (bareOpened.info.format, formatWAV);
    // 0.2 s at 44100 Hz. Read as raw data, the header would count as samples and the length would
    // differ.
    EXPECT_EQ (bareOpened.info.lengthInSamples, 8820);
}

// A FLAC stream can carry bytes that look like MP3 frames (here in an application block, which
// readers skip; sox's dithered samples did the same now and then): it still opens as FLAC.
TEST (VAudioFileIORead, FlacHoldingMp3FramesIsFlac)
{
    TempFolder temp;
    const auto plain = temp["plain.flac"];
    ASSERT_TRUE (sox (plain, { "-b", "16" }, 0.2, 44100, 1));

    juce::MemoryBlock source;
    ASSERT_TRUE (plain.loadFileAsData (source));
    const auto frames = mp3Frames (temp);
    ASSERT_GT (frames.getSize(), (size_t) 0);
    // Guards the accesses below: the signature, the first block header and the whole STREAMINFO
    // must be there before bytes are changed or copied by fixed offsets.
    ASSERT_GT (source.getSize(), (size_t) 42);
    auto* bytes = static_cast<juce::uint8*> (source.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "fLaC");

    // After STREAMINFO (4 + 4 + 34 bytes): an application block "test" holding the MP3 frames.
    constexpr size_t afterStreamInfo = 42;
    // The top bit of a metadata block's first byte marks the last block before the audio. It has
    // to be read before the next line clears it, because the inserted block takes it over.
    const bool streamInfoWasLast = (bytes[4] & 0x80) != 0;
    // Changes the loaded copy, so the write of the first 42 bytes below already carries the
    // cleared bit. Left set, it would make a reader take the inserted block for audio.
    bytes[4] &= 0x7f;
    // Counts the 4-byte application id and the frames, but not the block's own 4-byte header.
    const auto length = (juce::uint32) (4 + frames.getSize());
    juce::MemoryOutputStream out;
    out.write (bytes, afterStreamInfo);
    // Block type 2 is an application block. If STREAMINFO was the last block this byte is 0x82,
    // otherwise 0x02 and the blocks after it follow as before.
    out.writeByte ((char) ((streamInfoWasLast ? 0x80 : 0) | 2));
    // The length is stored in 24 bits, highest byte first: 3300, or 0x0CE4, becomes 00, 0C, E4.
    out.writeByte ((char) (length >> 16));
    out.writeByte ((char) (length >> 8));
    out.writeByte ((char) length);
    out.write ("test", 4);
    out.write (frames.getData(), frames.getSize());
    out.write (bytes + afterStreamInfo, source.getSize() - afterStreamInfo);
    const auto flac = temp["frames.flac"];
    ASSERT_TRUE (flac.replaceWithData (out.getData(), out.getDataSize()));

    auto opened = open (flac);
    ASSERT_NE (opened.reader, nullptr);
    EXPECT_EQ (opened.info.format, formatFLAC);
    EXPECT_EQ (opened.info.codec, codecFLAC);
    EXPECT_EQ (opened.info.lengthInSamples, 8820);
}

// Its twin: a WAV that JUCE's reader declines (64-bit float, mu-law) goes to libsndfile, never to
// the search for MP3 frames, though a chunk before the samples ("JUNK", which readers skip) holds
// a chain of them.
TEST (VAudioFileIORead, DeclinedWavHoldingMp3FramesIsWav)
{
    TempFolder temp;
    const auto frames = mp3Frames (temp);
    ASSERT_GT (frames.getSize(), (size_t) 0);

    struct Case { const char* name; juce::StringArray encoding; };
    // Both encodings are legal in a WAV, and the record is expected to call both PCM. "-b" is left
    // out for mu-law, which has 8 bits a sample by definition.
    const Case cases[] = { { "float64.wav", { "-b", "64", "-e", "floating-point" } }, { "mu-law.wav", { "-e", "mu-law" } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = temp[juce::String ("plain-") + c.name];
        ASSERT_TRUE (sox (plain, c.encoding, 0.2, 44100, 1));
        juce::MemoryBlock source;
        ASSERT_TRUE (plain.loadFileAsData (source));
        // The copy below takes the first 12 bytes apart, so the file has to be longer than its
        // RIFF header.
        ASSERT_GT (source.getSize(), (size_t) 12);
        const auto* bytes = static_cast<const juce::uint8*> (source.getData());

        // The chunk goes right after "RIFF", its size (grown by the chunk's) and "WAVE".
        const auto body = (juce::uint32) ((frames.getSize() + 1) & ~(size_t) 1);
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // Adds the chunk's 8-byte header and its body to the old size. With 1001 bytes of frames
        // the body is rounded up to 1002, as RIFF chunks start at even offsets, and the size grows
        // by 1010.
        out.writeInt ((int) (juce::ByteOrder::littleEndianInt (bytes + 4) + 8 + body));
        out.write (bytes + 8, 4);
        out.write ("JUNK", 4);
        out.writeInt ((int) body);
        out.write (frames.getData(), frames.getSize());
        // Writes one zero byte or none. The chunk states the rounded size, so this byte counts as
        // part of its content.
        out.writeRepeatedByte (0, body - frames.getSize());
        out.write (bytes + 12, source.getSize() - 12);
        const auto file = temp[c.name];
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

        auto opened = open (file);
        ASSERT_NE (opened.reader, nullptr);
        EXPECT_EQ (opened.info.format, formatWAV);
        EXPECT_EQ (opened.info.codec, codecPCM);
        EXPECT_EQ (opened.info.lengthInSamples, 8820);
        juce::AudioBuffer<float> samples (1, 8820);
        ASSERT_TRUE (opened.reader->read (&samples, 0, 8820, 0, true, true));
        // Reading the sine's peak back shows that the samples were decoded, and that reading began
        // after the inserted chunk rather than inside it.
        EXPECT_NEAR (samples.getMagnitude (0, 8820), 0.5f, 0.02f); // mu-law's steps
    }
}

TEST (VAudioFileIORead, TagsComeFromTheReaderOrTagLib)
{
    TempFolder temp;

    juce::StringPairArray info;
    info.set ("INAM", "info title");
    info.set ("IART", "info artist");
    info.set ("ISRC", "info album");
    // With this key present, JUCE does not fall back on the "ISRC" text for its recording code,
    // which it expects to be 12 characters long. The album can then be any text.
    info.set (juce::WavAudioFormat::internationalStandardRecordingCode, {});
    const auto wav = temp["tagged.wav"];
    ASSERT_TRUE (writeSineWav (wav, 44100, 1, 16, 500, info));
    auto plain = open (wav);
    ASSERT_NE (plain.reader, nullptr);
    EXPECT_EQ (plain.tags, (VAudioFileTags { "info title", "info artist", "info album" }));

    // An ID3 title in the WAV wins over INAM; the other INFO texts stay.
    {
        // The inner scope closes TagLib's file before it is opened again below.
        TagLib::RIFF::WAV::File tagged (wav.getFullPathName().toRawUTF8());
        ASSERT_TRUE (tagged.isValid());
        tagged.ID3v2Tag()->setTitle (TagLib::String ("id3 title"));
        // StripNone leaves the INFO list in the file. Were it stripped, artist and album could not
        // come back beside the new title.
        ASSERT_TRUE (tagged.save (TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone));
    }
    auto both = open (wav);
    ASSERT_NE (both.reader, nullptr);
    EXPECT_EQ (both.tags, (VAudioFileTags { "id3 title", "info artist", "info album" }));

    // MP3 reports no metadata: TagLib reads the ID3 tag.
    const auto mp3 = temp["tagged.mp3"];
    ASSERT_TRUE (makeWithFfmpeg (mp3, 0.5, 44100, 1, { "-c:a", "libmp3lame", "-metadata", "title=abc", "-metadata", "artist=def",
                                                      "-metadata", "album=ghi" }));
    auto fromTagLib = open (mp3);
    ASSERT_NE (fromTagLib.reader, nullptr);
    EXPECT_EQ (fromTagLib.tags, (VAudioFileTags { "abc", "def", "ghi" }));

    // A WAV whose metadata holds only other entries gets no tags at all.
    juce::StringPairArray other;
    other.set (juce::WavAudioFormat::bwavDescription, "a description");
    const auto bwav = temp["broadcast.wav"];
    ASSERT_TRUE (writeSineWav (bwav, 44100, 1, 16, 500, other));
    // Calls createReader itself, since open would start with empty tags. The preset "kept" texts
    // tell tags left untouched from tags overwritten with empty ones.
    Opened keep;
    keep.tags = { "kept", "kept", "kept" };
    keep.reader = VAudioFileIO::createReader (bwav.getFullPathName(), keep.info, keep.tags);
    ASSERT_NE (keep.reader, nullptr);
    EXPECT_EQ (keep.tags, (VAudioFileTags { "kept", "kept", "kept" }));
}

TEST (VAudioFileIORead, AWavAlbumComesFromIprdAndElseFromIsrc)
{
    TempFolder temp;
    struct Case { const char* iprd; const char* isrc; const char* album; };
    // A null text leaves that INFO entry out of the file. The first case holds both entries, so it
    // settles which one wins.
    for (const auto& c : { Case { "product", "source", "product" }, Case { nullptr, "source", "source" },
                           Case { "product", nullptr, "product" } })
    {
        SCOPED_TRACE (c.album);
        juce::StringPairArray info;
        info.set ("INAM", "title");
        if (c.iprd != nullptr)
            info.set ("IPRD", c.iprd);
        if (c.isrc != nullptr)
            info.set ("ISRC", c.isrc);
        info.set (juce::WavAudioFormat::internationalStandardRecordingCode, {});
        const auto wav = temp["album.wav"];
        ASSERT_TRUE (writeSineWav (wav, 44100, 1, 16, 500, info));
        auto opened = open (wav);
        ASSERT_NE (opened.reader, nullptr);
        EXPECT_EQ (opened.tags.album, c.album);
    }
}

TEST (VAudioFileIORead, MalformedInputsOpenNothing)
{
    TempFolder temp;
    const auto cases = makeMalformedAudioInputs (temp.getFile());
    ASSERT_FALSE (cases.empty());

    for (const auto& c : cases)
    {
        const auto file = temp[c.name];
        ASSERT_TRUE (writeBytes (file, c.bytes));
        // Each case brings its own record, so inputs can be refused as raw imports too, not only
        // during detection. The tags must still be empty afterwards.
        auto opened = open (file, c.given);
        EXPECT_EQ (opened.reader, nullptr) << c.name;
        EXPECT_EQ (opened.tags, VAudioFileTags {}) << c.name;
    }

    // A path that exists and has a known extension but is a folder must open nothing either.
    const auto folder = temp["folder.wav"];
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (open (folder).reader, nullptr);
    const auto before = VAudioFileInfo {};
    auto missing = open (temp["missing.wav"]);
    EXPECT_EQ (missing.reader, nullptr);
    // A failed open leaves the caller's record as it was passed in.
    EXPECT_EQ (missing.info, before);
}

// An RF64 file states its sample data's size in its "ds64" chunk and leaves 0xFFFFFFFF in the
// "data" chunk's: one past 4 GiB holds what "ds64" states, not the 4 GiB the 32-bit field can.
// The file is sparse: none of its 4.3 GB of samples is written.
TEST (VAudioFileIORead, Rf64PastFourGibibytesHoldsWhatItsDs64ChunkStates)
{
    constexpr int rate = 96000, channels = 8, bits = 24, frameBytes = channels * bits / 8;
    // 180,000,000 frames of 24 bytes make 4,320,000,000 bytes, about 25 million more than 32 bits
    // can count. A reader that trusted the "data" chunk's field would end near frame 178,956,970.
    constexpr juce::int64 frames = 180'000'000, dataBytes = frames * frameBytes;
    juce::MemoryOutputStream header;
    header.write ("RF64", 4);
    // Written as 0xFFFFFFFF, which in RF64 refers the reader to the 64-bit size in "ds64".
    header.writeInt (-1);
    header.write ("WAVE", 4);
    header.write ("ds64", 4);
    // Three 64-bit sizes and the 32-bit count of table entries: 3 * 8 + 4.
    header.writeInt (28);
    // Everything after the first 8 bytes: "WAVE" (4), the "ds64" chunk (8 + 28), the "fmt " chunk
    // (8 + 16), the "data" header (8) and the samples.
    header.writeInt64 (4 + 36 + 24 + 8 + dataBytes); // the RIFF size
    header.writeInt64 (dataBytes);
    header.writeInt64 (frames);
    header.writeInt (0); // no table
    header.write ("fmt ", 4);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (channels);
    header.writeInt (rate);
    header.writeInt (rate * frameBytes);
    header.writeShort (frameBytes);
    header.writeShort (bits);
    header.write ("data", 4);
    header.writeInt (-1);

    TempFolder temp;
    const auto file = temp["large.wav"];
    ASSERT_TRUE (file.replaceWithData (header.getData(), header.getDataSize()));
    // Here truncate lengthens the file, from the 80-byte header to 4,320,000,080 bytes. The added
    // part reads as zeros, so the header's sizes match a real file length.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) ((juce::int64) header.getDataSize() + dataBytes)), 0);

    VAudioFileInfo info;
    VAudioFileTags tags;
    // Keeps the pointer type that createReader returns, because getStatedLength, readAudio and
    // endsBy are not part of the juce::AudioFormatReader that Opened holds.
    auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->lengthInSamples, frames);
    EXPECT_EQ (reader->getStatedLength(), frames);
    // The last frames are there, and the audio ends after them.
    juce::AudioBuffer<float> block (channels, 100);
    // Asks for 100 frames with only 10 left, so the count returned must stop at the true end.
    EXPECT_EQ (reader->readAudio (block, frames - 10, 100), 10);
    EXPECT_TRUE (reader->endsBy (frames));
}
