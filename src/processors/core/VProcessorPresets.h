#pragma once

#include <juce_core/juce_core.h>

/** Where processor presets live: "ProcessorPresets/<processor>/<preset>.klfxpreset" under the
    settings folder, with factory presets shipped in the resource folder's "ProcessorPresets". */
namespace VProcessorPresets
{
inline constexpr const char* lastUsedPresetName = "Last used";
inline constexpr const char* defaultPresetName = "Default";

/** ".klfxpreset" */
juce::String getPresetFileExtension();

/** The settings folder's "ProcessorPresets" (not created). */
juce::File getPresetsFolder();

/** A processor or preset name made safe as one folder or file name: no path separators, no
    characters illegal in file names, and never "", "." or "..". */
juce::String sanitiseName (const juce::String& name);

/** The preset folder of a processor. The editor frame (from the processor) and the batch (from
    the identifier) both come here, so they always agree: a built-in processor's folder is its
    long display name, a plug-in's its own name. */
juce::File getProcessorFolder (const juce::String& identifier, const juce::String& processorName);

/** Copies the factory presets into presetsFolder when it is new or when storedVersion differs from
    the program's version; files of the same name are replaced, other user presets stay. Returns
    whether a copy was made. */
bool installFactoryPresets (const juce::File& presetsFolder, const juce::File& factoryFolder,
                            const juce::String& storedVersion);

/** The same for the user's folders and the "Version" setting. */
bool installFactoryPresets();
} // namespace VProcessorPresets
