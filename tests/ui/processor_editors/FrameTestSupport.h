// Pieces of the processor window tests: a built-in processor whose editor has the size a test
// asks for, windows opened as the main view opens them, the engine on the test device with a
// current document, and the preset folder of a processor.
#pragma once

#include "TestProcessorFactory.h"
#include "EngineTestSupport.h"
#include "ProcessorWindowTestSupport.h"
#include "ShellTestSupport.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorPresets.h"
#include "ui/commands/VCommandIds.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/dialogs/VFileChoice.h"
#include "ui/processor_editors/VAudioProcessorView.h"
#include "ui/processor_editors/VAudioProcessorWindow.h"

namespace klangorn::test
{
/** A built-in processor with one parameter "Amount" (0 to 10, default 5) whose editor is a plain
    component of editorSize. */
class SizedProcessor : public VInternalAudioProcessor
{
public:
    static constexpr const char* processorName = "Frame Size Test";
    static constexpr const char* identifier = "com.quellmooraudio.processor.FrameSizeTest";
    static inline juce::Point<int> editorSize { 300, 200 };

    SizedProcessor() : VInternalAudioProcessor (processorName, identifier)
    {
        addQMParameter (new QMParameter ("Amount", 0.0f, 10.0f, 5.0f, this, false, 0, true, false, 1.0f));
        pushAllParameters();
    }

    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    static void registerSizedEditor()
    {
        struct Editor : juce::AudioProcessorEditor
        {
            explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (editorSize.x, editorSize.y); }
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
        };
        registerEditor (identifier, [] (VInternalAudioProcessor& p) { return new Editor (p); });
    }
};

inline VAudioProcessor::Ptr makeSizedProcessor (juce::Point<int> size)
{
    SizedProcessor::registerSizedEditor();
    SizedProcessor::editorSize = size;
    return new VAudioProcessor (new SizedProcessor(), "com.quellmooraudio.processor.test.FrameSize");
}

inline VAudioProcessor::Ptr makeFactoryProcessor (const juce::String& name)
{
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    return processorFactory().createProcessor (juce::String (VAudioProcessorFactory::identifierPrefix) + name);
}

/** Opens a processor window as the main view does: placed, shown, and given the focus. */
inline std::unique_ptr<VAudioProcessorWindow> openWindow (VAudioProcessor::Ptr processor, VProcessorBatchJob* job = nullptr,
                                                          juce::Component* owner = nullptr)
{
    auto window = std::make_unique<VAudioProcessorWindow> (processor->getName(), juce::Colour (0xff1e2022), processor, owner, job,
                                                           programUiContext());
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);
    window->toFront (true);
    auto* shown = window.get();
    pumpMessagesUntil ([shown] { return shown->getPeer() != nullptr && shown->isShowing(); }, 3000);
    pumpMessages (100);
    return window;
}

/** A processor window owned by the test: closing it lets it go on a later message. */
using WindowCloser = OwnedWindow<VAudioProcessorWindow>;

/** The engine on the test device (paused, blocks run by the test) with a stereo document made
    current; closes the documents when it goes. */
struct EngineWithDocument
{
    EngineWithDocument()
    {
        ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.bufferSizes = { 512 };
        options.startPaused = true;
        options.captureCapacity = 4 * 44100;
        engine = VAudioEngine::getInstance();
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
        file = openTestDocument (folder, 44100.0, numFrames);
        if (file != nullptr)
            engine->setCurrentFile (file);
    }

    ~EngineWithDocument()
    {
        for (auto& p : chain)
            engine->getMainTrack()->removeProcessor (p.get());
    }

    /** Puts the processor into the first track's chain (prepared for the document) until this goes. */
    void addToChain (const VAudioProcessor::Ptr& p)
    {
        engine->getMainTrack()->addProcessor (p);
        chain.push_back (p);
    }

    static constexpr int numFrames = 8192;
    TempFolder folder;
    ClosesDocuments closes;
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
    VAudioFile* file = nullptr;
    std::vector<VAudioProcessor::Ptr> chain;
};

/** Plays the engine's document from its start for a few blocks and expects the device to have
    played its first frames (the generated test signal) unchanged: nothing in the chain acted. */
