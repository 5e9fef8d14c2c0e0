/*
 * Writes audio through VAudioFileIO::createWriter, reads it back with createReader and compares
 * samples, record and tags, bit for bit where the codec is lossless. Sources come from sine and,
 * for exact comparison, quantised; writeAll sends them through a writer in blocks and closes the
 * file before a test opens it again. Some tests look at the stored bytes instead, such as FLAC
 * frames, INFO texts or the bit rate in a Vorbis header. The rest check which records are refused
 * before a file exists, and that a write failing underneath reaches the caller's shared flag.
 */
#include "AudioFixtures.h"
#include "FileSizeLimit.h"
#include "KlangornTestSupport.h"

#include "document/formats/VAudioFileIO.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/formats/VFlacWriter.h"
#include "document/formats/VTagFile.h"

#include <csignal>
#include <sys/resource.h>

using namespace klangorn::test;

namespace
{
// Loud peaks at 0.99 of full scale, else half scale: samples at or above half scale are where a
// truncating float to integer conversion goes one step low.
juce::AudioBuffer<float> sine (int channels, int frames, double rate, bool loud = false)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    // sineSample peaks at half scale, so a factor of 1.98 brings the peak to 0.99. That stays
    // below full scale, and even at 8 bits it rounds to step 127 (0.99 * 128 = 126.72) without
    // clipping.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, (loud ? 1.98f : 1.0f) * sineSample (i, c, rate));
    return buffer;
}

// Integer steps of the given depth, so PCM and FLAC can be compared bit for bit.
juce::AudioBuffer<float> quantised (const juce::AudioBuffer<float>& source, int bits)
{
    juce::AudioBuffer<float> result (source);
    // 32-bit files hold floats, so there are no integer steps to round to. Returning here also
    // keeps the shift below within an int's range.
    if (bits >= 32)
        return result;
    // Steps per unit: 32768 for 16 bits, so a sample of 0.3 becomes 9830 / 32768. Nothing is
    // clipped here, so a source at 1.0 would land one step above the highest integer.
    const float scale = (float) (1 << (bits - 1));
    for (int c = 0; c < result.getNumChannels(); ++c)
        for (int i = 0; i < result.getNumSamples(); ++i)
            result.setSample (c, i, std::round (result.getSample (c, i) * scale) / scale);
    return result;
}

// True only if a writer was made and took every block. The writer is destroyed on return, which
// closes the file, so callers may read it straight away.
bool writeAll (const juce::File& file, const VAudioFileInfo& info, const VAudioFileTags& tags, const juce::AudioBuffer<float>& audio)
{
    auto writer = VAudioFileIO::createWriter (file.getFullPathName(), info, tags);
    if (writer == nullptr)
        return false;
    // Blocks of 3000 frames make the writer carry its state over several calls: 20000 frames go
    // out as six full blocks and one of 2000.
    for (int p = 0; p < audio.getNumSamples(); p += 3000)
        if (! writer->writeFromAudioSampleBuffer (audio, p, juce::jmin (3000, audio.getNumSamples() - p)))
            return false;
    // flush is called for every codec, as it stands on the left, but its result decides only for
    // MP3. For the others the accepted blocks are enough.
    return writer->flush() || info.codec != codecMP3;
}
} // namespace

