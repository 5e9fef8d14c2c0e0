/*
 * Answers whether a set of audio settings can be written, puts the reason for a refusal into
 * words, and hands the reading, writing and tagging of files on to VAudioFileIO and VTagFile.
 * createWriterFor passes its settings through canWrite before it reaches VAudioFileIO.
 * describeUnwritableSetting runs its own sequence of tests, so a rule added to canWrite needs a
 * matching test there to be named.
 */
#include "document/formats/VAudioFormatManager.h"

#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VTagFile.h"

std::unique_ptr<VAudioFileReader> VAudioFormatManager::createReaderFor (const juce::String& path, VAudioFileInfo& info,
                                                                       VAudioFileTags& tags) const
{
    return VAudioFileIO::createReader (path, info, tags);
}

bool VAudioFormatManager::canWrite (const VAudioFileInfo& info) const
{
    if (! VAudioFileIO::canWrite (info))
        return false;

    // MP3 has to match listed values as well: the rate is tested first, then the bit rate among
    // those listed for that rate.
    if (info.codec == codecMP3)
        return getPossibleSampleRates (codecMP3).contains (info.sampleRate)
            && getPossibleBitRates (codecMP3, info.sampleRate).contains (info.bitRate);
    return true;
}

// Returns the first setting that fails, in the order codec, sample rate, channels, depth, bit
// rate, quality, so one problem is named even when several exist.
juce::String VAudioFormatManager::describeUnwritableSetting (const VAudioFileInfo& info) const
{
    if (! getFormatsForCodec (info.codec).contains (info.format))
        return TRANS ("the codec CODEC").replace ("CODEC", getCodecName (info.codec));
    const bool listedRatesOnly = info.codec == codecMP3 || info.codec == codecVorbis;
    if (! VAudioFormatLimits::isValidSampleRate (info.sampleRate)
        || (listedRatesOnly && ! getPossibleSampleRates (info.codec).contains (info.sampleRate)))
        return TRANS ("a sample rate of RATE Hz").replace ("RATE", juce::String (info.sampleRate));
    if (! VAudioFormatLimits::isValidChannelCount (info.numChannels) || (info.codec == codecMP3 && info.numChannels > 2))
        return TRANS ("NUMBER channels").replace ("NUMBER", juce::String (info.numChannels));
    // An empty list means the codec has no depths to choose from, so bitsPerSample is not tested.
    if (const auto depths = getPossibleBitDepths (info.codec); ! depths.isEmpty() && ! depths.contains (info.bitsPerSample))
        return TRANS ("a depth of NUMBER bits").replace ("NUMBER", juce::String (info.bitsPerSample));
    // info.bitRate is in bits per second: 128000 is shown as 128 kbit/s.
    if (codecHasBitRate (info.codec) && ! getPossibleBitRates (info.codec, info.sampleRate, info.numChannels).contains (info.bitRate))
        return TRANS ("a bit rate of RATE kbit/s at this sample rate").replace ("RATE", juce::String (info.bitRate / 1000));
    if (info.codec == codecMP3 && info.bitRateMode == VAudioFileInfo::qualityBitRate)
        return TRANS ("a variable quality of NUMBER").replace ("NUMBER", juce::String (info.vbrQuality));
    // Reached when each test above passes, so the refusal has a cause that none of them names.
    return TRANS ("these settings");
}

std::unique_ptr<juce::AudioFormatWriter> VAudioFormatManager::createWriterFor (const juce::String& path, const VAudioFileInfo& info,
                                                                               const VAudioFileTags& tags,
                                                                               VAudioFileIO::WriteFailureFlag failure) const
{
    if (! canWrite (info))
        return nullptr;
    return VAudioFileIO::createWriter (path, info, tags, std::move (failure));
}

VAudioFileTags VAudioFormatManager::readTags (const juce::String& path) const
{
    return VTagFile::readTags (path);
}

bool VAudioFormatManager::writeTags (const juce::String& path, const VAudioFileTags& tags) const
{
    return VTagFile::writeTags (path, tags);
}
