/*
 * Loads VST plug-ins, both installed ones and small fixtures built for the tests, and checks
 * scanning, naming, audio, state, editors and threading. Most instance tests go through load(),
 * which reports the loader's error, and then runSine(), which configures, prepares, processes and
 * releases the instance. What comes back is compared with a known sine, with a second instance, or
 * only checked for finite samples. Tests on installed plug-ins depend on the exact files found on
 * the machine, while the fixtures behave the same everywhere and leave marker files that show what
 * was called.
 */
#include "PluginTestSupport.h"

#include "plugins/VVstPluginFormat.h"
#include "plugins/VVstPluginInstance.h"

#include <KlangornTestSupport.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace klangorn::test;

namespace
{
// A failure is reported with the loader's message but still returns null, as ASSERT cannot be used
// in a function with a result. Callers therefore need their own ASSERT_NE before using the
// instance.
std::unique_ptr<VVstPluginInstance> load (const juce::File& file, double rate = 44100.0, int block = 512)
{
    juce::String error;
    auto instance = VVstPluginInstance::create (file, rate, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** Output of the instance for a 1 kHz sine over a few blocks, channel by channel. */
juce::AudioBuffer<float> runSine (VVstPluginInstance& instance, int numChannels, int numBlocks = 8, int block = 512)
{
    // Channel layout, rate and block size are set before prepareToPlay, which relies on them. As
    // releaseResources ends each run, the same instance can be run again with another channel
    // count.
    instance.setPlayConfigDetails (numChannels, numChannels, 44100.0, block);
    instance.prepareToPlay (44100.0, block);
    juce::AudioBuffer<float> all (numChannels, numBlocks * block);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> buffer (numChannels, block);
        // The offset continues the sine where the last block ended: block 3 of 512 samples starts
        // at sample 1536. Without it each block would restart the phase, and the joined output
        // would not match one long sine.
        fillSine (buffer, 1000.0, 44100.0, 0.5f, b * block);
        instance.processBlock (buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            all.copyFrom (c, b * block, buffer, c, 0, block);
    }
    instance.releaseResources();
    return all;
}
} // namespace

TEST (VVstPluginFormat, ScanOfTheInstalledFoldersListsThePluginsAndTheFileWithoutEntryPoint)
{
    auto eq = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eq);

    VVstPluginFormat format;
    EXPECT_EQ (format.getName(), "VST");

    juce::KnownPluginList list;
    juce::PluginDirectoryScanner scanner (list, format, format.getDefaultLocationsToSearch(), true, {}, false);
    juce::String name;
    // Each call tests one file and returns false once none is left; the loop body is empty because
    // the scanner fills the list itself.
    while (scanner.scanNextFile (true, name)) {}

    struct Expected { const char* name; const char* vendor; int ins, outs; };
    const Expected expected[] = {
        { "3 Band EQ", "DISTRHO", 2, 2 },
        { "Dragonfly Plate Reverb", "Michael Willis", 2, 2 },
        { "Compressor Stereo", "LSP VST", 2, 2 },
    };

    const auto types = list.getTypes();   // a copy: found points into it
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        const juce::PluginDescription* found = nullptr;
        for (const auto& type : types)
            if (type.name == e.name)
                found = &type;
        // The ASSERT protects the accesses below; a plug-in the scan missed ends the test here,
        // with its name in the trace.
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->manufacturerName, e.vendor);
        EXPECT_EQ (found->numInputChannels, e.ins);
        EXPECT_EQ (found->numOutputChannels, e.outs);
        EXPECT_EQ (found->pluginFormatName, "VST");
    }

    bool entryLessFileFailed = false;
    // The leading slash makes the whole file name count and not just its ending. The file exports
    // no plug-in entry point, so the scan has to report it as failed and not pass over it.
    for (const auto& file : scanner.getFailedFiles())
        entryLessFileFailed |= file.endsWith ("/lsp-plugins-vst2-1.2.5.so");
    EXPECT_TRUE (entryLessFileFailed) << scanner.getFailedFiles().joinIntoString ("\n");
}

TEST (VVstPluginFormat, DefaultFoldersFollowVstPath)
{
    {
        // Three entries give two folders: the relative one is dropped because it names no fixed
        // place, and the order of the others is kept.
        ScopedEnv env ("VST_PATH", "/opt/a:relative:/opt/b");
        const auto path = VVstPluginFormat().getDefaultLocationsToSearch();
        ASSERT_EQ (path.getNumPaths(), 2);
        EXPECT_EQ (path[0], juce::File ("/opt/a"));
        EXPECT_EQ (path[1], juce::File ("/opt/b"));
    }
    {
        // A null value stands for an unset variable, which brings in the built-in folders. The
        // separate block restores the first setting before this one is made.
        ScopedEnv env ("VST_PATH", nullptr);
        const auto path = VVstPluginFormat().getDefaultLocationsToSearch();
        EXPECT_TRUE (path.toString().contains ("/usr/lib/vst"));
        EXPECT_TRUE (path.toString().contains ("/usr/lib/lxvst"));
        EXPECT_TRUE (path.toString().contains ("/usr/local/lib/lxvst"));
    }
}

