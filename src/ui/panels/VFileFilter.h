#pragma once

#include <juce_core/juce_core.h>

class VAudioEngine;

/** The Browser panel's filter: every folder, and files whose extension is one the format manager
    reads, in any case. The extensions are taken when the filter is made, because the browser asks
    from its scanning thread. */
class VFileFilter : public juce::FileFilter
{
public:
    /** The readable extensions of the engine's format manager. */
    explicit VFileFilter (VAudioEngine& engine);
    /** These extensions, each with its leading dot. */
    explicit VFileFilter (const juce::StringArray& readableExtensions);
    ~VFileFilter() override;

    static constexpr const char* description = "AudioFile";

    bool isFileSuitable (const juce::File&) const override;
    bool isDirectorySuitable (const juce::File&) const override;

private:
    const juce::StringArray extensions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFileFilter)
};
