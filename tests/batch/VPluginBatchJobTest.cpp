#include "TestProcessorFactory.h"
#include "../plugins/PluginTestSupport.h"
#include "BatchTestSupport.h"

#include "processors/core/VAudioProcessorFactory.h"

using namespace klangorn::test;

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
// loads the job's plug-in with the job's state. A plug-in the list no longer has is reported and
// leaves the file as it was.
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
    const auto makeJob = [&]
    {
        auto job = std::make_shared<VProcessorBatchJob>();
        job->pluginDescription = std::make_unique<juce::PluginDescription> (description);
        job->processorName = description.name;
        job->processorIdentifier = VAudioProcessorFactory::getExternalIdentifier (description.name);
        job->settings = state;
        return job;
    };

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

    list.removeType (description);
    auto& engineUnderTest = makeBatch (1);
    auto* file = openDocument ("removed.wav");
    ASSERT_NE (file, nullptr);
    engineUnderTest.addJob (makeJob());
    ASSERT_TRUE (engineUnderTest.startBatch());
    ASSERT_TRUE (waitForBatchEnd());
    EXPECT_TRUE (reports.joinIntoString ("\n").contains ("Fixture Pass is no longer among the known plug-ins and was skipped."))
        << reports.joinIntoString ("\n");
    EXPECT_EQ (file->getNumHistoryEntries(), 1);
}
