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
