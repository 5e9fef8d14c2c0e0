#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** "PluginList.xml" in the settings folder: under the key "PluginList" the known-plug-in list as
    XML. Created on first use, saved 3 s after the last change and at deletion. */
class VPluginListSettings : public juce::PropertiesFile, public juce::DeletedAtShutdown
{
public:
    ~VPluginListSettings() override;

    /** <settings folder>/ProcessorPresets; not created here (its users create what they write). */
    static juce::File getPresetsFolder();

    static constexpr const char* fileName = "PluginList.xml";

    JUCE_DECLARE_SINGLETON (VPluginListSettings, false)

private:
    VPluginListSettings();

    JUCE_DECLARE_NON_COPYABLE (VPluginListSettings)
};
