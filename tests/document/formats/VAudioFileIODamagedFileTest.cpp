// Damaged files found by the fuzzers (fuzz/): each must open as a sane reader or not at all.
#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"
#include "KlangornTestSupport.h"

#include "document/formats/VAudioFormatManager.h"
#include "document/formats/VSoundFileReader.h"

#include <cstring>
#include <vector>

namespace
{
void appendChunk (juce::MemoryOutputStream& out, const char* id, juce::uint32 declaredLength, const void* body, size_t size)
{
    out.write (id, 4);
    out.writeInt ((int) declaredLength);
    out.write (body, size);
}

/** A mono 16-bit WAV of four samples with one more chunk between "fmt " and "data": its header
    claims declaredLength bytes, and it holds the given bytes. */
juce::MemoryBlock wavWithChunk (const char* id, juce::uint32 declaredLength, const void* data, size_t size)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    const juce::int16 fmt[] = { 1, 1, (juce::int16) 44100, 0, (juce::int16) (44100 * 2), 0, 2, 16 };
    appendChunk (body, "fmt ", 16, fmt, sizeof (fmt));
    appendChunk (body, id, declaredLength, data, size);
    const juce::int16 samples[] = { 1000, -1000, 2000, -2000 };
    appendChunk (body, "data", sizeof (samples), samples, sizeof (samples));

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

/** The WAV above with a "smpl" chunk of 36 bytes that claims declaredLength. */
juce::MemoryBlock wavWithSampleChunkClaiming (juce::uint32 declaredLength)
{
    const char smpl[36] = {};
    return wavWithChunk ("smpl", declaredLength, smpl, sizeof (smpl));
}

/** The WAV above with a "LIST" chunk holding one sub-chunk of six bytes that claims
    declaredLength. */
juce::MemoryBlock wavWithListEntryClaiming (juce::uint32 declaredLength)
{
    juce::MemoryOutputStream list;
    list.write ("INFO", 4);
    appendChunk (list, "IXYZ", declaredLength, "Album", 6);
    return wavWithChunk ("LIST", (juce::uint32) list.getDataSize(), list.getData(), list.getDataSize());
}

/** A mono AIFF at 44.1 kHz whose header claims the given bits per sample, with the given 16-bit
    words (big-endian) as its frames, each word repeated to fill a frame; extraChunks go between
    the "COMM" and the "SSND" chunk. */
juce::MemoryBlock aiffFile (int bits, std::initializer_list<juce::int16> words, const juce::MemoryBlock& extraChunks = {})
{
    const int bytesPerFrame = juce::jmax (2, bits / 8);
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    body.write ("COMM", 4);
    body.writeIntBigEndian (18);
    body.writeShortBigEndian (1);
    body.writeIntBigEndian ((int) words.size());
    body.writeShortBigEndian ((short) bits);
    const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    body.write (rate44100, sizeof (rate44100));
    body.write (extraChunks.getData(), extraChunks.getSize());
    body.write ("SSND", 4);
    body.writeIntBigEndian (8 + bytesPerFrame * (int) words.size());
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    for (auto word : words)
        for (int i = 0; i < bytesPerFrame; i += 2)
            body.writeShortBigEndian (word);

    juce::MemoryOutputStream file;
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

/** An AIFF chunk: the id, the declared length, then the 16-bit big-endian words as its body. */
juce::MemoryBlock aiffChunk (const char* id, juce::uint32 declaredLength, std::initializer_list<juce::uint16> words)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeIntBigEndian ((int) declaredLength);
    for (auto word : words)
        out.writeShortBigEndian ((short) word);
    return out.getMemoryBlock();
}

std::unique_ptr<juce::AudioFormatReader> openAiff (const juce::File& file, const juce::MemoryBlock& data)
{
    if (! file.replaceWithData (data.getData(), data.getSize()))
        return nullptr;
    VAudioFileInfo info;
    VAudioFileTags tags;
    return VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags);
}

/** An intact file opens through JUCE's reader with all its frames; a damaged one through the
    libsndfile reader with no more frames than it holds, or not at all. */
void expectReaderForFile (juce::AudioFormatReader* reader, bool damaged, const juce::String& juceFormat, juce::int64 frames)
{
    if (! damaged)
    {
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), juceFormat);
        EXPECT_EQ (reader->lengthInSamples, frames);
    }
    else if (reader != nullptr)
    {
        EXPECT_NE (dynamic_cast<VSoundFileReader*> (reader), nullptr) << reader->getFormatName();
        EXPECT_LE (reader->lengthInSamples, frames);
    }
}
} // namespace

