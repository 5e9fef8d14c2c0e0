/*
 * Passes every folder, so that the tree can be opened down to the files inside, and passes a file
 * when VPathOpener matches its extension against the filter's own constant list.
 */
#include "VFileFilter.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VPathOpener.h"
#include "document/formats/VAudioFormatManager.h"

VFileFilter::VFileFilter (VAudioEngine& engine)
    : VFileFilter (engine.getFormatManager().getReadableFileExtensions())
{
}

VFileFilter::VFileFilter (const juce::StringArray& readableExtensions)
    : juce::FileFilter (description), extensions (readableExtensions)
{
}

VFileFilter::~VFileFilter() = default;

bool VFileFilter::isFileSuitable (const juce::File& file) const
{
    return VPathOpener::hasExtension (file, extensions);
}

bool VFileFilter::isDirectorySuitable (const juce::File&) const
{
    return true;
}