TEST (VAudioFileIOWrite, EveryWritableFormatRoundTrips)
{
    TempFolder temp;
    // The title lies outside ASCII, so a text conversion that drops or mangles UTF-8 anywhere on
    // the way shows up in the comparison.
    const VAudioFileTags tags { juce::String::fromUTF8 ("\xe6\xb5\x8b\xe8\xaf\x95"), "The Artist", "The Album" };
    const VAudioFileTags none;

    struct Case
    {
        const char* name;
        VAudioFileInfo info;
        // The depth reported when reading, which can differ from the one asked for: the MP3 is
        // written from a 16-bit record and read back as 32 bits.
        int readBits;
        // A negative value marks the MP3 case, where only the length is compared.
        float tolerance; // 0: bit-exact
        // What comes back from the tags given to createWriter. AIFF and FLAC are expected to
        // return none; FLAC gets its tags from VTagFile once the file is closed, as a later test
        // shows.
        VAudioFileTags expectedTags;
    };
    const Case cases[] = {
        { "s8.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 8), 8, 0.0f, tags },
        { "s16.wav", VAudioFileInfo::make (codecPCM, formatWAV, 48000, 1, 16), 16, 0.0f, tags },
        { "s24.wav", VAudioFileInfo::make (codecPCM, formatWAV, 96000, 2, 24), 24, 0.0f, tags },
        { "f32.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 3, 32), 32, 0.0f, tags },
        { "s16.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16), 16, 0.0f, none },
        { "s24.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 22050, 1, 24), 24, 0.0f, none },
        { "s16.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), 16, 0.0f, none },
        { "s24.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 48000, 1, 24), 24, 0.0f, none },
        { "tone.ogg", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 16, 128000), 16, 0.05f, tags },
        { "tone.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 192000), 32, -1.0f, tags },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp[c.name];
        const int frames = 20000;
        const bool exact = c.tolerance == 0.0f;
        // Rounding the source to the written depth first makes an exact comparison possible: the
        // file can then hold each sample unchanged. Only the bit-exact cases get the loud sine.
        const auto source = quantised (sine (c.info.numChannels, frames, c.info.sampleRate, exact), c.info.bitsPerSample);
        ASSERT_TRUE (writeAll (file, c.info, tags, source));
        if (c.info.format == formatMP3) // the save writes MP3 tags through TagLib after closing
            ASSERT_TRUE (VTagFile::writeTags (file.getFullPathName(), tags));

        VAudioFileInfo info;
        VAudioFileTags readTags;
        auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, readTags);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.format, c.info.format);
        EXPECT_EQ (info.codec, c.info.codec);
        EXPECT_EQ (info.sampleRate, c.info.sampleRate);
        EXPECT_EQ (info.numChannels, c.info.numChannels);
        EXPECT_EQ (info.bitsPerSample, c.readBits);
        EXPECT_EQ (readTags, c.expectedTags);

        if (c.tolerance < 0.0f) // MP3: encoder delay shifts the samples; the length grows by it
        {
            // The samples are out of step with the source by the encoder's delay, so comparing
            // them one by one would fail even for a good file.
            EXPECT_NEAR ((double) info.lengthInSamples, frames, 2400.0);
            continue;
        }
        // Must hold before the read below, which takes exactly this many frames.
        ASSERT_EQ (info.lengthInSamples, frames);
        juce::AudioBuffer<float> back (c.info.numChannels, frames);
        ASSERT_TRUE (reader->read (&back, 0, frames, 0, true, true));
        for (int ch = 0; ch < c.info.numChannels; ++ch)
            for (int i = 0; i < frames; ++i)
                if (c.tolerance == 0.0f)
                    ASSERT_EQ (back.getSample (ch, i), source.getSample (ch, i)) << "channel " << ch << " frame " << i;
                else
                    ASSERT_NEAR (back.getSample (ch, i), source.getSample (ch, i), c.tolerance) << "channel " << ch << " frame " << i;
    }
}

TEST (VAudioFileIOWrite, IntegerDepthsRoundHalfAwayFromZeroAndClip)
{
    TempFolder temp;
    // Values in steps of the written depth, and the integer each must come back as.
    struct Value { double steps; double expected; };
    // The number of steps from zero to full scale: 128 for 8 bits, 32768 for 16.
    const auto top = [] (int bits) { return std::ldexp (1.0, bits - 1); };

    for (const auto& info : { VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 8), VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 16),
                              VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 24), VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 1, 16) })
    {
        const double scale = top (info.bitsPerSample);
        // With 8 bits the scale is 128: 126.5 steps round to 127, while 127.5 would round to 128
        // and is held at 127. Below zero the range goes one step further, so -128.5 ends at -128.
        // The pairs at 0.5, 1.5 and 2.5 tell rounding away from zero from rounding to even, which
        // would give 0, 2 and 2. NaN must become silence.
        const std::vector<Value> values = {
            { 0.5, 1 }, { -0.5, -1 }, { 1.5, 2 }, { -1.5, -2 }, { 2.5, 3 }, { -2.5, -3 },
            { 0.4999, 0 }, { -0.4999, 0 }, { 1e-30, 0 }, { -1e-30, 0 },
            { scale - 1.5, scale - 1 }, { scale - 0.5, scale - 1 }, { 2 * scale, scale - 1 },
            { -scale - 0.5, -scale }, { -2 * scale, -scale }, { std::nan (""), 0 },
        };
        SCOPED_TRACE (info.bitsPerSample);
        juce::AudioBuffer<float> audio (1, (int) values.size());
        // The scale is a power of two, so 0.5 / 128 is exact in a float and stays a true tie when
        // the writer multiplies it back.
        for (size_t i = 0; i < values.size(); ++i)
            audio.setSample (0, (int) i, (float) (values[i].steps / scale));

        const auto file = temp[info.format == formatFLAC ? "steps.flac" : "steps.wav"];
        // Three depths share the name "steps.wav", so the file of the pass before is removed
        // first.
        file.deleteFile();
        ASSERT_TRUE (writeAll (file, info, {}, audio));
        VAudioFileInfo readInfo;
        VAudioFileTags readTags;
        auto reader = VAudioFileIO::createReader (file.getFullPathName(), readInfo, readTags);
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> back (1, (int) values.size());
        ASSERT_TRUE (reader->read (&back, 0, back.getNumSamples(), 0, true, true));
        // Multiplying by the same scale gives back whole steps without rounding, so the values can
        // be compared for equality.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ ((double) back.getSample (0, (int) i) * scale, values[i].expected) << "steps " << values[i].steps;
    }
}

