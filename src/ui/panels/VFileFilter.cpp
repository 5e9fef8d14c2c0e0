#include "VFileFilter.h"

#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"

VFileFilter::VFileFilter()
    : VFileFilter (VAudioEngine::getInstance()->getFormatManager().getReadableFileExtensions())
{
}

VFileFilter::VFileFilter (const juce::StringArray& readableExtensions)
    : juce::FileFilter (description), extensions (readableExtensions)
{
}

VFileFilter::~VFileFilter() = default;

bool VFileFilter::isFileSuitable (const juce::File& file) const
{
    return hasExtension (file, extensions);
}

bool VFileFilter::isDirectorySuitable (const juce::File&) const
{
    return true;
}

bool VFileFilter::hasExtension (const juce::File& file, const juce::StringArray& extensions)
{
    const auto extension = file.getFileExtension();
    if (extension.isEmpty())
        return false;
    for (const auto& readable : extensions)
        if (extension.equalsIgnoreCase (readable))
            return true;
    return false;
}
