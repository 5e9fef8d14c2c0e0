/*
 * Pins down what VAudioFormatManager answers about codecs, file formats, extensions, sample rates,
 * bit rates and bit depths, and the LAME tables its MP3 answers are compared with. The tests
 * mostly walk a local array of cases, one row per input, and compare whole lists, so a changed
 * order fails just as a changed value does. Several answers are also checked against one another:
 * the formats offered for export against the writable codecs, the writers against the formats of
 * their codec, and a path to write against itself when it is passed in again. The tests share
 * nothing but constants, so they can run in any order.
 */
#include "KlangornTestSupport.h"

#include "document/formats/Mp3EncoderTables.h"
#include "document/formats/VAudioFormatManager.h"

#include <algorithm>
#include <vector>

namespace
{
// The braces reach vector's constructor from two iterators, since a pointer does not convert to
// int and so no list of two elements can be meant. Comparing vectors makes order and length count,
// and lets a failure print the contents.
std::vector<int> toVector (const juce::Array<int>& array) { return { array.begin(), array.end() }; }
std::vector<juce::String> toVector (const juce::StringArray& array) { return { array.begin(), array.end() }; }

using Ints = std::vector<int>;

// LAME 3.100's tables, MPEG versions 0 (MPEG-2), 1 (MPEG-1), 2 (MPEG-2.5).
const Ints mpeg2BitRates { 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000 };
const Ints mpeg1BitRates { 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000 };
// These are the first eight steps of the MPEG-2 list, so only the end of the list, 64000 against
// 160000, shows which of the two versions a sample rate was given.
const Ints mpeg25BitRates { 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000 };
} // namespace

TEST (VAudioFormatManager, CodecTable)
{
    const VAudioFormatManager manager;
    // The codecs are written as plain numbers, so renumbering the constants fails here even where
    // code that uses their names would still compile.
    struct Case { int codec; const char* name; const char* shortName; bool hasBitRate; Ints formats; };
    // The numbers 0, 9, 100 and -1 name no codec and must give empty answers. Codec 7 shows that a
    // codec may have a name and a format while its short name is empty.
    const Case cases[] = {
        { 0, "", "", false, {} },
        { 1, "Pulse Code Modulation", "pcm", false, { formatWAV, formatAIFF } },
        { 2, "MPEG Audio Layer 3", "mp3", true, { formatMP3 } },
        { 3, "Advanced Audio Coding", "aac", true, { formatM4A } },
        { 4, "Free Lossless Audio Codec", "flac", false, { formatFLAC } },
        { 5, "Apple Lossless Audio Codec", "alac", false, { formatM4A } },
        { 6, "Vorbis", "vorbis", true, { formatOgg } },
        { 7, "Windows Media Audio", "", false, { formatWMA } },
        { 8, "MPEG Audio Layer 2", "mp2", false, { formatMP2 } },
        { 9, "", "", false, {} },
        { 100, "", "", false, {} },
        { -1, "", "", false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.codec);
        EXPECT_EQ (manager.getCodecName (c.codec), juce::String (c.name));
        EXPECT_EQ (manager.getCodecShortName (c.codec), juce::String (c.shortName));
        EXPECT_EQ (manager.codecHasBitRate (c.codec), c.hasBitRate);
        EXPECT_EQ (toVector (manager.getFormatsForCodec (c.codec)), c.formats);
    }
    // The order is part of the answer and is not numeric. Codecs 3, 7 and 8 have formats in the
    // table above but are not writable, so M4A is offered through codec 5 alone.
    EXPECT_EQ (toVector (manager.getWritableCodecs()), (Ints { 1, 4, 5, 6, 2 }));
}