TEST (VAudioFileIOWrite, FlacFramesMatchJucesWriterAndTagsFitInPlace)
{
    // The same frames as JUCE's FLAC writer makes (its settings), behind a padding block that
    // takes the tags without moving the audio.
    TempFolder temp;
    // Rounded to 16-bit steps first, so both encoders get the same integers, however each of them
    // converts floats.
    const auto audio = quantised (sine (2, 100000, 44100.0, true), 16);
    const auto ours = temp["ours.flac"], juces = temp["juce.flac"];
    ASSERT_TRUE (writeAll (ours, VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), {}, audio));
    {
        // The scope ends before the files are loaded, because JUCE's writer completes its file
        // when it is destroyed.
        auto stream = std::make_unique<juce::FileOutputStream> (juces);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // Once made, the writer owns the stream and deletes it, so the unique_ptr has to let go.
        // This comes after the null check: without a writer, the stream still belongs to the
        // unique_ptr.
        stream.release();
        juce::AudioBuffer<int> words (2, audio.getNumSamples());
        // JUCE's integer writer expects samples in the top bits of a 32-bit word, hence the factor
        // of 65536: 0.5 becomes 16384 and then 1,073,741,824.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                words.setSample (c, i, (int) std::lround (audio.getSample (c, i) * 32768.0f) * 65536);
        // Passes all 100000 frames at once, while writeAll sent blocks of 3000. Equal files
        // therefore also show that the block size leaves no trace in the encoded frames.
        ASSERT_TRUE (writer->write (const_cast<const int**> (words.getArrayOfWritePointers()), audio.getNumSamples()));
    }

    juce::MemoryBlock ourBytes, juceBytes;
    ASSERT_TRUE (ours.loadFileAsData (ourBytes));
    ASSERT_TRUE (juces.loadFileAsData (juceBytes));
    const auto ourStart = findFlacFirstFrame (ourBytes), juceStart = findFlacFirstFrame (juceBytes);
    ASSERT_LT (juceStart, juceBytes.getSize());
    // The metadata may differ only by the padding block: its 4-byte header and paddingBytes of
    // content.
    ASSERT_EQ (ourStart, juceStart + 4 + VFlacWriter::paddingBytes);
    // Comes before the memcmp, which reads as many bytes from our file as JUCE's holds.
    ASSERT_EQ (ourBytes.getSize() - ourStart, juceBytes.getSize() - juceStart);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (ourBytes.getData()) + ourStart,
                            static_cast<const char*> (juceBytes.getData()) + juceStart, juceBytes.getSize() - juceStart), 0);
    // STREAMINFO's fields after its block header: block and frame sizes, format, length and MD5.
    EXPECT_EQ (std::memcmp (static_cast<const char*> (ourBytes.getData()) + 8, static_cast<const char*> (juceBytes.getData()) + 8, 34), 0);

    const VAudioFileTags tags { juce::String::fromUTF8 ("\xe6\xb5\x8b\xe8\xaf\x95"), "The Artist", "The Album" };
    ASSERT_TRUE (VTagFile::writeTags (ours.getFullPathName(), tags));
    // An unchanged size means that the tags went into the padding. A rewrite that moved the audio
    // would have changed it.
    EXPECT_EQ (ours.getSize(), (juce::int64) ourBytes.getSize());
    EXPECT_EQ (VTagFile::readTags (ours.getFullPathName()), tags);
    VAudioFileInfo info;
    VAudioFileTags readTags;
    // Decodes the tagged file in full, to show that the edit left the audio after the padding as
    // it was.
    auto reader = VAudioFileIO::createReader (ours.getFullPathName(), info, readTags);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (info.lengthInSamples, audio.getNumSamples());
    juce::AudioBuffer<float> back (2, audio.getNumSamples());
    ASSERT_TRUE (reader->read (&back, 0, audio.getNumSamples(), 0, true, true));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (back.getSample (c, i), audio.getSample (c, i)) << c << " " << i;
}

