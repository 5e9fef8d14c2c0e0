// Shared pieces of the application-shell tests: documents opened through the engine and closed
// without questions when a test ends, and the commands the main menu's command manager runs.
#pragma once

#include "DocumentTestHelpers.h"
#include "UiTestSupport.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VProgramCommands.h"

namespace klangorn::test
{
/** Records the identifiers of the commands the main menu's command manager invokes while it lives. */
struct RecordedCommands : juce::ApplicationCommandManagerListener
{
    RecordedCommands() { programUiContext().commands.commandManager.addListener (this); }
    ~RecordedCommands() override { programUiContext().commands.commandManager.removeListener (this); }
    void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override { ids.add (info.commandID); }
    void applicationCommandListChanged() override {}
    juce::Array<int> ids;
};

/** The program's commands as the first target of the context's command manager while it lives,
    with a host that opens no windows: command items of menus (the units, the resolution steps)
    are enabled and run without a main view. */
class ScopedProgramCommands : private juce::ApplicationCommandTarget
{
public:
    explicit ScopedProgramCommands (VUiContext& context = programUiContext())
        : manager (context.commands.commandManager), commands (context, host)
    {
        manager.registerAllCommandsForTarget (this);
        manager.setFirstCommandTarget (this);
    }
    ~ScopedProgramCommands() override { manager.setFirstCommandTarget (nullptr); }

private:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { commands.getAllCommands (ids); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { commands.getCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override { return commands.perform (info.commandID); }

    juce::ApplicationCommandManager& manager;
    VProgramCommands::NoWindows host;
    VProgramCommands commands;
};

/** Closes every open document without questions, and empties the clipboard, when it goes. */
struct ClosesDocuments
{
    ~ClosesDocuments()
    {
        auto* engine = VAudioEngine::getInstance();
        while (engine->getNumFiles() > 0)
            engine->closeFile (engine->getFile (0), VAudioEngineObserver::closeWithoutSaving);
        engine->clearClipboard();
    }
};

/** A stereo 44.1 kHz WAV of 4410 frames, opened through the engine, made current and loaded. */
inline VAudioFile* openCurrentDocument (const juce::File& wav)
{
    EXPECT_TRUE (writeWav (wav, 2, 44100.0, 16, 4410, [] (int c, int f) { return (float) ((f + c) % 64) / 128.0f; }));
    auto* engine = VAudioEngine::getInstance();
    auto* file = engine->openFile (wav.getFullPathName());
    if (file != nullptr)
    {
        engine->setCurrentFile (file);
        EXPECT_TRUE (waitForActions (*file));
    }
    return file;
}

/** An edit that keeps its document busy from construction until it goes. */
struct GatedEdit
{
    explicit GatedEdit (VAudioFile& file)
    {
        auto action = std::make_unique<TestInsertAction> (&file, 0, 10, 0.5f);
        // The action may run more blocks after the gate is gone: it shares the events, and an
        // opened gate stays open.
        action->beforeEachBlock = [gate = gate] { gate->started.signal(); gate->release.wait (20000); };
        file.addAction (std::move (action));
        EXPECT_TRUE (gate->started.wait (10000));
    }
    ~GatedEdit() { gate->release.signal(); }

    struct Gate
    {
        juce::WaitableEvent started, release { true };
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};
} // namespace klangorn::test