inline void expectDevicePlaysTheDocumentUnchanged (EngineWithDocument& engine, int framesToCompare)
{
    ASSERT_NE (engine.device, nullptr);
    engine.engine->setPlayPosition (0);
    engine.device->clearCapturedOutput();
    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    runBlocksPaced (*engine.device, 8);
    engine.engine->stopPlayback();
    const auto captured = engine.device->getCapturedOutput();
    ASSERT_GE (captured.getNumSamples(), 2048);
    // Playback starts with the first frame of the file somewhere in the captured blocks.
    int start = -1;
    for (int i = 0; i < captured.getNumSamples() - 8 && start < 0; ++i)
        if (captured.getSample (0, i) == testSample (0, 0) && captured.getSample (0, i + 1) == testSample (0, 1)
            && captured.getSample (1, i + 2) == testSample (1, 2))
            start = i;
    ASSERT_GE (start, 0) << "the file's samples reach the device unchanged";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < framesToCompare && start + i < captured.getNumSamples(); ++i)
            ASSERT_EQ (captured.getSample (c, start + i), testSample (c, i)) << c << "/" << i;
}

/** Empties a processor's preset folder now and when it goes. */
struct CleanPresetFolder
{
    explicit CleanPresetFolder (const VAudioProcessor& p) : folder (p.getPresetFolder()) { folder.deleteRecursively(); }
    ~CleanPresetFolder() { folder.deleteRecursively(); }
    juce::File operator[] (const juce::String& name) const
    {
        return folder.getChildFile (name + VProcessorPresets::getPresetFileExtension());
    }
    juce::File folder;
};

/** The sized processor with an editor of 250 x 180 (narrower than the preset bar) and an empty
    preset folder, as the preset bar's tests use it; open() shows its window until this goes. */
struct SizedPresetWindow
{
    VAudioProcessorView& open()
    {
        closer.reset (openWindow (processor));
        return *closer.get()->getProcessorView();
    }

    VAudioProcessor::Ptr processor = makeSizedProcessor ({ 250, 180 });
    CleanPresetFolder presets { *processor };
    VInternalAudioProcessor* internal = processor->getInternalProcessor();
    WindowCloser closer;
};

/** A factory processor in the engine's chain with an empty preset folder, for as long as it lives. */
struct ProcessorInChain
{
    ProcessorInChain (EngineWithDocument& engine, const juce::String& name)
        : processor (makeFactoryProcessor (name)), presets (*processor)
    {
        engine.addToChain (processor);
    }
    VAudioProcessor::Ptr processor;
    CleanPresetFolder presets;
};

/** Stands in for the main window's commands: records each command invoked through VMenuCommands'
    command manager. */
struct CommandRecorder : juce::ApplicationCommandTarget
{
    CommandRecorder() { programUiContext().commands.commandManager.setFirstCommandTarget (this); }
    ~CommandRecorder() override { programUiContext().commands.commandManager.setFirstCommandTarget (nullptr); }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ids.addArray ({ VCommandIds::playPause, VCommandIds::undo, VCommandIds::redo });
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { info.setInfo ("c" + juce::String (id), {}, {}, 0); }
    bool perform (const InvocationInfo& info) override
    {
        invoked.add (info.commandID);
        return true;
    }

    juce::Array<int> invoked;
};

/** Records message boxes (OK answers questions) instead of showing them. */
struct BoxRecorder
{
    BoxRecorder()
    {
        VMessageBox::setHook ([this] (int, const juce::String& title, const juce::String& message)
        {
            titles.add (title);
            messages.add (message);
            return answer;
        });
    }
    ~BoxRecorder() { VMessageBox::setHook (nullptr); }

    bool answer = true;
    juce::StringArray titles, messages;
};

/** Answers the file chooser with a file instead of a window, recording the request. */
struct ChooserAnswer
{
    explicit ChooserAnswer (juce::File answer)
    {
        VFileChoice::setHook ([this, answer] (const VFileChoice::Request& r)
        {
            requests.push_back (r);
            return answer;
        });
    }
    ~ChooserAnswer() { VFileChoice::setHook (nullptr); }
    std::vector<VFileChoice::Request> requests;
};

inline juce::MemoryBlock stateOf (const VAudioProcessor& p)
{
    return p.getState();
}

inline juce::ComboBox& presetBox (VAudioProcessorView& view) { return *view.getToolbar().getPresetComboBox(); }
} // namespace klangorn::test