TEST (VAudioFileIOWrite, WavKeepsTheAlbumInInfoWithoutAnAxmlChunk)
{
    TempFolder temp;
    const auto file = temp["tags.wav"];
    // An album of any length: JUCE would assert that an "ISRC" is a 12-character recording code.
    ASSERT_TRUE (writeAll (file, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 16), { "T", "A", "An album of some length" },
                           sine (1, 100, 44100)));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    // Searches the raw bytes by length, because a WAV contains zero bytes at which a C string
    // search would stop.
    const auto contains = [&] (const char* text)
    { return std::search (data, data + bytes.getSize(), text, text + std::strlen (text)) != data + bytes.getSize(); };
    EXPECT_TRUE (contains ("INFO"));
    EXPECT_TRUE (contains ("ISRC"));
    EXPECT_TRUE (contains ("An album of some length"));
    // JUCE puts a recording code into an "axml" chunk, so its absence shows that the album was not
    // taken for one.
    EXPECT_FALSE (contains ("axml"));

    // Other programs see the album.
    juce::ChildProcess probe;
    // These options make ffprobe print the bare value without key or section lines; trim then
    // removes the line end.
    ASSERT_TRUE (probe.start (juce::StringArray { "ffprobe", "-v", "error", "-show_entries", "format_tags=album", "-of",
                                                  "default=noprint_wrappers=1:nokey=1", file.getFullPathName() }));
    EXPECT_EQ (probe.readAllProcessOutput().trim(), "An album of some length");

    // Ogg keeps the three as Vorbis comments.
    const auto ogg = temp["tags.ogg"];
    ASSERT_TRUE (writeAll (ogg, VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 16, 128000), { "T", "A", "B" }, sine (2, 4410, 44100)));
    // Refills the block used for the WAV, which can move its memory. The loop below therefore
    // fetches its own pointer instead of using data again.
    ASSERT_TRUE (ogg.loadFileAsData (bytes));
    for (auto comment : { "TITLE=T", "ARTIST=A", "ALBUM=B" })
    {
        const auto* d = static_cast<const char*> (bytes.getData());
        EXPECT_NE (std::search (d, d + bytes.getSize(), comment, comment + std::strlen (comment)), d + bytes.getSize()) << comment;
    }
}