// JUCE's WAV reader allocated the claimed 3 GB for the chunk (the 32-bit build then wrote to the
// failed allocation); such a file now goes to the libsndfile reader, or opens not at all.
TEST (VAudioFileIODamagedFile, WavChunkLongerThanTheFileDoesNotReachJuceReader)
{
    klangorn::test::TempFolder temp;
    struct Case
    {
        juce::uint32 declared;
        bool damaged;
    };
    for (const auto c : { Case { 36, false }, Case { 3199803965u, true }, Case { 0xFFFFFFF0u, true } })
    {
        SCOPED_TRACE (c.declared);
        const auto file = temp["smpl.wav"];
        const auto data = wavWithSampleChunkClaiming (c.declared);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags);
        expectReaderForFile (reader.get(), c.damaged, "WAV file", 4);
    }
}

// JUCE's AIFF reader looped forever reading a header that claims 65304 bits per sample (a frame
// wider than its read buffer), and read 12-bit samples as if they were 8-bit. Depths it cannot
// convert now go to the libsndfile reader, which reads 12-bit samples from their 16-bit words.
TEST (VAudioFileIODamagedFile, AiffSampleDepthJuceCannotReadGoesToLibsndfile)
{
    klangorn::test::TempFolder temp;
    struct Case
    {
        int bits;
        const char* reader; // none: no reader at all
    };
    for (const auto c : { Case { 16, "AIFF file" }, Case { 12, "libsoundfile" }, Case { 65304, nullptr } })
    {
        SCOPED_TRACE (c.bits);
        auto reader = openAiff (temp["depth.aiff"], aiffFile (c.bits, { 0x1230, -0x4560 }));
        if (c.reader == nullptr)
        {
            EXPECT_EQ (reader, nullptr) << reader->getFormatName();
            continue;
        }
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.reader);
        ASSERT_EQ (reader->lengthInSamples, 2);
        juce::AudioBuffer<float> buffer (1, 2);
        ASSERT_TRUE (reader->read (&buffer, 0, 2, 0, true, false));
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0x1230 / 32768.0f);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 1), -0x4560 / 32768.0f);
    }
}

// JUCE's AIFF reader allocated an "INST" chunk at its claimed length (in the 32-bit build it then
// read the file into a few bytes) and ran through up to 65535 notes of a "COMT" or "MARK" chunk
// whatever the chunk held (270 bytes took 8 s to open). Such files go to the libsndfile reader,
// or open not at all; sound chunks still reach JUCE's reader.
TEST (VAudioFileIODamagedFile, AiffChunkClaimingMoreThanItHoldsDoesNotReachJuceReader)
{
    klangorn::test::TempFolder temp;
    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
        bool damaged;
    };
    const Case cases[] = {
        // One comment: time stamp, marker id, an empty text.
        { "one comment", aiffChunk ("COMT", 10, { 1, 0, 0, 0, 0 }), false },
        { "comment count past the chunk", aiffChunk ("COMT", 10, { 0xffff, 0, 0, 0, 0 }), true },
        { "marker count past the chunk", aiffChunk ("MARK", 10, { 0xffff, 0, 0, 0, 0 }), true },
        { "instrument longer than the file", aiffChunk ("INST", 0xfffffff0u, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = openAiff (temp["chunk.aiff"], aiffFile (16, { 0x1230, -0x4560 }, c.chunk));
        expectReaderForFile (reader.get(), c.damaged, "AIFF file", 2);
    }
}

// libsndfile looped forever on a list entry claiming 0xfffffff3 bytes (a WAV that JUCE's reader
// declined went on to it; so does any RIFF file under a name no other reader takes). Such a file
// now opens not at all; a sound list still opens through libsndfile.
TEST (VAudioFileIODamagedFile, RiffListEntryLongerThanItsListDoesNotReachLibsndfile)
{
    klangorn::test::TempFolder temp;
    for (const auto declared : { 6u, 0xfffffff3u, 7u })
    {
        SCOPED_TRACE (declared);
        const auto file = temp["list.snd"];
        const auto data = wavWithListEntryClaiming (declared);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags);
        if (declared != 6u)
        {
            EXPECT_EQ (reader, nullptr) << reader->getFormatName();
            continue;
        }
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "libsoundfile");
        EXPECT_EQ (reader->lengthInSamples, 4);
    }
}