TEST (VAudioFormatManager, FileFormatTable)
{
    const VAudioFormatManager manager;
    // Raw data, MP2 and WMA are only read: a save of such a document is refused. Export offers
    // M4A (for ALAC), which has no writer and is never read.
    struct Case { int format; const char* extension; bool readable; bool offeredForExport; bool onlyRead; bool hasWriter; bool tagLib; };
    // A format with several extensions gives them in one string parted by newlines, as "aiff" and
    // "aif" here. The further extensions "wave" and "aifc", under which files are read, do not
    // appear in it.
    const Case cases[] = {
        { 0, "", false, false, false, false, false },
        { 1, "pcm", true, false, true, false, false },
        { 2, "wav", true, true, false, true, false },
        { 3, "aiff\naif", true, true, false, true, true },
        { 4, "mp3", true, true, false, true, true },
        { 5, "m4a", false, true, false, false, true },
        { 6, "ogg", true, true, false, true, false },
        { 7, "flac", true, true, false, true, true },
        { 8, "wma", true, false, true, false, true },
        { 9, "mp2", true, false, true, false, false },
        { 10, "", false, false, false, false, false },
    };
    const auto readable = manager.getReadableFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        EXPECT_EQ (manager.getFileExtension (c.format), juce::String (c.extension));
        EXPECT_EQ (readable.contains (c.format), c.readable);
        EXPECT_EQ (manager.isOnlyRead (c.format), c.onlyRead);
        EXPECT_EQ (manager.needsTagLibTags (c.format), c.tagLib);

        // The column agrees with the formats Export lists for its codecs.
        bool listedByExport = false;
        // Export's offer is worked out as the union of the formats of the writable codecs. WMA,
        // format 8, belongs only to codec 7, which is not writable, so it stays false; M4A becomes
        // true through codec 5.
        for (auto codec : manager.getWritableCodecs())
            listedByExport = listedByExport || manager.getFormatsForCodec (codec).contains (c.format);
        EXPECT_EQ (listedByExport, c.offeredForExport);
        // The same column is read from the table itself, so the table and the codec lists cannot
        // drift apart. The expectation applies where a row carries this format number.
        for (const auto& row : VAudioFormatManager::getFormatTable())
            if (row.format == c.format)
                EXPECT_EQ (row.offeredForExport, c.offeredForExport);

        // A writer exists only for the codecs a format is written with.
        bool hasWriter = false;
        // The loop needs the codec constants to be consecutive. The settings passed, 44100 Hz, 16
        // bits and 128000, are in the lists the tests below expect for the codecs that use them,
        // so a refusal tells of the pair of codec and format, not of a setting out of range.
        for (int codec = codecNone; codec <= codecMP2; ++codec)
            if (manager.canWrite (VAudioFileInfo::make (codec, c.format, 44100, 2, 16, 128000)))
            {
                hasWriter = true;
                // This holds in one direction only: a pair that can be written must be listed, but
                // a listed pair may lack a writer, as M4A does.
                EXPECT_TRUE (manager.getFormatsForCodec (codec).contains (c.format)) << "codec " << codec;
            }
        EXPECT_EQ (hasWriter, c.hasWriter);
    }
    // The order is that of the extensions in ReadableExtensionsAndWildcard: raw, WAV, MP3, MP2,
    // Ogg, AIFF, FLAC, WMA.
    EXPECT_EQ (toVector (readable), (Ints { 1, 2, 4, 9, 6, 3, 7, 8 }));
}

TEST (VAudioFormatManager, LibsndfileIsTheLastReaderOfEveryRow)
{
    // It opens the path itself: the stream the readers before it share is gone once it was tried.
    using R = VAudioFileIO::ReaderKind;
    // A copy, not a reference, because the row used for an unknown extension is appended to it.
    auto rows = VAudioFormatManager::getFormatTable();
    rows.push_back (VAudioFormatManager::findFormatRow ("unknown"));
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.format);
        const auto soundFile = std::find (row.readers.begin(), row.readers.end(), R::soundFile);
        // The first test must come first, as the end iterator may not be advanced. Since find
        // gives the first match, a match in last place is also the only one in the row.
        EXPECT_TRUE (soundFile == row.readers.end() || soundFile + 1 == row.readers.end());
    }
}

TEST (VAudioFormatManager, FormatNamedByAPathsExtension)
{
    const VAudioFormatManager manager;
    struct Case { const char* path; int format; };
    // Only what follows the last dot of the last path component counts, in any case: "a.mp2.bak"
    // names no format, and neither does the dot in a folder's name. M4A is named here although it
    // is not readable.
    const Case cases[] = {
        { "/d/take.mp2", formatMP2 },   { "/d/take.MP2", formatMP2 }, { "/d/take.mp3", formatMP3 },
        { "/d/a.wave", formatWAV },     { "/d/a.aifc", formatAIFF },  { "/d/a.m4a", formatM4A },
        { "/d/a.pcm", formatRawPCM },   { "/d/a.wma", formatWMA },    { "/d/a.mp2.bak", formatNone },
        { "/d/take", formatNone },      { "/d/take.", formatNone },   { "/d/x.wav/take", formatNone },
    };
    for (const auto& c : cases)
        EXPECT_EQ (manager.getFormatNamedBy (c.path), c.format) << c.path;
}

TEST (VAudioFormatManager, ReadableExtensionsAndWildcard)
{
    const VAudioFormatManager manager;
    // A format's extra extensions follow its main one, as ".wave" follows ".wav". The wildcard
    // below must list the same extensions in the same order.
    const std::vector<juce::String> expected { ".pcm", ".wav", ".wave", ".mp3", ".mp2", ".ogg",
                                               ".aiff", ".aif", ".aifc", ".flac", ".wma" };
    EXPECT_EQ (toVector (manager.getReadableFileExtensions()), expected);
    EXPECT_EQ (manager.getReadableFilesWildcard(), "*.pcm;*.wav;*.wave;*.mp3;*.mp2;*.ogg;*.aiff;*.aif;*.aifc;*.flac;*.wma");
}

