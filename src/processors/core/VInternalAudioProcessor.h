#pragma once

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatLimits.h"
#include "processors/core/QMParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Base of every built-in effect and analyser: a framework audio processor with one "Input" and
    one "Output" bus, a list of QMParameters in index order, a recursive lock, and the operations
    through which the chain element, actions, presets and batch jobs drive it. Its settings travel
    as the element "<Name>_SETTINGS" (blanks in the name become "_") and, as binary state, as that
    element wrapped in the "VC2!" chunk. */
class VInternalAudioProcessor : public juce::AudioProcessor,
                                private VAudioFile::CloseListener
{
public:
    /** name is also the settings element's tag; identifier is the processor's VProcessorIds entry,
        which its editor is registered under. */
    VInternalAudioProcessor (const juce::String& name, const juce::String& identifier);
    ~VInternalAudioProcessor() override;

    const juce::String getName() const override;
    void reset() override {}
    /** Stores the clamped value in the parameter, refreshes its control unless the control is the
        one writing it, then hands the plain value to parameterChanged (under the processor lock
        unless parameterChangesTakeLock says otherwise). Nothing happens when index names no
        parameter. */
    void setParameter (int index, float normalisedValue) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    /** applyState. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** Applies a "VC2!" chunk; false, with nothing changed, when the bytes are no such chunk (cut
        short, damaged) or hold another processor's settings. */
    bool applyState (const void* data, int sizeInBytes);
    /** Mono or stereo output with the same input. */
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    /** A new bus layout is followed as a new channel count: a processor that keeps anything per
        channel overrides numChannelsChanged only. */
    void processorLayoutsChanged() override { numChannelsChanged(); }

    // The framework's bookkeeping slots, identical for every built-in processor.
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void releaseResources() override {}
    /** The editor registered for this processor's identifier, or null. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** Processes a whole selection in one call, resizing and filling output. */
    virtual void processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output);
    /** The range has ended: output receives what the processor still holds back; by default
        nothing. */
    virtual void finishOffline (juce::AudioBuffer<float>& output) { output.setSize (output.getNumChannels(), 0); }
    /** True when the processor must see the whole selection through processOffline. */
    virtual bool needsOfflineProcessing() const { return false; }
    /** Frames a generator produces by itself; 0 for effects. */
    virtual juce::int64 getGeneratedLength() const { return 0; }
    /** Audio thread, after processBlock: a processor whose preview plays the document at a pace
        of its own gives the document frame heard at frame `frame` of the block it processed (the
        block's length: the frame after it); -1 for any other. */
    virtual juce::int64 getPreviewSourcePosition (int /*frame*/) const { return -1; }
    /** The document the processor is prepared for (not owned). The processor lets go of it by
        itself when the document closes: getAudioFile() is null from then on. */
    virtual void setAudioFile (VAudioFile* file);
    /** Every parameter back to its default, pushed through setParameter and announced. */
    virtual void resetParametersToDefault();
    virtual bool supportsBatchProcessing() const { return true; }
    /** A new "<Name>_SETTINGS" element owned by the caller. */
    virtual std::unique_ptr<juce::XmlElement> saveSettingsToXml();
    /** Applies an element of this processor's tag (case-insensitive); anything else changes nothing.
        Values that are not finite numbers count as missing. */
    virtual void loadSettingsFromXml (const juce::XmlElement* element);

    /** Entry point of editors: plain value in, normalised and applied. */
    void setParameterValue (int index, float plainValue, bool notify);
    /** setParameterValue with a normalised value. */
    void setNormalisedParameterValue (int index, float normalisedValue, bool notify);
    /** Tells the bound control of a parameter to refresh. Any thread, under any of the processor's
        locks: it takes only the parameter's binding lock, and the control posts its refresh to the
        message thread, where it refreshes only while the processor has an active editor. */
    void updateParameterControl (int index);

    QMParameter* getParameterAt (int index) const;
    /** The settings element's tag for a processor name. */
    static juce::String getSettingsTagFor (const juce::String& processorName);

    VAudioFile* getAudioFile() const noexcept { return audioFile; }
    juce::CriticalSection& getProcessorLock() noexcept { return lock; }

    const juce::String& getIdentifier() const noexcept { return identifier; }

    /** Editors live above the processors; the UI registers one creator per processor identifier. */
    using EditorCreator = std::function<juce::AudioProcessorEditor* (VInternalAudioProcessor&)>;
    static void registerEditor (const juce::String& processorIdentifier, EditorCreator creator);

    static constexpr int maximumChannelCount = VAudioFormatLimits::maxChannels;

protected:
    /** A stored parameter's plain value reaches the processor's own settings here; by default
        nothing happens. */
    virtual void parameterChanged (int /*index*/, double /*plainValue*/) {}
    /** False for a processor that publishes its settings without the processor lock (atomics, its
        own locks): setParameter then calls parameterChanged without taking it. */
    virtual bool parameterChangesTakeLock() const { return true; }

    /** Called under the processor lock when the document the processor was prepared for closes,
        after the pointer has been cleared. */
    virtual void audioFileClosed() {}

    /** Adds a parameter at the next index; the processor owns it. */
    void addQMParameter (QMParameter* parameter);
    /** Pushes every parameter's normalised value through setParameter and announces it. */
    void pushAllParameters();

    /** The range the preview gate lets through: the file's selection, or [0, length - 1) without
        one. False when no file is attached, in which case every frame passes. */
    bool getPreviewRange (juce::int64& start, juce::int64& end) const;

    /** The rate of the document this processor is bound to when it is ready, else fallback:
        processors that run at the file's rate whatever the device's ask this in prepareToPlay. */
    double getReadyDocumentRateOr (double fallback) const;

    juce::CriticalSection lock;
    juce::String name;
    const juce::String identifier;
    int channelCount = 2;
    double currentSampleRate = 44100.0;
    juce::uint32 currentBlockSize = 512;
    int maximumChannels = maximumChannelCount;
    VAudioFile* audioFile = nullptr;

private:
    void audioFileClosing (VAudioFile& file) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VInternalAudioProcessor)
};
