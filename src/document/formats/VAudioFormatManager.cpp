#include "document/formats/VAudioFormatManager.h"

#include "document/formats/Mp3EncoderTables.h"

namespace
{
// Offered for codecs without a table of their own (AAC, ALAC, WMA).
const juce::Array<int> defaultSampleRates { 22050, 32000, 44100, 48000, 88200, 96000 };

// The steps of the Ogg Vorbis format's quality options.
const juce::Array<int> vorbisBitRates { 64000, 80000, 96000, 112000, 128000, 160000,
                                        192000, 224000, 256000, 320000, 500000 };

const juce::Array<int> aacBitRates { 64000, 80000, 96000, 112000, 128000, 160000,
                                     192000, 224000, 256000, 320000 };
} // namespace

juce::Array<int> VAudioFormatManager::getReadableFormats() const
{
    return { formatRawPCM, formatWAV, formatMP3, formatOgg, formatAIFF, formatFLAC, formatWMA };
}

juce::String VAudioFormatManager::getFileExtension (int fileFormat) const
{
    switch (fileFormat)
    {
        case formatRawPCM: return "pcm";
        case formatWAV:    return "wav";
        case formatAIFF:   return "aiff\naif";
        case formatMP3:    return "mp3";
        case formatM4A:    return "m4a";
        case formatOgg:    return "ogg";
        case formatFLAC:   return "flac";
        case formatWMA:    return "wma";
        default:           return {};
    }
}

juce::StringArray VAudioFormatManager::getReadableFileExtensions() const
{
    juce::StringArray extensions;
    for (auto format : getReadableFormats())
        for (auto& line : juce::StringArray::fromLines (getFileExtension (format)))
            extensions.add ("." + line);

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
    const auto own = juce::StringArray::fromLines (getFileExtension (fileFormat));
    if (path.isEmpty() || own.isEmpty() || own[0].isEmpty())
        return path;

    const auto name = path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
    const auto dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return path + "." + own[0];
    const auto extension = name.substring (dot + 1);
    if (extension.isEmpty())
        return path + own[0];
    if (own.contains (extension, true))
        return path;

    for (int format = formatRawPCM; format <= formatWMA; ++format)
        if (juce::StringArray::fromLines (getFileExtension (format)).contains (extension, true))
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
        case codecVorbis: rates = juce::OggVorbisAudioFormat().getPossibleSampleRates(); break;
        case codecMP3:    rates = Mp3EncoderTables::getAllSampleRates(); break;
        default:          rates = defaultSampleRates; break;
    }
    rates.sort();
    return rates;
}

juce::Array<int> VAudioFormatManager::getPossibleBitRates (int codec, int sampleRate) const
{
    switch (codec)
    {
        case codecMP3:    return Mp3EncoderTables::getBitRatesForSampleRate (sampleRate);
        case codecVorbis: return vorbisBitRates;
        case codecAAC:    return aacBitRates;
        default:          return {};
    }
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