TEST (VAudioFormatManager, PathToWriteEndsInAnExtensionOfItsFormat)
{
    const VAudioFormatManager manager;
    struct Case { const char* path; int format; const char* written; };
    const Case cases[] = {
        // Another format's extension is replaced, in any case.
        { "/d/mp3dec.wav", formatMP3, "/d/mp3dec.mp3" },
        { "/d/a.aiff", formatWAV, "/d/a.wav" },
        { "/d/a.wav", formatAIFF, "/d/a.aiff" },
        { "/d/a.FLAC", formatOgg, "/d/a.ogg" },
        { "/d/a.ogg", formatM4A, "/d/a.m4a" },
        { "/d/a.m4a", formatFLAC, "/d/a.flac" },
        { "/d/a.pcm", formatWAV, "/d/a.wav" },
        { "/d/a.wma", formatMP3, "/d/a.mp3" },
        { "/d/a.mp2", formatMP3, "/d/a.mp3" },
        { "/d/a.MP3", formatWAV, "/d/a.wav" },
        { "/d/a.Aif", formatWAV, "/d/a.wav" },
        // Any of the format's own extensions stays as typed.
        { "/d/mp3dec.mp3", formatMP3, "/d/mp3dec.mp3" },
        { "/d/Take.MP3", formatMP3, "/d/Take.MP3" },
        { "/d/a.aif", formatAIFF, "/d/a.aif" },
        { "/d/a.AIFF", formatAIFF, "/d/a.AIFF" },
        // Anything else gets the extension appended.
        { "/d/mp3dec", formatMP3, "/d/mp3dec.mp3" },
        { "/d/take.v2", formatFLAC, "/d/take.v2.flac" },
        { "/d/a.wav.bak", formatWAV, "/d/a.wav.bak.wav" },
        // Extensions only read under are never written under.
        { "/d/a.wave", formatWAV, "/d/a.wave.wav" },
        { "/d/a.aifc", formatAIFF, "/d/a.aifc.aiff" },
        { "/d/take.", formatWAV, "/d/take.wav" },
        { "/d/x.wav/take", formatMP3, "/d/x.wav/take.mp3" },
        // Nothing to name: no extension, or the document's own path.
        { "/d/a.wav", formatNone, "/d/a.wav" },
        { "", formatWAV, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.path) + " as " + juce::String (c.format));
        const auto written = manager.getPathToWrite (c.path, c.format);
        EXPECT_EQ (written, juce::String (c.written));
        // Passing the result in again must change nothing, or repeated saves would lengthen the
        // name: "a.wave" becomes "a.wave.wav" once and then stays.
        EXPECT_EQ (manager.getPathToWrite (written, c.format), written) << "not settled";
    }
}

