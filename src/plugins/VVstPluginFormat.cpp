#include "plugins/VVstPluginFormat.h"

#include "plugins/VVstPluginInstance.h"

#include <cmath>
#include <utility>

namespace
{
constexpr double probeSampleRate = 44100.0;
constexpr int probeBlockSize = 512;
constexpr int probeBlocks = 4;

/** Runs a few blocks of a sine through the plug-in's own channel count and reads its state. */
void probe (VVstPluginInstance& instance)
{
    const int numChannels = juce::jlimit (1, 32, juce::jmax (instance.getNumPluginInputs(), instance.getNumPluginOutputs()));
    juce::AudioBuffer<float> buffer (numChannels, probeBlockSize);
    juce::MidiBuffer midi;

    instance.prepareToPlay (probeSampleRate, probeBlockSize);
    for (int block = 0; block < probeBlocks; ++block)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < probeBlockSize; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                 * (block * probeBlockSize + i) / probeSampleRate));
        instance.processBlock (buffer, midi);
    }

    juce::MemoryBlock state;
    instance.getStateInformation (state);
    instance.releaseResources();
}
} // namespace

juce::String VVstPluginFormat::getName() const
{
    return VVstPluginInstance::formatName;
}

void VVstPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    if (! fileMightContainThisPluginType (fileOrIdentifier))
        return;

    juce::String error;
    bool threw = false;
    auto instance = VVstPluginInstance::create (juce::File (fileOrIdentifier), probeSampleRate, probeBlockSize, error, &threw);
    if (threw)
        lastFileWhoseEntryPointThrew = fileOrIdentifier;
    if (instance == nullptr || instance->isShell())
        return;

    probe (*instance);

    auto description = std::make_unique<juce::PluginDescription>();
    instance->fillInPluginDescription (*description);
    results.add (description.release());
}

bool VVstPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    if (! juce::File::isAbsolutePath (fileOrIdentifier))
        return false;
    const juce::File file (fileOrIdentifier);
    return file.hasFileExtension (".so") && file.existsAsFile();
}

juce::String VVstPluginFormat::getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier)
{
    return juce::File::isAbsolutePath (fileOrIdentifier) ? juce::File (fileOrIdentifier).getFileNameWithoutExtension()
                                                         : fileOrIdentifier;
}

bool VVstPluginFormat::pluginNeedsRescanning (const juce::PluginDescription& description)
{
    if (! juce::File::isAbsolutePath (description.fileOrIdentifier))
        return true;
    return juce::File (description.fileOrIdentifier).getLastModificationTime() != description.lastFileModTime;
}

bool VVstPluginFormat::doesPluginStillExist (const juce::PluginDescription& description)
{
    return fileMightContainThisPluginType (description.fileOrIdentifier);
}

juce::StringArray VVstPluginFormat::searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                                           bool)
{
    juce::StringArray files;
    for (int i = 0; i < directoriesToSearch.getNumPaths(); ++i)
    {
        const auto folder = directoriesToSearch[i];
        if (! folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*.so", juce::File::findFiles))
            files.addIfNotAlreadyThere (entry.getFile().getFullPathName());
    }

    files.sort (false);
    return files;
}

juce::FileSearchPath VVstPluginFormat::getDefaultLocationsToSearch()
{
    const auto environment = juce::SystemStats::getEnvironmentVariable ("VST_PATH", {});
    if (environment.isNotEmpty())
    {
        juce::FileSearchPath path;
        for (const auto& folder : juce::StringArray::fromTokens (environment, ":", {}))
            if (juce::File::isAbsolutePath (folder.trim()))
                path.add (juce::File (folder.trim()));
        return path;
    }

    juce::FileSearchPath path;
    for (const char* kind : { "vst", "lxvst" })
    {
        path.add (juce::File ("~/." + juce::String (kind)));
        path.add (juce::File ("/usr/lib/" + juce::String (kind)));
        path.add (juce::File ("/usr/local/lib/" + juce::String (kind)));
    }
    return path;
}

void VVstPluginFormat::createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                                             int initialBufferSize, PluginCreationCallback callback)
{
    juce::String error;
    std::unique_ptr<VVstPluginInstance> instance;
    if (fileMightContainThisPluginType (description.fileOrIdentifier))
        instance = VVstPluginInstance::create (juce::File (description.fileOrIdentifier), initialSampleRate,
                                               juce::jmax (1, initialBufferSize), error);
    else
        error = "no plug-in file at " + description.fileOrIdentifier;

    if (instance == nullptr)
    {
        callback (nullptr, error.isNotEmpty() ? error : juce::String (loadFailedMessage));
        return;
    }

    callback (std::move (instance), {});
}

juce::String VVstPluginFormat::getDisplayName (const juce::PluginDescription& description)
{
    // The interface gives a name 32 bytes with its terminating zero; a cut may end on a blank
    // that reading the name trimmed away.
    constexpr int longestName = 31;
    const auto name = description.name.trim();
    const int start = description.descriptiveName.indexOf (name);
    if (name.length() < longestName - 1 || start < 0)
        return description.name;

    auto whole = description.descriptiveName.substring (start).trim();
    for (const auto& [open, close] : { std::pair<const char*, juce::juce_wchar> { "[", ']' }, { "(", ')' } })
        if (whole.endsWithChar (close) && whole.lastIndexOf (open) > name.length())
            whole = whole.upToLastOccurrenceOf (open, false, false).trim();
    return whole.length() > name.length() ? whole : description.name;
}
