/*
 * Creates plug-ins through the factory and checks their identifiers, failed loads, batch
 * processing, presets and allocations while processing. Creation reports back through the message
 * loop, so the tests pump messages until a completion, a message box or an undo step shows up, and
 * only then look at the result. BoxRecorder replaces the message boxes for its lifetime and has to
 * be in place before the call that may raise one. The batch tests share a fixture that deletes the
 * engine after each test, which the first test relies on when it requires that no engine exists.
 */
#include "TestProcessorFactory.h"
#include "PluginTestSupport.h"

#include "AllocationCounter.h"
#include "DocumentTestHelpers.h"
#include "EngineTestSupport.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"
#include "plugins/VVstPluginInstance.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorPresets.h"

#include <KlangornTestSupport.h>

using namespace klangorn::test;

namespace
{
struct Box { int icon; juce::String title, text; };

/** Records message boxes instead of showing them; OK/Cancel questions are answered with answer. */
struct BoxRecorder
{
    // One recorder at a time: the hook is global, and the destructor clears it instead of
    // restoring an earlier one.
    explicit BoxRecorder (bool answer = false)
    {
        VMessageBox::setHook ([this, answer] (int icon, const juce::String& title, const juce::String& text)
        {
            // Guards boxes against get(), so a box raised on another thread can be recorded while
            // the test polls.
            const juce::ScopedLock sl (lock);
            boxes.push_back ({ icon, title, text });
            return answer;
        });
    }
    // The hook captures this, so it must be gone before the members are destroyed.
    ~BoxRecorder() { VMessageBox::setHook (nullptr); }

    // Returns a copy, which stays valid while further boxes are recorded.
    std::vector<Box> get() const { const juce::ScopedLock sl (lock); return boxes; }

    juce::CriticalSection lock;
    std::vector<Box> boxes;
};

constexpr const char* loadFailed = "Load plug-in failed. Be sure to load the right version of the plug-in (32bit or 64bit).";
} // namespace

TEST (VExternalProcessor, IdentifierIsTheInstanceNameAndTheRateWithoutDevice44100)
{
    // Without an engine there is no device to take a rate from, which is what makes the 44100
    // below the fallback value.
    ASSERT_EQ (VAudioEngine::getInstanceWithoutCreating(), nullptr);
    const auto file = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (file);
    const auto description = listPlugin (file);

    juce::String first, second;
    auto a = createThroughFactory (description, &first);
    auto b = createThroughFactory (description, &second);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (first, "com.quellmooraudio.processor.external.3 Band EQ");
    // The identifier comes from the plug-in's name alone, so two instances of one plug-in share
    // it.
    EXPECT_EQ (second, first);
    EXPECT_EQ (a->getIdentifier(), first);
    EXPECT_EQ (a->getProcessor()->getSampleRate(), 44100.0);
}

TEST (VExternalProcessor, FailedLoadShowsTheQuellmoorBoxAndOpensNothing)
{
    TempFolder folder;
    const auto broken = folder["Broken.so"];
    broken.replaceWithText ("no plug-in");
    juce::PluginDescription listedButBroken;
    listedButBroken.name = "Broken";
    listedButBroken.pluginFormatName = "VST";
    listedButBroken.fileOrIdentifier = broken.getFullPathName();
    processorFactory().getKnownPlugins().addType (listedButBroken);

    // This file loads in the batch tests; here it is described but not added to the known list.
    auto unlisted = listedButBroken;
    unlisted.fileOrIdentifier = fixturePlugin ("pass").getFullPathName();

    const auto crashedFile = folder["Crashed.so"].getFullPathName();
    auto excluded = listedButBroken;
    excluded.fileOrIdentifier = crashedFile;
    // The third case is a file on the blacklist, which must end in the same box as the other two.
    processorFactory().getKnownPlugins().addToBlacklist (crashedFile);

    for (const auto* description : { &listedButBroken, &unlisted, &excluded })
    {
        SCOPED_TRACE (description->fileOrIdentifier);
        // A new recorder for each description, so the count of one below covers this load alone.
        BoxRecorder boxes;
        bool opened = false;
        processorFactory().createExternalProcessorAndOpenUI (
            description, [&] (const juce::String&, VAudioProcessor::Ptr) { opened = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! boxes.get().empty(); }));
        // Gives a second box or a late completion time to arrive before the counts are checked.
        pumpMessages (50);
        const auto shown = boxes.get();
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].icon, VMessageBox::noIcon);
        EXPECT_EQ (shown[0].title, "Quellmoor");
        EXPECT_EQ (shown[0].text, loadFailed);
        EXPECT_FALSE (opened);
    }
}