TEST (VAudioFormatManager, SampleRatesPerCodec)
{
    const VAudioFormatManager manager;
    const Ints wavAndFlac { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
    const Ints otherCodecs { 22050, 32000, 44100, 48000, 88200, 96000 };
    struct Case { int codec; Ints rates; };
    // The MP3 row holds the nine rates of Mp3EncoderTables::getAllSampleRates in ascending order,
    // whereas that function groups them by MPEG version. An unknown codec such as 42 gets the
    // general list, not an empty one.
    const Case cases[] = {
        { codecPCM, wavAndFlac },
        { codecFLAC, wavAndFlac },
        // libvorbis reaches no bit rate above 48 kHz.
        { codecVorbis, { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000 } },
        { codecMP3, { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 } },
        { 0, otherCodecs },
        { codecAAC, otherCodecs },
        { codecALAC, otherCodecs },
        { codecWMA, otherCodecs },
        { 42, otherCodecs },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toVector (manager.getPossibleSampleRates (c.codec)), c.rates) << "codec " << c.codec;
}

TEST (VAudioFormatManager, BitRatesPerCodecAndSampleRate)
{
    const VAudioFormatManager manager;
    // The channel count comes last so that rows can leave it out and mean stereo. It matters for
    // Vorbis: at 44100 Hz mono runs from 32000 to 224000, stereo from 48000 to 500000.
    struct Case { int codec; int sampleRate; Ints bitRates; int channels = 2; };
    const Case cases[] = {
        // Vorbis: the steps libvorbis holds for the channel count and sample rate.
        { codecVorbis, 44100, { 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 500000 } },
        { codecVorbis, 44100, { 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000 }, 1 },
        { codecVorbis, 22050, { 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000 }, 1 },
        { codecVorbis, 8000, { 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000 } },
        { codecVorbis, 96000, {} },
        { codecAAC, 44100, { 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000 } },
        { codecPCM, 44100, {} },
        { codecPCM, 8000, {} },
        { codecFLAC, 48000, {} },
        { codecALAC, 48000, {} },
        { codecWMA, 48000, {} },
        { 0, 48000, {} },
        { codecMP3, 44100, mpeg1BitRates },
        { codecMP3, 48000, mpeg1BitRates },
        { codecMP3, 32000, mpeg1BitRates },
        { codecMP3, 22050, mpeg2BitRates },
        { codecMP3, 24000, mpeg2BitRates },
        { codecMP3, 16000, mpeg2BitRates },
        { codecMP3, 11025, mpeg25BitRates },
        { codecMP3, 12000, mpeg25BitRates },
        { codecMP3, 8000, mpeg25BitRates },
        { codecMP3, 96000, mpeg2BitRates }, // in no table: version 0
        { codecMP3, 0, mpeg2BitRates },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toVector (manager.getPossibleBitRates (c.codec, c.sampleRate, c.channels)), c.bitRates)
            << "codec " << c.codec << " at " << c.sampleRate << ", " << c.channels << " channels";
}

TEST (VAudioFormatManager, NearestBitRateOfTheCodecAtTheSampleRate)
{
    const VAudioFormatManager manager;
    struct Case { int codec, sampleRate, bitRate, nearest; };
    // Values outside the list go to its nearer end, as 1000 goes to 32000. Inside it the smaller
    // distance wins: 109400 is 13400 above 96000 but 2600 below 112000. A codec without bit rates
    // gives 0.
    const Case cases[] = {
        { codecMP3, 44100, 179800, 192000 },
        { codecMP3, 44100, 176000, 192000 },  // halfway between 160 and 192: the higher
        { codecMP3, 44100, 150000, 160000 },
        { codecMP3, 44100, 1000, 32000 },
        { codecMP3, 44100, 900000, 320000 },
        { codecMP3, 22050, 109400, 112000 },  // MPEG-2's table
        { codecMP3, 22050, 192000, 160000 },
        { codecVorbis, 44100, 130000, 128000 },
        { codecPCM, 44100, 128000, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (manager.getNearestBitRate (c.codec, c.sampleRate, c.bitRate), c.nearest)
            << "codec " << c.codec << " at " << c.sampleRate << ", " << c.bitRate;
}

TEST (VAudioFormatManager, BitDepthsPerCodec)
{
    const VAudioFormatManager manager;
    EXPECT_EQ (toVector (manager.getPossibleBitDepths (codecPCM)), (Ints { 8, 16, 24, 32 }));
    EXPECT_EQ (toVector (manager.getPossibleBitDepths (codecFLAC)), (Ints { 16, 24 }));
    // Empty means that the codec offers no choice of bit depth, which includes ALAC, codec 5,
    // although it is writable.
    for (int codec : { 0, 2, 3, 5, 6, 7, 8 })
        EXPECT_TRUE (manager.getPossibleBitDepths (codec).isEmpty()) << "codec " << codec;
}

TEST (Mp3EncoderTables, LameTables)
{
    EXPECT_EQ (toVector (Mp3EncoderTables::getSampleRates (0)), (Ints { 22050, 24000, 16000 }));
    EXPECT_EQ (toVector (Mp3EncoderTables::getSampleRates (1)), (Ints { 44100, 48000, 32000 }));
    EXPECT_EQ (toVector (Mp3EncoderTables::getSampleRates (2)), (Ints { 11025, 12000, 8000 }));
    // The versions are joined in the order 2, 0, 1, each keeping its own order, so the list is
    // neither ascending nor in order of version number.
    EXPECT_EQ (toVector (Mp3EncoderTables::getAllSampleRates()),
               (Ints { 11025, 12000, 8000, 22050, 24000, 16000, 44100, 48000, 32000 }));

    struct Case { int sampleRate; int version; };
    // The match is exact: 44101 is not taken for 44100 but falls to version 0, as 96000 does. A
    // result of 0 therefore does not prove that the rate is in a table.
    for (const auto& c : { Case { 8000, 2 }, Case { 12000, 2 }, Case { 16000, 0 }, Case { 22050, 0 },
                           Case { 32000, 1 }, Case { 44100, 1 }, Case { 96000, 0 }, Case { 44101, 0 } })
        EXPECT_EQ (Mp3EncoderTables::getMpegVersionForSampleRate (c.sampleRate), c.version) << c.sampleRate;
}