TEST (VVstPluginFormat, FileThatIsNoPluginGivesNoInstanceAndAnError)
{
    TempFolder folder;
    const auto notAPlugin = folder["broken.so"];
    // Plain text under a plug-in's file name gets past any check of the ending, so the refusal has
    // to come from the attempt to load it.
    notAPlugin.replaceWithText ("not an ELF file");

    juce::String error;
    EXPECT_EQ (VVstPluginInstance::create (notAPlugin, 44100.0, 512, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    juce::OwnedArray<juce::PluginDescription> types;
    // The scan path must treat the same file quietly, adding no description.
    VVstPluginFormat().findAllTypesForFile (types, notAPlugin.getFullPathName());
    EXPECT_EQ (types.size(), 0);
}

TEST (VVstPluginFormat, ANameCutAtTheInterfacesLimitIsShownWholeFromTheProductString)
{
    struct Case { const char* name; const char* product; const char* shown; };
    // The name is looked up inside the product string and continued from there, without the
    // closing [VST]. "Multiband Dynamic Processor Ste" has 31 characters and breaks off within a
    // word, so it goes on to "Stereo x8". A name of 30 characters counts as cut too, as a trailing
    // blank may have been trimmed, but a continuation in brackets such as "(Mono)" is not taken
    // over.
    const Case cases[] = {
        // lsp: cut at 31 characters (a trailing blank trimmed), whole in the product string.
        { "Sidechain Multiband Compressor", "LSP Sidechain Multiband Compressor Mono x8 [VST]", "Sidechain Multiband Compressor Mono x8" },
        { "Multiband Dynamic Processor Ste", "LSP Multiband Dynamic Processor Stereo x8 [VST]", "Multiband Dynamic Processor Stereo x8" },
        { "Multiband Expander LeftRight x8", "LSP Multiband Expander LeftRight x8 [VST]", "Multiband Expander LeftRight x8" },
        // Short names are whole, whatever the product string says.
        { "Compressor Stereo", "LSP Compressor Stereo [VST]", "Compressor Stereo" },
        { "Dragonfly Hall Reverb", "Dragonfly Reverb", "Dragonfly Hall Reverb" },
        { "3 Band EQ", "3BandEQ", "3 Band EQ" },
        // A long name the product string does not go on with stays.
        { "A Plug-in With A Thirty-One Ch", "Something Else Entirely", "A Plug-in With A Thirty-One Ch" },
        { "Sidechain Multiband Compressor", "LSP Sidechain Multiband Compressor (Mono)", "Sidechain Multiband Compressor" },
    };
    for (const auto& c : cases)
    {
        juce::PluginDescription description;
        description.name = c.name;
        description.descriptiveName = c.product;
        EXPECT_EQ (VVstPluginFormat::getDisplayName (description), c.shown) << c.name;
    }
}

TEST (VVstPluginInstance, ThreeBandEqAtDefaultsPassesASineAtUnity)
{
    const auto file = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (file);
    auto eq = load (file);
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getName(), "3 Band EQ");
    EXPECT_EQ (eq->getNumPluginInputs(), 2);
    EXPECT_EQ (eq->getNumPluginOutputs(), 2);
    EXPECT_EQ (eq->getParameters().size(), 6);
    EXPECT_FALSE (eq->keepsStateAsChunk());

    const auto out = runSine (*eq, 2);
    // The reference is generated in one piece from sample 0 and matches the output only because
    // runSine keeps the phase across its blocks. The comparison is sample by sample, so a delay of
    // even one sample would fail.
    juce::AudioBuffer<float> sine (2, out.getNumSamples());
    fillSine (sine, 1000.0, 44100.0, 0.5f);
    // Keeps the largest deviation over both channels, so a failure reports one number and not
    // thousands of lines.
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (out.getSample (c, i) - sine.getSample (c, i)));
    EXPECT_LT (worst, 1.0e-6f);
}

