// Shared pieces of the plug-in hosting tests: where the Debian plug-ins and our fixture plug-ins
// are, the built program to start as scan child, and a sine to pass through plug-ins.
#pragma once

#include "TestProcessorFactory.h"
#include "plugins/VPluginScanProtocol.h"
#include "plugins/VVstPluginFormat.h"
#include "processors/core/VAudioProcessorFactory.h"

#include <KlangornTestSupport.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace klangorn::test
{
/** In the 32-bit build the plug-ins are the i386 ones that scripts/extract-i386-plugins.sh put
    into the build folder's "vst-i386" (the installed ones are x86-64); VST_PATH names them, for
    the tests and the scan children they start. Set once, before any test runs. */
inline const bool i386PluginFoldersChosen = []
{
    if (sizeof (void*) != 4 || juce::SystemStats::getEnvironmentVariable ("VST_PATH", {}).isNotEmpty())
        return false;
    const auto root = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory().getSiblingFile ("vst-i386").getChildFile ("usr/lib");
    const auto path = root.getChildFile ("vst").getFullPathName() + ":" + root.getChildFile ("lxvst").getFullPathName();
    return setenv ("VST_PATH", path.toRawUTF8(), 1) == 0;
}();

/** A plug-in file of the format's default folders ($VST_PATH in the 32-bit run), searched below
    them; a nonexistent file when it is not installed. */
inline juce::File findInstalledPlugin (const juce::String& fileName)
{
    VVstPluginFormat format;
    for (const auto& path : format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true))
        if (juce::File (path).getFileName() == fileName)
            return juce::File (path);
    return {};
}

/** One of our fixture plug-ins (the variants of tests/CMakeLists.txt: "pass", "abort", "hangentry", ...), each
    alone in its folder. */
inline juce::File fixturePlugin (const juce::String& variant)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("fixture-plugins").getChildFile (variant).getChildFile ("FixturePlugin.so");
}

/** A scan's file time-out that no run reaches: only the test's signal ends a hanging file. */
constexpr int unreachableScanFileTimeoutMs = 24 * 60 * 60 * 1000;

/** Ends the hanging fixture plug-ins of a scan on the test's signal instead of on the scan's file
    time-out, so that no good plug-in has to answer within a time a slow machine may exceed. The
    scan runs with environment(): the markers folder and a file time-out no run reaches. A test
    in this process asks isHangingNow() about the coordinator's file under test and, when it
    hangs, treats it as not responding; a test of the program also sets the variable naming the
    list of files that count as timed out (programEnvironment()), and once a hanging fixture's
    marker shows that it hangs, signalHanging() adds its file to that list, and the scan excludes
    it as not responding. The program only reads the list; withdrawSignals() takes the test's
    lines out once the scan has ended. */
struct HangingFixtureSignal
{
    juce::File markers;
    juce::File timedOutList;
    /** Each hanging fixture: its name (the prefix of its markers) and the plug-in file it is scanned as. */
    std::vector<std::pair<juce::String, juce::String>> hanging;

    /** The variables (name, value) for a scan in this process. */
    std::vector<std::pair<const char*, juce::String>> environment() const
    {
        return { { "KLANGORN_FIXTURE_MARKERS", markers.getFullPathName() },
                 { VPluginScanProtocol::fileResponseTimeoutVariable, juce::String (unreachableScanFileTimeoutMs) } };
    }

    /** The variables for the program that scans: environment() and the list of timed-out files. */
    std::vector<std::pair<const char*, juce::String>> programEnvironment() const
    {
        auto variables = environment();
        variables.emplace_back (VPluginScanProtocol::timedOutFilesVariable, timedOutList.getFullPathName());
        return variables;
    }

    /** True when the file is a hanging fixture whose marker shows that it hangs (the marker stays
        after its file is excluded). */
    bool isHangingNow (const juce::String& file) const
    {
        for (const auto& [name, hangingFile] : hanging)
            if (hangingFile == file)
                return markers.getChildFile (name + ".hanging").existsAsFile();
        return false;
    }

    /** Names every fixture that hangs now and was not named yet; call it while the scan is awaited. */
    void signalHanging()
    {
        for (const auto& [name, file] : hanging)
            if (! signalled.contains (file) && isHangingNow (file))
            {
                timedOutList.appendText (file + "\n", false, false, "\n");
                signalled.add (file);
            }
    }

    /** Takes the named files out of the list; call it once the scan has ended. */
    void withdrawSignals()
    {
        auto lines = juce::StringArray::fromLines (timedOutList.loadFileAsString());
        for (const auto& file : signalled)
            lines.removeString (file);
        lines.removeEmptyStrings();
        timedOutList.replaceWithText (lines.joinIntoString ("\n"), false, false, "\n");
        signalled.clear();
    }