// fuzz_reader_wav: an INFO list whose first entry has no valid id and claims more than the list.
// JUCE's reader reads on in steps of four bytes and finds the entries inside that first one;
// replacing its entries with ours removed keys from the array being walked (a use after free,
// and every other key was skipped). None of those entries is in the list as a walker sees it.
TEST (VAudioFileIODamagedFile, InfoListThatJuceReadsOutOfStepKeepsNoneOfItsEntries)
{
    juce::MemoryOutputStream list;
    list.write ("INFO", 4);
    list.write ("AT\0\x0c", 4);
    list.writeInt (0x5249);
    for (const auto* id : { "INAM", "ICMT", "IART", "ICOP" })
    {
        list.write (id, 4);
        list.writeInt (4);
        list.write ("abc\0", 4);
    }
    const auto data = wavWithChunk ("LIST", (juce::uint32) list.getDataSize(), list.getData(), list.getDataSize());

    klangorn::test::TempFolder temp;
    const auto file = temp["info.wav"];
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    VAudioFileInfo info;
    VAudioFileTags tags;
    auto reader = VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4);
    for (const auto& key : reader->metadataValues.getAllKeys())
        EXPECT_FALSE ((key.length() <= 4 && key.startsWithChar ('I')) || key == "AT") << key;
}

// fuzz_reader_mp3 crashed the MPEG audio reader in libswresample: a stream that switches from
// stereo to mono frames handed the converter, set up for two channels, a frame of one. Such
// frames now read as silence of their length; the frames of the first layout keep their sound.
TEST (VAudioFileIODamagedFile, MpegStreamSwitchingChannelCountReadsWithoutCrashing)
{
    klangorn::test::TempFolder temp;
    for (const auto channels : { 1, 2 })
        ASSERT_TRUE (klangorn::test::runTool ({ "sox", "-r", "22050", "-c", juce::String (channels), "-n", "-b", "16",
                                                temp["part.wav"].getFullPathName(), "synth", "0.5", "sine", "440" })
                     && klangorn::test::runTool ({ "lame", "--quiet", "-t", "-b", "64", temp["part.wav"].getFullPathName(),
                                                   temp["part" + juce::String (channels) + ".mp3"].getFullPathName() }));
    juce::MemoryBlock joined;
    temp["part2.mp3"].loadFileAsData (joined);
    juce::MemoryBlock second;
    temp["part1.mp3"].loadFileAsData (second);
    joined.append (second.getData(), second.getSize());
    const auto file = temp["switching.mp3"];
    ASSERT_TRUE (file.replaceWithData (joined.getData(), joined.getSize()));

    VAudioFileInfo info;
    VAudioFileTags tags;
    auto reader = VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    const int length = (int) reader->lengthInSamples;
    ASSERT_GT (length, 22050);
    juce::AudioBuffer<float> buffer (2, length);
    ASSERT_TRUE (reader->read (&buffer, 0, length, 0, true, false));
    EXPECT_GT (buffer.getMagnitude (0, 2000, 8000), 0.3f);
    EXPECT_EQ (buffer.getMagnitude (0, length - 8000, 4000), 0.0f);
}

// fuzz_reader_aiff: a FORM whose size ends before its "SSND" chunk. JUCE's reader kept the
// "COMM" chunk's count and read the header bytes as sound; the file holds as many frames as
// ffmpeg decodes of it, none.
TEST (VAudioFileIODamagedFile, AiffWhoseFormEndsBeforeItsSoundHoldsWhatFfmpegDecodes)
{
    klangorn::test::TempFolder temp;
    const auto intact = aiffFile (16, { 0x1230, -0x4560, 0x789a });
    constexpr int commEnd = 4 + 8 + 18; // the form type, then the "COMM" chunk
    for (const int formSize : { (int) intact.getSize() - 8, commEnd })
    {
        SCOPED_TRACE (formSize);
        auto data = intact;
        const juce::uint8 size[] = { (juce::uint8) (formSize >> 24), (juce::uint8) (formSize >> 16), (juce::uint8) (formSize >> 8),
                                     (juce::uint8) formSize };
        data.copyFrom (size, 4, sizeof (size));
        const auto file = temp["form.aiff"];
        const auto decoded = temp["form.raw"];
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        ASSERT_TRUE (klangorn::test::runTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-f", "s16le",
                                                decoded.getFullPathName() }));
        const auto peerFrames = decoded.getSize() / 2;

        auto reader = openAiff (file, data);
        const juce::int64 ours = reader != nullptr ? reader->lengthInSamples : 0;
        EXPECT_EQ (ours, peerFrames);
        if (reader != nullptr && ours > 0)
        {
            juce::AudioBuffer<float> buffer (1, (int) ours);
            ASSERT_TRUE (reader->read (&buffer, 0, (int) ours, 0, true, false));
            EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0x1230 / 32768.0f);
        }
    }
}

namespace
{
struct IffChunk
{
    const char* id;
    juce::MemoryBlock body;
};

/** An AIFF of the chunks in order, sized by the bytes it holds; padded puts the zero byte after
    each chunk of odd length, as the format asks, else the file lacks it. */
juce::MemoryBlock aiffOfChunks (const std::vector<IffChunk>& chunks, bool padded)
{
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    for (const auto& chunk : chunks)
    {
        body.write (chunk.id, 4);
        body.writeIntBigEndian ((int) chunk.body.getSize());
        body.write (chunk.body.getData(), chunk.body.getSize());
        if (padded && (chunk.body.getSize() & 1) != 0)
            body.writeByte (0);
    }
    juce::MemoryOutputStream file;
    file.write ("FORM", 4);
    file.writeIntBigEndian ((int) body.getDataSize());
    file.write (body.getData(), body.getDataSize());
    return file.getMemoryBlock();
}

juce::MemoryBlock textBody (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); }

} // namespace

