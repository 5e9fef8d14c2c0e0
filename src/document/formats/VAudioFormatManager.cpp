#include "document/formats/VAudioFormatManager.h"

#include "document/formats/Mp3EncoderTables.h"
#include "document/formats/VVorbisWriter.h"

#include <cstdlib>

namespace
{
// Offered for codecs without a table of their own (AAC, ALAC, WMA).
const juce::Array<int> defaultSampleRates { 22050, 32000, 44100, 48000, 88200, 96000 };

const juce::Array<int> aacBitRates { 64000, 80000, 96000, 112000, 128000, 160000,
                                     192000, 224000, 256000, 320000 };
} // namespace

const std::vector<VAudioFormatManager::FormatRow>& VAudioFormatManager::getFormatTable()
{
    // A reader that declines leaves the stream to the next. The search for MPEG audio frames runs
    // only where the extension promises no other format (a WAV, AIFF, Ogg or FLAC stream can hold
    // bytes that look like a chain of MP3 frames); libsndfile is the last resort everywhere.
    using R = VAudioFileIO::ReaderKind;
    // { format, codec, extensions, read-only extensions, offered, offeredForExport, readers }
    static const std::vector<FormatRow> table {
        // Raw sample data has no header to tell it from MPEG audio; the raw-data import reads it.
        { formatRawPCM, codecPCM, { "pcm" }, {}, true, false, { R::mpegAudio, R::soundFile } },
        { formatWAV, codecPCM, { "wav" }, { "wave" }, true, true, { R::wav, R::soundFile } },
        // The stream's layer decides between these two, whichever of them the name promises:
        // layer III is written, layer II only read (the encoder writes layer III alone).
        { formatMP3, codecMP3, { "mp3" }, {}, true, true, { R::mpegAudio, R::soundFile } },
        { formatMP2, codecMP2, { "mp2" }, {}, true, false, { R::mpegAudio, R::soundFile } },
        { formatOgg, codecVorbis, { "ogg" }, {}, true, true, { R::ogg, R::soundFile } },
        { formatAIFF, codecPCM, { "aiff", "aif" }, { "aifc" }, true, true, { R::aiff, R::soundFile } },
        // JUCE's FLAC reader indexes a frame's channels by the count the stream header states, so
        // a frame with fewer channels made it read wild pointers. libsndfile ends a stream at the
        // count STREAMINFO states and declines 32-bit samples; libFLAC's decoder does neither.
        { formatFLAC, codecFLAC, { "flac" }, {}, true, true, { R::flac, R::soundFile } },
        { formatWMA, codecWMA, { "wma" }, {}, true, false, { R::windowsMedia, R::soundFile } },
        // Offered for ALAC, which no writer writes (the export fails); never read.
        { formatM4A, codecNone, { "m4a" }, {}, false, true, {} },
    };
    return table;
}

const VAudioFormatManager::FormatRow& VAudioFormatManager::findFormatRow (const juce::String& extension)
{
    using R = VAudioFileIO::ReaderKind;
    static const FormatRow unknown { formatNone, codecNone, {}, {}, false, false, { R::mpegAudio, R::soundFile } };

    const auto name = extension.startsWithChar ('.') ? extension.substring (1) : extension;
    for (const auto& row : getFormatTable())
        if (! row.readers.empty() && (row.extensions.contains (name, true) || row.readOnlyExtensions.contains (name, true)))
            return row;
    return unknown;
}

namespace
{
const VAudioFormatManager::FormatRow* rowOfFormat (int fileFormat)
{
    for (const auto& row : VAudioFormatManager::getFormatTable())
        if (row.format == fileFormat)
            return &row;
    return nullptr;
}
} // namespace

juce::Array<int> VAudioFormatManager::getReadableFormats() const
{
    juce::Array<int> formats;
    for (const auto& row : getFormatTable())
        if (! row.readers.empty())
            formats.add (row.format);
    return formats;
}

bool VAudioFormatManager::isOnlyRead (int fileFormat) const
{
    const auto* row = rowOfFormat (fileFormat);
    return row != nullptr && ! row->readers.empty() && ! row->offeredForExport;
}

int VAudioFormatManager::getFormatNamedBy (const juce::String& path) const
{
    const auto name = path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
    const auto dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return formatNone;
    const auto extension = name.substring (dot + 1);
    for (const auto& row : getFormatTable())
        if (row.extensions.contains (extension, true) || row.readOnlyExtensions.contains (extension, true))
            return row.format;
    return formatNone;
}

juce::String VAudioFormatManager::getFileExtension (int fileFormat) const
{
    const auto* row = rowOfFormat (fileFormat);
    return row != nullptr ? row->extensions.joinIntoString ("\n") : juce::String();
}

juce::StringArray VAudioFormatManager::getReadableFileExtensions() const
{
    juce::StringArray extensions;
    for (const auto& row : getFormatTable())
        if (row.offered && ! row.readers.empty())
            for (const auto* names : { &row.extensions, &row.readOnlyExtensions })
                for (const auto& name : *names)
                    extensions.add ("." + name);

    extensions.trim();
    extensions.removeEmptyStrings();
    extensions.removeDuplicates (true);
    return extensions;
}