    juce::StringArray signalled;
};

/** Writes an executable shell script. Its lines end in a bare line feed: with the framework's
    default "\r\n" the kernel looks for the interpreter "/bin/sh\r" and the start fails. */
inline bool writeShellScript (const juce::File& script, const juce::String& text)
{
    return script.replaceWithText (text, false, false, "\n") && script.setExecutePermission (true);
}

/** The built program, started as scan child. Under an emulator (the 32-bit run where the kernel
    cannot run 32-bit programs) a small script in this process's private home starts it through
    the emulator. */
inline juce::File scanChildExecutable()
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Klangorn");
    const auto emulator = juce::SystemStats::getEnvironmentVariable ("KLANGORN_TEST_EMULATOR", {});
    if (emulator.isEmpty())
        return program;

    const auto script = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("emulated-scan-child.sh");
    EXPECT_TRUE (writeShellScript (script, "#!/bin/sh\nexec '" + emulator + "' '" + program.getFullPathName() + "' \"$@\"\n"));
    return script;
}

/** Skips the calling test when the Debian plug-in is missing (the 32-bit run without its
    extracted i386 plug-ins). */
#define KLANGORN_REQUIRE_PLUGIN(file)                                                                         \
    if (! (file).existsAsFile())                                                                            \
        GTEST_SKIP() << "plug-in not found in the VST folders (for the 32-bit build run "                   \
                        "scripts/extract-i386-plugins.sh and point VST_PATH at its folders)";

inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int offset = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (i + offset) / sampleRate));
}

/** The description of a plug-in file as a scan finds it, added to the factory's known list. */
inline juce::PluginDescription listPlugin (const juce::File& file)
{
    juce::OwnedArray<juce::PluginDescription> types;
    VVstPluginFormat().findAllTypesForFile (types, file.getFullPathName());
    EXPECT_EQ (types.size(), 1) << file.getFullPathName();
    if (types.isEmpty())
        return {};
    processorFactory().getKnownPlugins().addType (*types[0]);
    return *types[0];
}

/** A plug-in created through the factory, as the menu's completion hands it over. */
inline VAudioProcessor::Ptr createThroughFactory (const juce::PluginDescription& description, juce::String* identifier = nullptr)
{
    VAudioProcessor::Ptr created;
    juce::String createdIdentifier;
    processorFactory().createExternalProcessorAndOpenUI (
        &description, [&] (const juce::String& id, VAudioProcessor::Ptr processor) { createdIdentifier = id; created = processor; });
    pumpMessagesUntil ([&] { return created != nullptr; });
    if (identifier != nullptr)
        *identifier = createdIdentifier;
    return created;
}
/** The factory's known plug-ins emptied for one test (listPlugin adds to them) and restored
    afterwards, so the next test finds the list it had. */
struct ScopedEmptyPluginList
{
    ScopedEmptyPluginList() : saved (processorFactory().getKnownPlugins().getTypes()) { processorFactory().getKnownPlugins().clear(); }
    ~ScopedEmptyPluginList()
    {
        auto& list = processorFactory().getKnownPlugins();
        list.clear();
        for (const auto& type : saved)
            list.addType (type);
    }
    const juce::Array<juce::PluginDescription> saved;
    JUCE_DECLARE_NON_COPYABLE (ScopedEmptyPluginList)
};

/** A listed plug-in's file excluded, as a later scan excludes one that crashed or hung, for the
    lifetime of the object: the list keeps the file's entries. */
struct ScopedExcludedFile
{
    explicit ScopedExcludedFile (const juce::File& plugin) : file (plugin.getFullPathName())
    {
        processorFactory().getKnownPlugins().addToBlacklist (file);
    }
    ~ScopedExcludedFile() { processorFactory().getKnownPlugins().removeFromBlacklist (file); }
    const juce::String file;
    JUCE_DECLARE_NON_COPYABLE (ScopedExcludedFile)
};

/** The state of a new instance of the plug-in with its first parameter at a normalised value;
    empty when the plug-in does not load or has no parameter. */
inline juce::MemoryBlock pluginStateWithFirstParameter (const juce::PluginDescription& description, float value)
{
    juce::String error;
    auto instance = processorFactory().getFormatManager().createPluginInstance (description, 44100.0, 512, error);
    juce::MemoryBlock state;
    if (instance == nullptr || instance->getParameters().isEmpty())
        return state;
    instance->getParameters()[0]->setValueNotifyingHost (value);
    instance->getStateInformation (state);
    return state;
}
} // namespace klangorn::test
