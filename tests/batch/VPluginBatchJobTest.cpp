#include "TestProcessorFactory.h"
#include "../plugins/PluginTestSupport.h"
#include "BatchTestSupport.h"

#include "processors/core/VAudioProcessorFactory.h"

#include <functional>
#include <memory>
#include <optional>

using namespace klangorn::test;

namespace
{
/** A plug-in job as the batch window adds it for an entry of the known list. */
std::shared_ptr<VProcessorBatchJob> makePluginJob (const juce::PluginDescription& description, const juce::MemoryBlock& state = {})
{
    auto job = std::make_shared<VProcessorBatchJob>();
    job->pluginDescription = std::make_unique<juce::PluginDescription> (description);
    job->processorName = description.name;
    job->processorIdentifier = VAudioProcessorFactory::getExternalIdentifier (description.name);
    job->settings = state;
    return job;
}
} // namespace

// A plug-in job creates an instance per file when the file starts; the jobs after it on that file
// wait for it, so every file gets the plug-in's entry and then the normalise, in list order.
TEST_F (BatchTest, PluginJobProcessesEveryFileBeforeTheJobsAfterIt)
{
    const auto pluginFile = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (pluginFile);
    juce::OwnedArray<juce::PluginDescription> types;
    VVstPluginFormat().findAllTypesForFile (types, pluginFile.getFullPathName());
    ASSERT_EQ (types.size(), 1);
    processorFactory().getKnownPlugins().addType (*types[0]);

    auto& engineUnderTest = makeBatch (2);
    juce::Array<VAudioFile*> files;
    for (auto* name : { "p1.wav", "p2.wav", "p3.wav" })
        files.add (openDocument (name));
    auto job = std::make_shared<VProcessorBatchJob>();
    job->pluginDescription = std::make_unique<juce::PluginDescription> (*types[0]);
    job->processorName = types[0]->name;
    job->processorIdentifier = VAudioProcessorFactory::getExternalIdentifier (types[0]->name);
    engineUnderTest.addJob (job);
    addNormalize (0.5f);

    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    for (auto* file : files)
    {
        ASSERT_EQ (file->getNumHistoryEntries(), 3);
        EXPECT_NE (file->getHistoryEntry (1)->getJobName(), "Normalize");
        EXPECT_EQ (file->getHistoryEntry (2)->getJobName(), "Normalize");
        EXPECT_NEAR (peakOf (readAll (*file)), 0.5f, 2.0e-3f);
    }
}

// A job runs its own plug-in, found by its description: after the known list is re-sorted (as the
// Preferences table sorts it) another plug-in stands where the job was added, and the batch still
// loads the job's plug-in with the job's state.
TEST_F (BatchTest, PluginJobRunsItsOwnPluginWhereverTheListNowShowsIt)
{
    const auto pass = fixturePlugin ("pass"), other = fixturePlugin ("editorrefuses");
    ASSERT_TRUE (pass.existsAsFile() && other.existsAsFile());
    ScopedEmptyPluginList plugins;
    const auto description = listPlugin (pass);
    listPlugin (other);
    auto& list = processorFactory().getKnownPlugins();

    // The fixture passes audio at its gain, which the job's state halves.
    const auto state = pluginStateWithFirstParameter (description, 0.5f);
    ASSERT_FALSE (state.isEmpty());
    const auto makeJob = [&] { return makePluginJob (description, state); };

    for (const bool forwards : { true, false })
    {
        list.sort (juce::KnownPluginList::sortAlphabetically, forwards);
        SCOPED_TRACE (list.getTypes()[0].name);
        auto& engineUnderTest = makeBatch (1);
        auto* file = openDocument (forwards ? "forwards.wav" : "backwards.wav");
        ASSERT_NE (file, nullptr);
        const auto peakBefore = peakOf (readAll (*file));
        engineUnderTest.addJob (makeJob());
        ASSERT_TRUE (engineUnderTest.startBatch());
        ASSERT_TRUE (waitForBatchEnd());
        EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
        ASSERT_EQ (file->getNumHistoryEntries(), 2);
        EXPECT_EQ (file->getHistoryEntry (1)->getJobName(), description.name);
        EXPECT_NEAR (peakOf (readAll (*file)), 0.5f * peakBefore, 1.0e-4f);
        engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
    }
}

