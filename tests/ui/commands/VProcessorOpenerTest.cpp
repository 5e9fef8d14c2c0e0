// The one way processor windows open: a built-in processor by identifier, a plug-in by its
// description wherever the known list now keeps it, and a plug-in that is gone refused with one
// box that names it. These tests run without an X server (ctest runs them with DISPLAY unset).
#include "EditTestHelpers.h"
#include "ShellTestSupport.h"
#include "../../plugins/PluginTestSupport.h"

#include "batch/VProcessorBatchJob.h"
#include "processors/core/VProcessorIds.h"
#include "ui/commands/VProcessorOpener.h"

#include <vector>

using namespace klangorn::test;

namespace
{
/** Records the windows the opener asks for. */
struct RecordingWindowHost : VProcessorOpener::Host
{
    void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* job) override
    {
        opened.push_back ({ identifier, std::move (processor), job });
    }

    struct Opened
    {
        juce::String identifier;
        VAudioProcessor::Ptr processor;
        VProcessorBatchJob* job;
    };
    std::vector<Opened> opened;
};

/** The plug-in a processor handed to the host was made from. */
juce::PluginDescription pluginOf (const VAudioProcessor::Ptr& processor)
{
    auto* instance = processor != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (processor->getProcessor()) : nullptr;
    return instance != nullptr ? instance->getPluginDescription() : juce::PluginDescription();
}

/** An opener over the test factory whose known list holds a copy of the "pass" fixture and the
    "editorrefuses" one, with a recording host. */
struct OpenerFixture
{
    OpenerFixture()
    {
        copy.getParentDirectory().createDirectory();
        EXPECT_TRUE (fixturePlugin ("pass").copyFileTo (copy));
        pass = listPlugin (copy);
        other = listPlugin (fixturePlugin ("editorrefuses"));
        opener.setHost (&host);
    }

    ScopedEmptyPluginList plugins;
    TempFolder folder;
    const juce::File copy = folder["plugins/Pass.so"];
    juce::PluginDescription pass, other;
    RecordingWindowHost host;
    VProcessorOpener opener { processorFactory() };
    MessageRecorder messages;
};
} // namespace

TEST (VProcessorOpener, BuiltInProcessorReachesTheHostOnceWithItsJob)
{
    OpenerFixture f;
    auto job = std::make_shared<VProcessorBatchJob>();
    f.opener.open (VProcessorIds::equalizer);
    f.opener.open (VProcessorIds::noiseGenerator, job.get());
    ASSERT_EQ (f.host.opened.size(), 2u);
    EXPECT_EQ (f.host.opened[0].identifier, VProcessorIds::equalizer);
    EXPECT_EQ (f.host.opened[0].processor, nullptr) << "a built-in processor is made by the host from its identifier";
    EXPECT_EQ (f.host.opened[0].job, nullptr);
    EXPECT_EQ (f.host.opened[1].identifier, VProcessorIds::noiseGenerator);
    EXPECT_EQ (f.host.opened[1].job, job.get());
    EXPECT_EQ (f.messages.count(), 0);
}

// Re-sorted as the Preferences table sorts it, the list keeps the described plug-in elsewhere;
// the opener still loads that one, for the job it was asked for.
TEST (VProcessorOpener, DescribedPluginOpensAfterTheListIsResorted)
{
    OpenerFixture f;
    auto& list = processorFactory().getKnownPlugins();
    for (const bool forwards : { true, false })
    {
        list.sort (juce::KnownPluginList::sortAlphabetically, forwards);
        for (const auto* plugin : { &f.pass, &f.other })
        {
            SCOPED_TRACE (plugin->name + (forwards ? " forwards" : " backwards"));
            f.host.opened.clear();
            auto job = std::make_shared<VProcessorBatchJob>();
            EXPECT_TRUE (f.opener.open (*plugin, job.get()));
            ASSERT_TRUE (pumpMessagesUntil ([&f] { return ! f.host.opened.empty(); }));
            ASSERT_EQ (f.host.opened.size(), 1u);
            const auto opened = pluginOf (f.host.opened[0].processor);
            EXPECT_EQ (opened.fileOrIdentifier, plugin->fileOrIdentifier);
            EXPECT_EQ (opened.uniqueId, plugin->uniqueId);
            EXPECT_EQ (f.host.opened[0].identifier, VAudioProcessorFactory::getExternalIdentifier (plugin->name));
            EXPECT_EQ (f.host.opened[0].job, job.get());
        }
    }
    EXPECT_EQ (f.messages.count(), 0) << f.messages.texts.joinIntoString ("\n");
}

// A plug-in whose file was removed, that the list no longer has, or whose file a later scan
// excluded: one box names it (and its file) and says what to do, and nothing is loaded or opened.
TEST (VProcessorOpener, PluginThatIsGoneGivesOneBoxNamingItAndNoWindow)
{
    OpenerFixture f;
    const auto excludedFile = f.folder["plugins/Excluded.so"];
    ASSERT_TRUE (fixturePlugin ("pass").copyFileTo (excludedFile));
    const auto excluded = listPlugin (excludedFile);
    const ScopedExcludedFile laterScan (excludedFile);
    ASSERT_TRUE (f.copy.deleteFile());
    processorFactory().getKnownPlugins().removeType (f.other);
    const juce::String goneMessage ("PLUGIN is no longer among the known plug-ins or its file is gone. Scan for plug-ins in Preferences.");
    const juce::String excludedMessage ("PLUGIN was excluded by a plug-in scan. To try it again, select its red row in the "
                                        "plug-in list in Preferences and remove it from the list.");
    const struct
    {
        const juce::PluginDescription& plugin;
        juce::String message;
    } cases[] = {
        { f.pass, goneMessage.replace ("PLUGIN", "Fixture Pass (" + f.copy.getFullPathName() + ")") },
        { f.other, goneMessage.replace ("PLUGIN", "Fixture Editor Refuses (" + fixturePlugin ("editorrefuses").getFullPathName() + ")") },
        { excluded, excludedMessage.replace ("PLUGIN", "Fixture Pass (" + excludedFile.getFullPathName() + ")") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        f.messages.texts.clear();
        EXPECT_FALSE (f.opener.open (c.plugin));
        EXPECT_EQ (f.messages.texts, juce::StringArray (c.message));
        EXPECT_TRUE (f.host.opened.empty());
    }
}