// A chunk of odd length is followed by a pad byte; a file that lacks it before its sound (its
// writer forgot, and sized the FORM by what it wrote) was refused. With or without its pad bytes
// it reads with the samples ffmpeg decodes of it, wherever the odd chunk is: before "COMM",
// between "COMM" and "SSND", the sound itself, after it, or last.
TEST (VAudioFileIODamagedFile, AiffLackingThePadByteOfAnOddChunkReadsAsFfmpegDecodesIt)
{
    klangorn::test::TempFolder temp;
    constexpr int frames = 1001;
    const auto comm = [] (int channels, int bits)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian ((short) bits);
        const unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        out.write (rate44100, sizeof (rate44100));
        return out.getMemoryBlock();
    };
    // A sweep: 16-bit stereo (an even sound chunk) or 8-bit mono (odd: 8 + 1001 bytes).
    const auto ssnd = [] (int channels, int bits)
    {
        juce::MemoryOutputStream out;
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto value = klangorn::test::sweepSample (i, c, 44100.0) * 0.9f;
                if (bits == 8)
                    out.writeByte ((char) juce::roundToInt (value * 127.0f));
                else
                    out.writeShortBigEndian ((short) juce::roundToInt (value * 32767.0f));
            }
        return out.getMemoryBlock();
    };
    const IffChunk stereoComm { "COMM", comm (2, 16) }, stereoSound { "SSND", ssnd (2, 16) };
    const IffChunk monoComm { "COMM", comm (1, 8) }, monoSound { "SSND", ssnd (1, 8) };
    const IffChunk name { "NAME", textBody ("tone") }, oddName { "NAME", textBody ("sweep") };
    const IffChunk oddAnnotation { "ANNO", textBody ("made here") }, annotation { "ANNO", textBody ("even") };
    const IffChunk oddApplication { "APPL", textBody ("kgrn!") };
    // The AIFF-C version and one byte more.
    const IffChunk oddVersion { "FVER", textBody ("\xa2\x80\x51\x40v") };

    const struct { const char* name; std::vector<IffChunk> chunks; } cases[] = {
        { "odd name before the sound", { stereoComm, oddName, stereoSound } },
        { "odd application chunk first", { oddApplication, stereoComm, stereoSound } },
        { "odd version chunk first", { oddVersion, stereoComm, stereoSound } },
        { "odd version chunk before the sound", { stereoComm, oddVersion, stereoSound } },
        { "two odd chunks in a row", { stereoComm, oddName, oddAnnotation, stereoSound } },
        { "odd sound chunk followed by another", { monoComm, monoSound, annotation } },
        { "odd annotation after the sound", { stereoComm, stereoSound, oddAnnotation, name } },
        { "odd chunk last", { stereoComm, stereoSound, oddAnnotation } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // ffmpeg reads one form or both (it reads an odd "FVER" chunk only without its pad byte,
        // a name or an annotation only with it): what it reads of either is the reference.
        std::vector<juce::AudioBuffer<float>> peers;
        for (const bool withPads : { true, false })
        {
            const auto file = temp[withPads ? "padded.aiff" : "unpadded.aiff"];
            const auto bytes = aiffOfChunks (c.chunks, withPads);
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            if (auto peer = klangorn::test::decodeWithFfmpeg (file); peer.getNumSamples() > 0)
                peers.push_back (std::move (peer));
        }
        ASSERT_FALSE (peers.empty()) << "ffmpeg reads neither form";
        const auto& expected = peers.front();
        ASSERT_EQ (expected.getNumSamples(), frames);
        EXPECT_TRUE (klangorn::test::sameSamples (peers.back(), expected)) << "ffmpeg's two decodes";

        for (const bool withPads : { true, false })
        {
            SCOPED_TRACE (withPads ? "with its pad bytes" : "without them");
            auto reader = openAiff (temp["odd.aiff"], aiffOfChunks (c.chunks, withPads));
            ASSERT_NE (reader, nullptr);
            ASSERT_EQ (reader->lengthInSamples, frames);
            juce::AudioBuffer<float> buffer ((int) reader->numChannels, frames);
            ASSERT_TRUE (reader->read (&buffer, 0, frames, 0, true, true));
            EXPECT_TRUE (klangorn::test::sameSamples (buffer, expected));
        }
    }
}