TEST (VVstPluginInstance, StateRestoresParametersAndOutputInASecondInstance)
{
    // LSP's compressor only has its chunk size checked: it takes a loaded chunk over on its own
    // schedule, so its parameters do not read back at once.
    struct Case { const char* file; bool chunk; int chunkSize; bool restores; };
    const Case cases[] = { { "3BandEQ-vst.so", false, 0, true },
                           { "DragonflyPlateReverb-vst.so", true, 146, true },
                           { "compressor-stereo.so", true, 611, false } };

    // A plug-in that restores goes through four steps: its parameters are changed, its state is
    // saved, a fresh instance loads that state, and both then process the same sine. The change
    // maps v to 0.9 - v / 2, so 0 becomes 0.9 and 1 becomes 0.4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = findInstalledPlugin (c.file);
        KLANGORN_REQUIRE_PLUGIN (file);

        auto first = load (file);
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->keepsStateAsChunk(), c.chunk);
        if (c.chunk)
        {
            juce::MemoryBlock defaults;
            first->getStateInformation (defaults);
            // Measured before any parameter is touched. The sizes belong to the installed builds
            // of these plug-ins, so another build may need other numbers.
            EXPECT_EQ ((int) defaults.getSize(), c.chunkSize);
        }
        if (! c.restores)
            continue;

        // Move every parameter away from its default.
        for (auto* parameter : first->getParameters())
            parameter->setValue (juce::jlimit (0.0f, 1.0f, 1.0f - parameter->getValue() * 0.5f - 0.1f));

        // Some plug-ins take parameter changes over while processing.
        runSine (*first, 2, 2);
        juce::MemoryBlock state;
        first->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        auto second = load (file);
        ASSERT_NE (second, nullptr);
        // The second instance gets the state before it has processed anything, and nothing else is
        // copied, so any agreement below comes from the state alone.
        second->setStateInformation (state.getData(), (int) state.getSize());

        const auto a = runSine (*first, 2);
        const auto b = runSine (*second, 2);

        // Checked first because the loop takes its count from the first instance but indexes both.
        ASSERT_EQ (first->getParameters().size(), second->getParameters().size());
        // Parameters may differ by rounding on their way through the state, hence a tolerance and
        // not equality.
        for (int i = 0; i < first->getParameters().size(); ++i)
            EXPECT_NEAR (first->getParameters()[i]->getValue(), second->getParameters()[i]->getValue(), 1.0e-6f) << "parameter " << i;
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        EXPECT_LT (worst, 1.0e-5f);
    }
}

TEST (VVstPluginInstance, PluginsWithOtherChannelCountsProcessAStereoBuffer)
{
    struct Case { const char* file; int ins, outs; };
    // One plug-in has far more inputs and outputs than the two-channel buffer, the other only more
    // outputs: 98 against 2.
    const Case cases[] = { { "spectrum-analyzer-x16.so", 16, 16 }, { "multisampler-x48-do.so", 2, 98 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = findInstalledPlugin (c.file);
        KLANGORN_REQUIRE_PLUGIN (file);
        auto instance = load (file);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getNumPluginInputs(), c.ins);
        EXPECT_EQ (instance->getNumPluginOutputs(), c.outs);

        // Only the first two of its outputs reach the buffer; the rest are dropped.
        const auto out = runSine (*instance, 2, 4, 256);
        // The processing must neither resize the buffer nor leave values that are not finite in
        // it. The level is not checked, since these plug-ins need not pass the input through.
        EXPECT_EQ (out.getNumChannels(), 2);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (VVstPluginInstance, EveryInstalledPluginProcessesMonoAndStereoAndTakesItsStateBack)
{
    // Our channel handling meets every layout the Debian plug-ins have (1 to 98 outputs, side
    // chains, instruments); the sanitizer builds run this over all of them.
    const auto eq = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eq);

    VVstPluginFormat format;
    int opened = 0;
    for (const auto& path : format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true))
    {
        const juce::File file (path);
        SCOPED_TRACE (path);
        juce::String error;
        auto instance = VVstPluginInstance::create (file, 44100.0, 256, error);
        // A file may fail to load for two accepted reasons only; any other error fails the test,
        // but the loop goes on to the remaining plug-ins.
        if (instance == nullptr)
        {
            // LSP's shared core is no plug-in; the extracted i386 plug-ins may lack a library
            // that only the installed package would have pulled in (projectM's).
            EXPECT_TRUE (file.getFileName().startsWith ("lsp-plugins-vst2-")
                         || error.contains ("cannot open shared object file")) << error;
            continue;
        }
        ++opened;

        // Mono and stereo run on the same instance, so it also has to cope with a change of layout
        // between two runs.
        for (int channels : { 1, 2 })
        {
            const auto out = runSine (*instance, channels, 2, 256);
            ASSERT_EQ (out.getNumChannels(), channels);
        }

        juce::MemoryBlock state;
        // Nothing is compared afterwards. The point is that saving and loading work without a
        // crash for each plug-in, including those that save nothing.
        instance->getStateInformation (state);
        instance->setStateInformation (state.getData(), (int) state.getSize());
    }
    // Guards against a hollow pass when the search finds few or no plug-ins and the loop has
    // hardly anything to do.
    EXPECT_GT (opened, 100);
}