// A constant Vorbis stream is written at the chosen rate, whichever rate libvorbis holds, and
// states it as the nominal rate of its identification header; a record without a rate gets the
// lowest offered.
TEST (VAudioFileIOWrite, VorbisBitRateIsTheStreamsNominalRate)
{
    TempFolder temp;
    // Returns the nominal rate in bits per second, or -1 if the file cannot be read or holds no
    // complete identification header.
    const auto nominalBitRate = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return -1;
        // "\x01vorbis", version (4), channels (1), rate (4), maximum (4), nominal (4), little-endian.
        const auto* d = static_cast<const char*> (bytes.getData());
        const char id[] = "\x01vorbis";
        // Compares 7 bytes, as the array's closing zero is not part of the header.
        const auto* found = std::search (d, d + bytes.getSize(), id, id + 7);
        // The fields up to the nominal rate take 4 + 1 + 4 + 4 + 4 = 17 bytes. If nothing was
        // found, found is the end of the data, so this test covers that case too.
        if (found + 7 + 17 > d + bytes.getSize())
            return -1;
        // Skips version, channels, rate and maximum: 4 + 1 + 4 + 4 = 13 bytes.
        return (int) juce::ByteOrder::littleEndianInt (found + 7 + 13);
    };

    struct Case { int chosen, nominal; };
    const Case cases[] = { { 192000, 192000 }, { 500000, 500000 }, { 64000, 64000 }, { 150000, 150000 }, { 0, 48000 } };
    // Filled in the order of the cases: index 0 is 192000, 1 is 500000 and 2 is 64000. The
    // comparisons at the end rely on this.
    juce::Array<juce::int64> sizes;
    for (const auto& c : cases)
    {
        const auto file = temp["rate-" + juce::String (c.chosen) + ".ogg"];
        ASSERT_TRUE (writeAll (file, VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 16, c.chosen), {}, sine (2, 44100, 44100)));
        EXPECT_EQ (nominalBitRate (file), c.nominal) << c.chosen;
        sizes.add (file.getSize());
    }
    // Higher qualities spend more bytes on the same audio.
    EXPECT_LT (sizes[2], sizes[0]);
    EXPECT_LT (sizes[0], sizes[1]);
}

TEST (VAudioFileIOWrite, RecordsWithoutAWriterAreRefused)
{
    TempFolder temp;
    const auto target = temp["target.bin"];
    struct Case { const char* name; VAudioFileInfo info; };
    // Most entries change a single property of a record that could otherwise be written, so a
    // failure points to the rule that let it through.
    const Case cases[] = {
        { "PCM into raw", VAudioFileInfo::make (codecPCM, formatRawPCM, 44100, 2, 16) },
        { "ALAC", VAudioFileInfo::make (codecALAC, formatM4A, 44100, 2, 16) },
        { "AAC", VAudioFileInfo::make (codecAAC, formatM4A, 44100, 2, 16, 128000) },
        { "WMA", VAudioFileInfo::make (codecWMA, formatWMA, 44100, 2, 16) },
        { "MP2", VAudioFileInfo::make (codecMP2, formatMP2, 44100, 2, 16, 128000) },
        // A codec is written in its own format only, never under another's name.
        { "MP3 into MP2", VAudioFileInfo::make (codecMP3, formatMP2, 44100, 2, 16, 128000) },
        { "Vorbis into WAV", VAudioFileInfo::make (codecVorbis, formatWAV, 44100, 2, 16, 128000) },
        { "FLAC into AIFF", VAudioFileInfo::make (codecFLAC, formatAIFF, 44100, 2, 16) },
        { "none", VAudioFileInfo::make (codecNone, formatNone, 44100, 2, 16) },
        { "32-bit AIFF", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 32) },
        { "12-bit WAV", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 12) },
        { "32-bit FLAC", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 32) },
        { "no channels", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 0, 16) },
        { "65535 channels", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 65535, 16) },
        { "rate 0", VAudioFileInfo::make (codecPCM, formatWAV, 0, 2, 16) },
        { "MP3 at 96000 Hz", VAudioFileInfo::make (codecMP3, formatMP3, 96000, 2, 16, 128000) },
        { "MP3 at 100 kbit/s", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 100000) },
        { "MP3 with 3 channels", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 3, 16, 128000) },
        { "Ogg at 7000 Hz", VAudioFileInfo::make (codecVorbis, formatOgg, 7000, 2, 16, 128000) },
        // Rates libvorbis cannot reach for the channel count and sample rate.
        { "Ogg at 96000 Hz", VAudioFileInfo::make (codecVorbis, formatOgg, 96000, 2, 16, 128000) },
        { "mono Ogg at 500 kbit/s", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 1, 16, 500000) },
        { "mono Ogg averaging 8 kbit/s", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 1, 16, 8000, 2) },
    };
    for (const auto& c : cases)
    {
        // canWrite and createWriter must agree, so that a caller can ask first and rely on the
        // answer.
        EXPECT_FALSE (VAudioFileIO::canWrite (c.info)) << c.name;
        EXPECT_EQ (VAudioFileIO::createWriter (target.getFullPathName(), c.info, {}), nullptr) << c.name;
        // The refusal has to come before the target is opened. A file left behind here would mean
        // that saving with such a record could destroy an existing one.
        EXPECT_FALSE (target.exists()) << c.name;
    }
}

