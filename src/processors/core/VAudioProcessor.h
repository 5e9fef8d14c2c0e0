#pragma once

#include "document/VAudioFile.h"
#include "document/actions/VActionProcessor.h"
#include "document/storage/VCrossfadeCurve.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VInternalAudioProcessor;

/** The one form in which the rest of the program holds a processor: a reference-counted chain
    element around one framework processor (built-in or plug-in) with its identifier, a bypass
    switch, a private work buffer and a lock. It fits the processor to a document's channel layout,
    runs it block by block on a copy of the caller's samples, and routes offline processing and
    generation to built-in processors. A plug-in previewed in the playback chain changes only the
    document's selection, as Apply does (VSelectionPreview); built-in processors gate their own
    preview. Shared by the playback chain, actions, editors and batch jobs. */
class VAudioProcessor : public VActionProcessor,
                        private VAudioFile::CloseListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VAudioProcessor>;

    /** Takes ownership of processor, which may be null for an identifier nobody knows. */
    VAudioProcessor (juce::AudioProcessor* processor, const juce::String& identifier);
    ~VAudioProcessor() override;

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    /** The wrapped processor as a built-in one, or null for a plug-in. */
    VInternalAudioProcessor* getInternalProcessor() const noexcept;
    const juce::String& getIdentifier() const noexcept { return identifier; }

    /** The wrapped processor's own name; empty without a processor. */
    juce::String getName() const override;
    juce::AudioProcessorEditor* getActiveEditor() const;
    /** Built-in: its own reset; otherwise every parameter to its default. No lock. */
    void resetToDefaults();

    void setBypassed (bool shouldBeBypassed);
    bool isBypassed() const;
    bool needsOfflineProcessing() const override;
    juce::int64 getGeneratedLength() const override;
    /** Stores the flag and passes it to the wrapped processor. No lock. */
    void setNonRealtime (bool isNonRealtime) override;
    bool isNonRealtime() const noexcept { return nonRealtime; }

    /** Fits the processor to the document's channel layout and prepares it for the document.
        No lock: not while another thread processes through this element. */
    void prepare (double sampleRate, int blockSize, VAudioFile* file, juce::AudioPlayHead* playHead) override;
    /** Fits the processor to a channel layout and prepares it; the document (may be null) is
        handed to a built-in processor. An incompatible layout shows a message and bypasses the
        processor. No lock: not while another thread processes through this element. */
    void prepare (double sampleRate, int blockSize, const juce::AudioChannelSet& layout, VAudioFile* file,
                  juce::AudioPlayHead* playHead = nullptr);
    /** Whether the last prepare succeeded. */
    bool isPrepared() const noexcept { return prepared; }
    int getWorkBufferChannels() const noexcept { return workBuffer.getNumChannels(); }
    int getWorkBufferLength() const noexcept { return workBuffer.getNumSamples(); }

    /** Audio thread or pool thread: runs one block through the work buffer under the lock; the
        processor sees the caller's length on all its channels (a plug-in in live preview only the
        frames of the selection). A buffer larger than the prepared work buffer, or an unprepared
        processor, passes unchanged; an empty one is not processed. */
    void process (juce::AudioBuffer<float>& buffer) override;
    /** Under the lock: a built-in processor that needs it fills output from the whole input;
        any other processor works on input in place and leaves output untouched. */
    void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output) override;
    /** Under the lock: a built-in offline processor hands over its held-back tail. */
    void finishOffline (juce::AudioBuffer<float>& output) override;
    int getLatencySamples() const override;
    /** The built-in processor's, when the last process ran it; -1 otherwise. */
    juce::int64 getPreviewSourcePosition (int frame) const override;

    /** The processor's state bytes (a built-in processor's "VC2!" chunk). */
    juce::MemoryBlock getState() const;
    /** Hands the state to the processor; false when a built-in processor could not read it (it
        then keeps its settings). A plug-in's answer is not known: true. */
    bool setState (const juce::MemoryBlock& state);

    // Presets: files "<preset name>.klfxpreset" in this processor's preset folder.
    /** The folder of this processor's presets (not created). */
    juce::File getPresetFolder() const;
    /** Writes the state as the preset "Last used"; a read-only file is left as it is. */
    void saveLastUsedPreset();
    /** Replaces a file's contents with the state; false when it could not be written. */
    bool savePresetToFile (const juce::File& file) const;
    /** savePresetToFile, with the reason of a failure (the system's when the file system refused). */
    juce::Result writePresetFile (const juce::File& file) const;
    /** Saves under a name in the preset folder, which is created when missing. A processor that
        gives no state saves nothing and says so in a message box. */
    bool savePreset (const juce::String& presetName) const;
    /** The file of a preset name in the preset folder (which may not exist). */
    juce::File getPresetFile (const juce::String& presetName) const;
    /** "Default" resets the parameters; any other name loads that file of the preset folder when
        it exists and the processor can read it. False when nothing was loaded. */
    bool loadPreset (const juce::String& presetName);
    bool loadPresetFromFile (const juce::File& file);
    /** Names of the preset files in the folder and its sub-folders (hidden files skipped). */
    juce::StringArray getPresetNames() const;
    /** Deletes a preset file and resets to defaults; "Default" and "Last used" are kept. */
    bool removePreset (const juce::String& presetName);

private:
    bool writePreset (const juce::String& presetName) const;
    /** The document a plug-in's preview follows; null for built-in processors. */
    void bindToFile (VAudioFile* file);
    void audioFileClosing (VAudioFile& file) override;

    std::unique_ptr<juce::AudioProcessor> processor;
    juce::String identifier;
    juce::AudioBuffer<float> workBuffer;
    bool bypassed = false;
    bool nonRealtime = false;
    bool prepared = false;
    bool processedLastBlock = false; // the last process ran the processor (audio thread)
    juce::CriticalSection lock;
    // The document the last prepare was for (under the lock and the close listener lock), with
    // its rate and the edit crossfade then set: what a plug-in's preview follows.
    VAudioFile* boundFile = nullptr;
    double boundRate = 44100.0;
    int crossfadeMs = VCrossfadeCurve::defaultEditCrossfadeMs;
    const VCrossfadeCurve crossfadeCurve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAudioProcessor)
};

// Pointers of this type delete on the message thread too (VActionProcessor::destroy).
template <>
struct juce::ContainerDeletePolicy<VAudioProcessor>
{
    static void destroy (VAudioProcessor* processor) { VActionProcessor::destroy (processor); }
};
