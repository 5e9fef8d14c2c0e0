// The format manager's members for documents; apart from VAudioFormatManagerIO.cpp so that the
// reading and writing code links without the document classes (the fuzz targets use only that).
#include "document/formats/VAudioFormatManager.h"

#include "document/VAudioFile.h"

std::unique_ptr<VAudioFileReader> VAudioFormatManager::createReaderFor (VAudioFile& file) const
{
    auto info = file.getInfo();
    auto tags = file.getTags();
    auto reader = createReaderFor (file.getFilePath(), info, tags);
    if (reader != nullptr)
    {
        file.setInfo (info);
        file.setTags (tags);
    }
    return reader;
}

std::unique_ptr<juce::AudioFormatWriter> VAudioFormatManager::createWriterFor (VAudioFile& file, const VAudioFileInfo& info,
                                                                               const juce::String& path) const
{
    return createWriterFor (path.isNotEmpty() ? path : file.getFilePath(), info, file.getTags());
}

void VAudioFormatManager::loadTags (VAudioFile& file) const
{
    file.setTags (readTags (file.getFilePath()));
}