// Go with a plug-in job whose plug-in the list no longer has, whose file was removed, or whose
// file a later scan excluded: nothing starts, no file is touched or written, and the refusal names
// the plug-in (and its file).
TEST_F (BatchTest, GoWithAPluginThatIsGoneStartsNothingAndNamesIt)
{
    ScopedEmptyPluginList plugins;
    const auto copy = folder["plugins/Gone.so"];
    copy.getParentDirectory().createDirectory();
    auto& list = processorFactory().getKnownPlugins();
    const auto named = "Fixture Pass (" + copy.getFullPathName() + ")";
    const auto gone = named + " is no longer among the known plug-ins or its file is gone. Scan for plug-ins in Preferences.";

    const struct
    {
        const char* name;
        std::function<std::shared_ptr<void> (const juce::PluginDescription&)> takeAway;
        juce::String refusal;
    } cases[] = {
        { "file removed", [&] (const juce::PluginDescription&) { EXPECT_TRUE (copy.deleteFile()); return nullptr; }, gone },
        { "not in the list", [&] (const juce::PluginDescription& description) { list.removeType (description); return nullptr; }, gone },
        { "excluded by a later scan", [&] (const juce::PluginDescription&) { return std::make_shared<ScopedExcludedFile> (copy); },
          named + " was excluded by a plug-in scan. To try it again, select its red row in the plug-in list in Preferences "
                  "and remove it from the list." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (fixturePlugin ("pass").copyFileTo (copy));
        list.clear();
        const auto description = listPlugin (copy);
        ASSERT_EQ (description.name, "Fixture Pass");
        auto& engineUnderTest = makeBatch (2);
        bool reported = false;
        engineUnderTest.setSummaryReporter ([&reported] (const VBatchEngine::Summary&) { reported = true; });
        auto* file = openDocument (juce::String (c.name).replace (" ", "-") + ".wav");
        ASSERT_NE (file, nullptr);
        const auto output = folder["out-" + juce::String (c.name).replace (" ", "-")];
        addExport (output, "_eq");
        engineUnderTest.addJob (makePluginJob (description));
        addExport (output, "_room");
        const auto takenAway = c.takeAway (description);

        EXPECT_FALSE (engineUnderTest.startBatch());
        EXPECT_FALSE (engineUnderTest.isRunning());
        EXPECT_EQ (engineUnderTest.getRefusal(), juce::StringArray (c.refusal));
        EXPECT_FALSE (reported);
        EXPECT_EQ (output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (file->getNumHistoryEntries(), 1);
        engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
    }
}

// A plug-in that is listed and present but fails to load during the run fails each file it was to
// run on: the file is listed under Failed with the job and the reason, not as completed, and the
// jobs after the plug-in's do not run on it (no "_room" output named for a chain that did not
// run); the jobs before it did.
TEST_F (BatchTest, APluginThatFailsToLoadFailsItsFilesAndTheirLaterJobs)
{
    ScopedEmptyPluginList plugins;
    auto description = listPlugin (fixturePlugin ("pass"));
    processorFactory().getKnownPlugins().removeType (description);
    const auto broken = folder["plugins/Broken.so"];
    broken.getParentDirectory().createDirectory();
    ASSERT_TRUE (broken.replaceWithText ("not a shared object"));
    description.fileOrIdentifier = broken.getFullPathName();
    description.name = "Fixture Broken";
    processorFactory().getKnownPlugins().addType (description);

    auto& engineUnderTest = makeBatch (2);
    std::optional<VBatchEngine::Summary> summary;
    engineUnderTest.setSummaryReporter ([&summary] (const VBatchEngine::Summary& s) { summary = s; });
    for (auto* name : { "one.wav", "two.wav" })
        ASSERT_NE (openDocument (name), nullptr);
    const auto output = folder["out"];
    addExport (output, "_eq");
    engineUnderTest.addJob (makePluginJob (description));
    addExport (output, "_room");

    ASSERT_TRUE (engineUnderTest.startBatch());
    EXPECT_TRUE (engineUnderTest.getRefusal().isEmpty());
    ASSERT_TRUE (waitForBatchEnd());
    ASSERT_TRUE (summary.has_value());
    EXPECT_FALSE (summary->cancelled);
    EXPECT_EQ (summary->completed, juce::StringArray());
    ASSERT_EQ (summary->failed.size(), 2) << summary->failed.joinIntoString ("\n");
    for (auto* name : { "one.wav", "two.wav" })
    {
        SCOPED_TRACE (name);
        int lines = 0;
        for (const auto& line : summary->failed)
            if (line.startsWith (juce::String (name) + ": Processor: Fixture Broken failed, the jobs after it did not run: the plug-in did not load ("))
                ++lines;
        EXPECT_EQ (lines, 1) << summary->failed.joinIntoString ("\n");
    }
    juce::StringArray written;
    for (const auto& path : summary->written)
        written.add (juce::File (path).getFileName());
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ({ "one_eq.wav", "two_eq.wav" }));
    EXPECT_EQ (output.findChildFiles (juce::File::findFiles, false, "*_room*").size(), 0);
}