class VExternalProcessorBatch : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the engine and its open documents are
    // gone before folder is.
    void TearDown() override { VAudioEngine::deleteInstance(); }

    /** The pass-through fixture's state with its gain at one half. */
    static juce::MemoryBlock halfGainState (const juce::PluginDescription& description)
    {
        // A separate instance only supplies the state. The instance that processes the document is
        // another one, so half gain in the result shows that the state was carried over.
        auto processor = createThroughFactory (description);
        processor->getProcessor()->getParameters()[0]->setValue (0.5f);
        return processor->getState();
    }

    TempFolder folder;
};

TEST_F (VExternalProcessorBatch, EndBeforeStartProcessesTheWholeDocument)
{
    const auto description = listPlugin (fixturePlugin ("pass"));
    auto* file = openTestDocument (folder, 44100.0, 3000);
    ASSERT_NE (file, nullptr);
    const auto before = readAll (*file);

    // The start, 0.05, lies after the end, 0.01, so they give no usable range and all 3000 frames
    // are expected at half gain.
    processorFactory().createPluginInstance (
        &description, VAudioProcessorFactory::makeBatchCompletion (file, halfGainState (description), 0.05, 0.01));
    // The undo step appears once the completion has started its action. Calling waitForActions()
    // straight away could return before there is anything to wait for.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return file->canUndo(); }));
    ASSERT_TRUE (waitForActions (*file));

    const auto after = readAll (*file);
    // Halving a normal float only lowers its exponent, so the samples can be compared for
    // equality.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (after.getSample (c, i), 0.5f * before.getSample (c, i)) << c << " " << i;

    // Undo gives the original back bit for bit.
    ASSERT_TRUE (file->undo());
    ASSERT_TRUE (waitForActions (*file));
    const auto undone = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (undone.getSample (c, i), before.getSample (c, i)) << c << " " << i;
}

TEST_F (VExternalProcessorBatch, FailedLoadLeavesEveryFileUnchangedWithOneBoxEach)
{
    const auto broken = folder["Broken.so"];
    broken.replaceWithText ("no plug-in");
    juce::PluginDescription description;
    description.pluginFormatName = "VST";
    description.fileOrIdentifier = broken.getFullPathName();
    // Listed first, so that the load fails because of the file's content and not because the
    // plug-in is unknown.
    processorFactory().getKnownPlugins().addType (description);

    TempFolder otherFolder;
    VAudioFile* files[] = { openTestDocument (folder, 44100.0, 1000), openTestDocument (otherFolder, 44100.0, 1000) };

    BoxRecorder boxes;
    for (auto* file : files)
    {
        ASSERT_NE (file, nullptr);
        processorFactory().createPluginInstance (
            &description, VAudioProcessorFactory::makeBatchCompletion (file, {}, 0.0, 0.0));
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return boxes.get().size() == 2; }));
    // Waiting for two boxes would not notice a third, so messages run a little longer and the
    // count is checked again.
    pumpMessages (50);
    EXPECT_EQ (boxes.get().size(), 2u);
    for (auto* file : files)
        EXPECT_FALSE (file->canUndo());
}

TEST_F (VExternalProcessorBatch, DocumentClosedBeforeTheCompletionIsLeftAlone)
{
    const auto description = listPlugin (fixturePlugin ("pass"));
    auto* file = openTestDocument (folder, 44100.0, 1000);
    ASSERT_NE (file, nullptr);
    // Made while the document is open and called after it is closed, so the completion has to find
    // out that its file is no longer among the engine's.
    auto completion = VAudioProcessorFactory::makeBatchCompletion (file, {}, 0.0, 0.0);
    VAudioEngine::getInstance()->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
    ASSERT_EQ (VAudioEngine::getInstance()->getNumFiles(), 0);

    juce::String error;
    // Called directly with a working instance, so the closed document is the only reason to do
    // nothing.
    completion (VVstPluginInstance::create (fixturePlugin ("pass"), 44100.0, 512, error), {});
    pumpMessages (50);
    EXPECT_EQ (VAudioEngine::getInstance()->getNumFiles(), 0);
}