TEST (VVstPluginInstance, BufferLongerThanThePreparedBlockRunsInPieces)
{
    auto instance = load (fixturePlugin ("pass"));
    ASSERT_NE (instance, nullptr);
    // The fixture's first parameter acts as a gain, so 0.5 halves the signal. A piece that was
    // skipped would keep its full level and be noticed.
    instance->getParameters()[0]->setValue (0.5f);
    instance->setPlayConfigDetails (2, 2, 44100.0, 64);
    instance->prepareToPlay (44100.0, 64);

    // With a prepared block of 64, 200 samples have to be split into 64, 64, 64 and 8; the short
    // rest must be processed as well.
    juce::AudioBuffer<float> buffer (2, 200);
    fillSine (buffer, 1000.0, 44100.0, 0.5f);
    // A real copy of the samples, needed because processBlock overwrites its buffer.
    juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 200; ++i)
            ASSERT_FLOAT_EQ (buffer.getSample (c, i), 0.5f * input.getSample (c, i)) << c << " " << i;
}

TEST (VVstPluginInstance, ThrowingChunkGivesNoStateAndNothingEscapes)
{
    auto instance = load (fixturePlugin ("throwing"));
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->keepsStateAsChunk());

    // Starts with five old bytes to show that a failing plug-in empties the block. If they stayed,
    // the caller would store them as the plug-in's state.
    juce::MemoryBlock state ("stale", 5);
    EXPECT_NO_THROW (instance->getStateInformation (state));
    EXPECT_EQ (state.getSize(), 0u);
}

TEST (VVstPluginInstance, AnEditorIsOfferedExactlyWhenThePluginDeclaresOne)
{
    struct Case { juce::File file; bool editor; };
    // Covers both answers for installed plug-ins and for fixtures, so a host that offers an editor
    // everywhere or nowhere fails.
    const Case cases[] = {
        { findInstalledPlugin ("3BandEQ-vst.so"), true },   { findInstalledPlugin ("MVerb-vst.so"), true },
        { findInstalledPlugin ("compressor-stereo.so"), true }, { findInstalledPlugin ("Kars-vst.so"), false },
        { findInstalledPlugin ("MaBitcrush-vst.so"), false },   { findInstalledPlugin ("MaFreeverb-vst.so"), false },
        { fixturePlugin ("editor"), true },                      { fixturePlugin ("pass"), false },
    };
    for (const auto& c : cases)
    {
        KLANGORN_REQUIRE_PLUGIN (c.file);
        SCOPED_TRACE (c.file.getFileName());
        auto instance = load (c.file);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->declaresEditor(), c.editor);
        EXPECT_EQ (instance->hasEditor(), c.editor);
    }
}

// Batch jobs create and destroy plug-in instances on several threads. Plug-in frameworks change
// globals of theirs unguarded in the entry point and the close call (a list of live effects that
// two threads at once corrupted into a double free), so the host never runs two of these at once.
TEST (VVstPluginInstance, InstancesMadeAndDestroyedOnSeveralThreadsNeverOverlapInThePlugin)
{
    TempFolder markers;
    // Set before the threads start and restored after they are joined, because changing the
    // environment while other threads read it is not thread-safe.
    const ScopedEnv markersFolder ("KLANGORN_FIXTURE_MARKERS", markers.getFile().getFullPathName().toRawUTF8());
    const auto plugin = fixturePlugin ("pass");
    std::atomic<int> made { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 8; ++i)
            {
                // One text per round, so the threads share nothing but the counter, which is
                // atomic, and the plug-in file.
                juce::String error;
                // The instance is a temporary that is destroyed as soon as the condition has been
                // evaluated. Each round therefore makes and closes one, and closing on one thread
                // meets loading on another.
                if (VVstPluginInstance::create (plugin, 44100.0, 512, error) != nullptr)
                    ++made;
            }
        });
    for (auto& thread : threads)
        thread.join();

    // Four threads with eight rounds each give 32. A lower number means that some creations
    // failed.
    EXPECT_EQ (made.load(), 32);
    juce::StringArray loads;
    markers["Fixture Pass.loaded"].readLines (loads);
    // The line break at the end of the file would otherwise count as one more load.
    loads.removeEmptyStrings();
    EXPECT_EQ (loads.size(), 32);
    EXPECT_FALSE (markers["Fixture Pass.overlap"].exists()) << markers["Fixture Pass.overlap"].loadFileAsString();
}
