#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in format of this program: Linux VST 2 plug-ins, shared objects ending in ".so".
    Its name "VST" is what descriptions, the scan messages and the last-folder setting carry.
    Looking at a file loads it, opens the plug-in and runs a few blocks of audio through it, so a
    plug-in that crashes while processing does so while it is being scanned (in the scan child). */
class VVstPluginFormat : public juce::AudioPluginFormat
{
public:
    VVstPluginFormat() = default;

    juce::String getName() const override;
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                              const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning (const juce::PluginDescription& description) override;
    bool doesPluginStillExist (const juce::PluginDescription& description) override;
    bool canScanForPlugins() const override { return true; }
    bool isTrivialToScan() const override { return false; }
    /** Every ".so" file below the folders, sorted, each once. */
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                             bool allowAsynchronous = false) override;
    /** $VST_PATH (colon-separated) when set, else ~/.vst, /usr/lib/vst, /usr/local/lib/vst and the
        same three with "lxvst". */
    juce::FileSearchPath getDefaultLocationsToSearch() override;
    /** The last file that findAllTypesForFile rejected because the plug-in's entry point threw. */
    const juce::String& getLastFileWhoseEntryPointThrew() const noexcept { return lastFileWhoseEntryPointThrew; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    /** The name to show for a plug-in: its name, or, when the plug-in cut its name at the
        interface's 31 characters and its product string goes on with it ("LSP Sidechain
        Multiband Compressor Mono x8 [VST]"), the whole name from there, without a trailing tag
        in brackets. */
    static juce::String getDisplayName (const juce::PluginDescription& description);

    /** The text every failed load reports to the user. */
    static constexpr const char* loadFailedMessage =
        "Load plug-in failed. Be sure to load the right version of the plug-in (32bit or 64bit).";

protected:
    void createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                               int initialBufferSize, PluginCreationCallback callback) override;

private:
    juce::String lastFileWhoseEntryPointThrew;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VVstPluginFormat)
};
