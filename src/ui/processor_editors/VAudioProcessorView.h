#pragma once

#include "batch/VProcessorBatchJob.h"
#include "document/engine/VAudioEngineObserver.h"
#include "processors/core/VAudioProcessor.h"
#include "ui/processor_editors/VToolbar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class VAudioEngine;

/** The frame every processor editor sits in: the preset bar on top, the processor's editor below it
    and "Close" and "Apply" at the bottom right. It keeps the presets of the processor (list, load,
    save, delete, "Default" and the automatic "Last used", written when the frame goes) and its
    bypass switch. Once the processor's state differs from what the bar last loaded or saved, the
    box reads "Last used", so that choosing the preset again loads it. In batch mode the right
    button stores the processor's state in the job instead of applying it, and nothing is written as
    "Last used". A built-in editor larger than the frame may be (the screen) scrolls in the frame,
    with the button row below it, so that the window keeps the display's scale. Message thread. */
class VAudioProcessorView : public juce::Component,
                            public juce::Button::Listener,
                            public VToolbar::Listener,
                            public juce::AudioProcessorListener,
                            private VAudioEngineObserver,
                            private VBatchJob::Listener,
                            private juce::ComponentListener
{
public:
    /** batchJob: the job the window was opened for, or null. When the job leaves the batch the
        window closes. Apply works on the engine's current file. */
    VAudioProcessorView (VAudioProcessor::Ptr processor, VProcessorBatchJob* batchJob, VAudioEngine& engine);
    ~VAudioProcessorView() override;

    static constexpr int toolbarHeight = 52;
    static constexpr int buttonWidth = 110, batchButtonWidth = 126, buttonHeight = 32;
    /** Editors this wide or wider sit at x 1; narrower ones are centred. */
    static constexpr int leftAlignedEditorWidth = 220;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    /** The largest the frame may be (0: no limit); a built-in editor that would make it larger
        scrolls. A plug-in's editor keeps its size. */
    void setMaximumSize (int width, int height);
    /** Whether the editor scrolls in the frame. */
    bool isEditorScrolled() const noexcept { return scroller != nullptr && scroller->getViewedComponent() != nullptr; }
    void buttonClicked (juce::Button*) override;
    void toolbarChanged (const VToolbar::Event&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    /** Fills the preset box from the processor's preset folder and shows the name. */
    void rebuildPresetList (const juce::String& nameToSelect);
    /** Loads "Last used" when it exists and selects its entry. */
    void loadLastUsedPreset();
    /** The stored preset name of a shown (possibly translated) entry text. */
    static juce::String presetNameFromDisplayName (const juce::String& shown);

    bool isBatchMode() const noexcept { return batchMode; }
    /** Stores the processor's state in the batch job ("Set for batch job"). */
    void storeStateInBatchJob();
    /** Whether Apply can run: the engine has a current file that is ready. */
    static bool hasReadyCurrentFile (VAudioEngine& engine);
    /** Asks (modal, OK or Cancel) whether a save may replace the existing preset file; true for OK. */
    static bool askToReplacePreset (const juce::File& existing);

    VAudioProcessor* getProcessor() const noexcept { return processor.get(); }
    VToolbar& getToolbar() const noexcept { return *toolbar; }
    juce::Component* getEditor() const noexcept { return editor.get(); }
    juce::TextButton& getApplyButton() const noexcept { return *applyButton; }
    juce::TextButton& getCloseButton() const noexcept { return *closeButton; }
    int getLastUsedId() const noexcept { return lastUsedId; }

private:
    bool isPlugin() const;
    void fitToEditor();
    /** Moves the editor into the scrolling area or back into the frame. */
    void scrollEditor (bool scrolled);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void savePresetAs();
    void removeSelectedPreset();
    void selectPreset (const juce::String& shownName);
    void setRemoveEnabled (const juce::String& presetName);
    /** Message thread: remembers the processor's state as the shown preset's. */
    void rememberPresetState();
    /** What tells a change from the shown preset: a plug-in's state, a built-in's parameter values. */
    juce::MemoryBlock readComparableState() const;
    /** Any thread: the box reads "Last used" once the state differs from the shown preset's
        (stateChanged: the processor reported a change beyond its parameters). */
    void showLastUsedWhenChanged (bool stateChanged);
    void updateApplyButton();
    void audioEngineCurrentFileChanged() override { updateApplyButton(); }
    void audioEngineFileStatusChanged (VAudioFile*) override { updateApplyButton(); }
    void audioEngineFilesChanged() override { updateApplyButton(); }
    void batchJobRemoved (VBatchJob&) override;
    /** The job of batch mode while it is in the batch; null otherwise. */
    VProcessorBatchJob* getBatchJob() const;

    VAudioProcessor::Ptr processor;
    VAudioEngine& engine;
    std::unique_ptr<VToolbar> toolbar;
    int lastUsedId = -1;
    /** Set while the bar itself loads a preset: the processor's change reports are its echo, not
        an edit of the user's. */
    bool loadingPreset = false;
    /** readComparableState when the bar last loaded or saved a preset (or opened). */
    juce::MemoryBlock presetState;
    /** The box's text for the settings in effect: shown again when a choice could not be loaded. */
    juce::String presetInEffect;
    /** A check asked from another thread is on its way to the message thread. */
    std::atomic<bool> changeCheckPosted { false };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::Viewport> scroller;
    juce::Point<int> maximumSize;
    std::unique_ptr<juce::TextButton> applyButton, closeButton;
    VProcessorBatchJob* batchJob = nullptr;
    const bool batchMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VAudioProcessorView)
};
