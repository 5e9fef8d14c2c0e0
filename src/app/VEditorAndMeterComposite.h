#pragma once

#include "app/VMainView.h"
#include "processors/core/VAudioProcessor.h"
#include "ui/editor/VAudioEditorView.h"

/** The waveform editor of the current file with the level meter of the played signal at its
    right. The level meter processor joins the playback chain of the engine's first track for the
    whole run; its editor is shown when the processor gives one, and the editor takes the whole
    width otherwise. The editor commands of the main view reach the waveform editor through it.
    Its least size is the editor's and the meter's side by side. */
class VMainView::EditorAndMeterComposite : public juce::Component,
                                           public VResizableBorderManager::Part
{
public:
    explicit EditorAndMeterComposite (VUiContext& context);
    ~EditorAndMeterComposite() override;

    static constexpr const char* componentName = "EditorAndMeterComposite";

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Point<int> getMinimumPartSize() const override;

    juce::Component& getEditorArea() noexcept { return *editor; }
    VAudioEditorView& getEditor() noexcept { return *editor; }
    juce::Component* getLevelMeterView() const noexcept { return levelMeterView; }
    bool hasLevelMeterView() const noexcept { return levelMeterView != nullptr; }
    VAudioProcessor* getLevelMeter() const noexcept { return levelMeter.get(); }

    /** The waveform's area inside the editor (the editor's bounds while it has no waveform). */
    juce::Rectangle<int> getWaveformBounds() const;

    void scrollStep (bool left);
    void zoomStep (bool in);
    void setSpectralViewVisible (bool visible);
    void stepSpectralResolution (bool up);

    /** Offers the meter n discrete channels; false when it refuses them. */
    bool setMeterChannels (int numChannels, bool reset);
    /** Starts the meter's display, or lets it fall back and stop by itself. */
    void setMeterRunning (bool running);
    /** The meter's heading names the input while recording, else the output. */
    void setMeterMeasuresInput (bool input);

    static constexpr float editorProportion = 0.95f, meterProportion = 0.05f;
    /** Moves the border between the editor and the meter with the mouse; keeps the proportions. */
    VResizableBorderManager& getBorderManager() noexcept { return *borderManager; }

private:
    std::unique_ptr<VResizableBorderManager> borderManager;
    std::unique_ptr<VAudioEditorView> editor;
    VAudioProcessor::Ptr levelMeter;
    /** The level meter processor's editor, which the processor only tracks: deleted here. */
    juce::Component* levelMeterView = nullptr;

    JUCE_DECLARE_NON_COPYABLE (EditorAndMeterComposite)
};