juce::String VAudioFormatManager::getReadableFilesWildcard() const
{
    juce::StringArray patterns;
    for (auto& extension : getReadableFileExtensions())
        patterns.add (extension.startsWith (".") ? "*" + extension : "*." + extension);
    return patterns.joinIntoString (";");
}

juce::String VAudioFormatManager::getPathToWrite (const juce::String& path, int fileFormat) const
{
    const auto* row = rowOfFormat (fileFormat);
    if (path.isEmpty() || row == nullptr || row->extensions.isEmpty())
        return path;
    const auto& own = row->extensions;

    const auto name = path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
    const auto dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return path + "." + own[0];
    const auto extension = name.substring (dot + 1);
    if (extension.isEmpty())
        return path + own[0];
    if (own.contains (extension, true))
        return path;

    for (const auto& row : getFormatTable())
        if (row.extensions.contains (extension, true))
            return path.dropLastCharacters (extension.length()) + own[0];
    return path + "." + own[0];
}

juce::Array<int> VAudioFormatManager::getWritableCodecs() const
{
    return { codecPCM, codecFLAC, codecALAC, codecVorbis, codecMP3 };
}

juce::Array<int> VAudioFormatManager::getFormatsForCodec (int codec) const
{
    switch (codec)
    {
        case codecPCM:    return { formatWAV, formatAIFF };
        case codecMP3:    return { formatMP3 };
        case codecAAC:    return { formatM4A };
        case codecFLAC:   return { formatFLAC };
        case codecALAC:   return { formatM4A };
        case codecVorbis: return { formatOgg };
        case codecWMA:    return { formatWMA };
        case codecMP2:    return { formatMP2 };
        default:          return {};
    }
}

juce::Array<int> VAudioFormatManager::getPossibleSampleRates (int codec) const
{
    juce::Array<int> rates;
    switch (codec)
    {
        case codecPCM:    rates = juce::WavAudioFormat().getPossibleSampleRates(); break;
        case codecFLAC:   rates = juce::FlacAudioFormat().getPossibleSampleRates(); break;
        case codecVorbis:
            // Only where libvorbis reaches a bit rate for one channel and for two.
            for (const int rate : juce::OggVorbisAudioFormat().getPossibleSampleRates())
                if (! VVorbisWriter::getBitRates (rate, 1).isEmpty() && ! VVorbisWriter::getBitRates (rate, 2).isEmpty())
                    rates.add (rate);
            break;
        case codecMP3:    rates = Mp3EncoderTables::getAllSampleRates(); break;
        default:          rates = defaultSampleRates; break;
    }
    rates.sort();
    return rates;
}

juce::Array<int> VAudioFormatManager::getPossibleBitRates (int codec, int sampleRate, int numChannels) const
{
    switch (codec)
    {
        case codecMP3:    return Mp3EncoderTables::getBitRatesForSampleRate (sampleRate);
        case codecVorbis: return VVorbisWriter::getBitRates (sampleRate, numChannels);
        case codecAAC:    return aacBitRates;
        default:          return {};
    }
}

int VAudioFormatManager::getNearestBitRate (int codec, int sampleRate, int bitRate, int numChannels) const
{
    int nearest = 0;
    for (const auto offered : getPossibleBitRates (codec, sampleRate, numChannels))
    {
        const auto distance = std::abs (offered - bitRate), best = std::abs (nearest - bitRate);
        if (nearest == 0 || distance < best || (distance == best && offered > nearest))
            nearest = offered;
    }
    return nearest;
}

juce::Array<int> VAudioFormatManager::getPossibleBitDepths (int codec) const
{
    switch (codec)
    {
        case codecPCM:  return juce::WavAudioFormat().getPossibleBitDepths();
        case codecFLAC: return juce::FlacAudioFormat().getPossibleBitDepths();
        default:        return {};
    }
}

juce::String VAudioFormatManager::getCodecName (int codec) const
{
    switch (codec)
    {
        case codecPCM:    return "Pulse Code Modulation";
        case codecMP3:    return "MPEG Audio Layer 3";
        case codecAAC:    return "Advanced Audio Coding";
        case codecFLAC:   return "Free Lossless Audio Codec";
        case codecALAC:   return "Apple Lossless Audio Codec";
        case codecVorbis: return "Vorbis";
        case codecWMA:    return "Windows Media Audio";
        case codecMP2:    return "MPEG Audio Layer 2";
        default:          return {};
    }
}

juce::String VAudioFormatManager::getCodecShortName (int codec) const
{
    switch (codec)
    {
        case codecPCM:    return "pcm";
        case codecMP3:    return "mp3";
        case codecAAC:    return "aac";
        case codecFLAC:   return "flac";
        case codecALAC:   return "alac";
        case codecVorbis: return "vorbis";
        case codecMP2:    return "mp2";
        default:          return {}; // WMA has no short name
    }
}

bool VAudioFormatManager::codecHasBitRate (int codec) const
{
    return codec == codecMP3 || codec == codecAAC || codec == codecVorbis;
}

bool VAudioFormatManager::needsTagLibTags (int fileFormat) const
{
    return fileFormat == formatMP3 || fileFormat == formatM4A || fileFormat == formatWMA || fileFormat == formatFLAC
        || fileFormat == formatAIFF;
}
