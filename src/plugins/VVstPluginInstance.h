#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

struct vst_effect;
class VVstPluginEditor;

/** One loaded Linux VST 2 plug-in (a shared object with a "VSTPluginMain" or "main" entry point)
    as a framework processor. It has one input and one output bus that take any equal layout of
    1 to 32 channels: the plug-in always gets as many channel pointers as it declares, inputs
    beyond the buffer's channels read silence, outputs beyond them are dropped, and buffer channels
    beyond the plug-in's outputs keep their input. Every call into the plug-in is guarded: an
    exception it throws never reaches our code. The state is the plug-in's own chunk when it keeps
    one, else its parameter values. A plug-in that declares an editor of its own shows it
    (VVstPluginEditor); one whose editor does not open shows none from then on. The plug-in's
    "update display" call reaches the listeners as a change of state on the message thread. */
class VVstPluginInstance : public juce::AudioPluginInstance,
                           private juce::AsyncUpdater
{
public:
    /** Loads the file and opens the plug-in at the given rate and block size; null with an error
        text when the file is no loadable VST 2 plug-in; entryPointThrew, when given, tells whether
        that was because the plug-in's entry point threw. */
    static std::unique_ptr<VVstPluginInstance> create (const juce::File& file, double sampleRate, int blockSize,
                                                       juce::String& error, bool* entryPointThrew = nullptr);

    ~VVstPluginInstance() override;

    static constexpr const char* formatName = "VST";

    void fillInPluginDescription (juce::PluginDescription& description) const override;

    const juce::String getName() const override { return name; }
    juce::String getVendor() const { return vendor; }
    int getNumPluginInputs() const noexcept { return numPluginInputs; }
    int getNumPluginOutputs() const noexcept { return numPluginOutputs; }
    /** A container of several plug-ins, which this host does not open. */
    bool isShell() const noexcept { return shell; }
    /** Whether the plug-in keeps its state as an opaque chunk. */
    bool keepsStateAsChunk() const noexcept;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    /** Audio thread: allocates nothing; buffers longer than the prepared block run in pieces. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    /** The plug-in's own editor (its X11 window); null, with a line in the log, when it does not
        open or shows no window. */
    juce::AudioProcessorEditor* createEditor() override;
    /** Whether the plug-in declares an editor of its own and it has not failed to open. */
    bool hasEditor() const override;
    /** Whether the plug-in declares an editor of its own. */
    bool declaresEditor() const noexcept;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Empty when the plug-in gave no usable state (no chunk, a null or absurd one, or it threw). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Message thread: the value at which parameter index shows the text, searched on a second
        instance of the plug-in in this one's state, which is never prepared nor processed, so no
        value tried reaches the audio. The current value when no second instance can be made. */
    float findValueForText (int32_t index, const juce::String& text);

    /** Called by the plug-in through the host callback. */
    intptr_t handleHostCall (int32_t opcode, int32_t index, intptr_t value, void* ptr);

    // The plug-in's editor calls, for VVstPluginEditor (message thread).
    /** The editor's size as the plug-in reports it, in device pixels; empty when it gives none. */
    juce::Rectangle<int> getEditorRectangle() const;
    /** The plug-in's open call with the X window to open in; from then on the editor receives
        the plug-in's size requests. Whether the plug-in answered that it opened. */
    bool openEditorWindow (unsigned long parentWindow, VVstPluginEditor& editor);
    /** Also delivers an "update display" call the plug-in made while processing. */
    void idleEditorWindow();
    /** The editor receives no more requests, then the plug-in's close call. */
    void closeEditorWindow();

private:
    class Module;
    class Parameter;

    VVstPluginInstance (std::shared_ptr<Module> module, vst_effect* effect, const juce::File& file,
                        double sampleRate, int blockSize);

    intptr_t dispatch (int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) const;
    juce::String getPluginString (int32_t opcode, int32_t index = 0) const;
    void setMains (bool on);
    /** The plug-in's "update display" call, as a change of state to the listeners. */
    void handleAsyncUpdate() override;
    /** A size request of the plug-in for its editor; false when there is no open editor or the
        size is impossible. Any thread. */
    bool requestEditorSize (int32_t width, intptr_t height);

    std::shared_ptr<Module> module;
    vst_effect* effect = nullptr;
    juce::File file;
    juce::String name, vendor, product, category, version;
    int32_t uniqueId = 0;
    int numPluginInputs = 0, numPluginOutputs = 0;
    bool isSynth = false;
    bool shell = false;
    bool mainsOn = false;
    bool editorFailed = false;
    // An "update display" call made while processing, delivered by the next editor idle call.
    std::atomic<bool> displayUpdatePending { false };

    // Made at the first typed value, on the message thread; only ever searched.
    std::unique_ptr<VVstPluginInstance> textSearchInstance;
    bool textSearchFailed = false;

    /** The open editor, for size requests from any thread: written on the message thread under
        the lock. */
    juce::CriticalSection editorLock;
    VVstPluginEditor* openEditor = nullptr;

    // Prepared outside the audio thread: silent inputs, every output, and the pointer arrays.
    juce::AudioBuffer<float> silentInputs, outputs;
    juce::HeapBlock<const float*> inputPointers;
    juce::HeapBlock<float*> outputPointers;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VVstPluginInstance)
};