TEST (VExternalProcessorPresets, NameThatClimbsStaysInsideTheFolderAndAThrowingChunkSavesNothing)
{
    const auto presets = VProcessorPresets::getPresetsFolder();

    auto climbing = createThroughFactory (listPlugin (fixturePlugin ("dotdot")));
    ASSERT_NE (climbing, nullptr);
    EXPECT_EQ (climbing->getIdentifier(), "com.quellmooraudio.processor.external.../../x");
    climbing->saveLastUsedPreset();
    const auto lastUsed = climbing->getPresetFolder().getChildFile ("Last used.klfxpreset");
    EXPECT_TRUE (lastUsed.existsAsFile());
    // The file's grandparent is the presets folder itself, so the "../../x" in the identifier
    // became a single folder name and neither climbed nor nested.
    EXPECT_EQ (lastUsed.getParentDirectory().getParentDirectory(), presets);

    auto throwing = createThroughFactory (listPlugin (fixturePlugin ("throwing")));
    ASSERT_NE (throwing, nullptr);
    BoxRecorder boxes;
    // The failure has to show in three places: the return value, the absent file and exactly one
    // box.
    EXPECT_FALSE (throwing->savePreset ("Mine"));
    EXPECT_FALSE (throwing->getPresetFolder().getChildFile ("Mine.klfxpreset").exists());
    ASSERT_EQ (boxes.get().size(), 1u);
    EXPECT_TRUE (boxes.get()[0].text.contains ("not saved"));
}

TEST (VExternalProcessor, ProcessingAllocatesNothingWhateverThePluginsChannelCount)
{
    // Our side of a block: the work buffer, scratch inputs for channels the document lacks,
    // outputs beyond its channels dropped, blocks shorter than the prepared size. Each plug-in is
    // warmed up first, since some set themselves up on their first blocks.
    struct Case { const char* plugin; bool fixture; int channels, prepared, length; };
    const Case cases[] = {
        { "pass", true, 1, 512, 512 },
        { "pass", true, 2, 512, 100 },
        { "3BandEQ-vst.so", false, 2, 512, 512 },
        { "DragonflyPlateReverb-vst.so", false, 2, 1024, 1000 },
        { "spectrum-analyzer-x16.so", false, 2, 256, 256 },
        { "multisampler-x48-do.so", false, 2, 256, 256 },
        { "multisampler-x48-do.so", false, 1, 256, 256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.plugin) + ", " + juce::String (c.channels) + " channels, "
                      + juce::String (c.length) + " of " + juce::String (c.prepared) + " frames");
        const auto file = c.fixture ? fixturePlugin (c.plugin) : findInstalledPlugin (c.plugin);
        // The skip returns from the whole test, so a missing plug-in also ends the cases after it.
        KLANGORN_REQUIRE_PLUGIN (file);
        auto element = createThroughFactory (listPlugin (file));
        ASSERT_NE (element, nullptr);
        // Prepared for c.prepared frames while each block has c.length, which is never larger.
        element->prepare (44100.0, c.prepared, juce::AudioChannelSet::canonicalChannelSet (c.channels), nullptr);
        ASSERT_TRUE (element->isPrepared());

        juce::AudioBuffer<float> block (c.channels, c.length);
        // Four blocks of warm-up; the measured loop goes on at block i + 4, so the sine has no
        // jump between them. With 512 frames it resumes at frame 2048.
        for (int warmUp = 0; warmUp < 4; ++warmUp)
        {
            fillSine (block, 1000.0, 44100.0, 0.5f, warmUp * c.length);
            element->process (block);
        }

        int allocations = 0;
        for (int i = 0; i < 16; ++i)
        {
            fillSine (block, 1000.0, 44100.0, 0.5f, (i + 4) * c.length);
            // Created after fillSine() and read right after process(), so only the processing of
            // this block is counted.
            AllocationCounter counter;
            element->process (block);
            allocations += counter.count();
        }
        EXPECT_EQ (allocations, 0);
    }
}