TEST (VAudioFileIOWrite, FailingStreamRaisesTheFlag)
{
    TempFolder temp;
    // Files may not grow past 16 KB in this process for a while: writes beyond fail as on a full disk.
    const FileSizeLimit diskFull (16384);
    // Without the limit the writes below would succeed and the flag would stay down for the wrong
    // reason.
    ASSERT_TRUE (diskFull.isActive());

    for (const auto& info : { VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 16),
                              VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 128000), VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16) })
    {
        // Shared with the writer, so the flag can still be read after the writer is gone.
        auto failed = std::make_shared<std::atomic<bool>> (false);
        auto writer = VAudioFileIO::createWriter (temp["big"].getFullPathName(), info, {}, failed);
        ASSERT_NE (writer, nullptr) << info.codec;
        // As 16-bit stereo this is 1.6 million bytes, and MP3 at 128 kbit/s still needs about
        // 145,000, both far beyond 16384.
        juce::AudioBuffer<float> audio (2, 400000); // noise: no codec squeezes it below the limit
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, random.nextFloat() - 0.5f);
        // The result is not checked: a codec or stream may hold data back, so this call need not
        // see the failure. The flag is what counts.
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        // Destroying the writer sends out what it still holds and completes the file. The flag is
        // therefore read only afterwards.
        writer.reset();
        EXPECT_TRUE (failed->load()) << info.codec;
    }

    // Within the limit nothing is raised.
    auto failed = std::make_shared<std::atomic<bool>> (false);
    // The limit is still in force, but 1000 stereo 16-bit frames take 4000 bytes plus a header, so
    // this file fits.
    auto writer = VAudioFileIO::createWriter (temp["small"].getFullPathName(), VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), {}, failed);
    ASSERT_NE (writer, nullptr);
    const auto audio = sine (2, 1000, 44100);
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    writer.reset();
    // Read after the writer is destroyed, so the final writes count as well.
    EXPECT_FALSE (failed->load());
}

TEST (VAudioFileIOWrite, ManagerChecksMp3AgainstItsLists)
{
    VAudioFormatManager manager;
    EXPECT_TRUE (manager.canWrite (VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 128000)));
    // The pair with the next line: at 22050 Hz MP3 allows 64 kbit/s but not 320, so the manager
    // must judge the bit rate together with the sample rate.
    EXPECT_TRUE (manager.canWrite (VAudioFileInfo::make (codecMP3, formatMP3, 22050, 1, 16, 64000, 1)));
    EXPECT_FALSE (manager.canWrite (VAudioFileInfo::make (codecMP3, formatMP3, 22050, 1, 16, 320000)));
    // The opposite end: 8 kbit/s exists for MP3 at low sample rates, but not at 44100 Hz.
    EXPECT_FALSE (manager.canWrite (VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 8000)));
    // The same 32-bit PCM record passes as WAV and fails as AIFF on the next line, so depth is
    // judged per format, not per codec.
    EXPECT_TRUE (manager.canWrite (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 32)));
    EXPECT_FALSE (manager.canWrite (VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 32)));
    EXPECT_FALSE (manager.canWrite (VAudioFileInfo::make (codecALAC, formatM4A, 44100, 2, 16)));
}
