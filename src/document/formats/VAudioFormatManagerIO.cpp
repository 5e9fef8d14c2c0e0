#include "document/formats/VAudioFormatManager.h"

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

    if (info.codec == codecMP3)
        return getPossibleSampleRates (codecMP3).contains (info.sampleRate)
            && getPossibleBitRates (codecMP3, info.sampleRate).contains (info.bitRate);
    return true;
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
