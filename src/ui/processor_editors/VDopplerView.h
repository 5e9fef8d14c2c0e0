#pragma once

#include "processors/core/VEditorStateReload.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VParameterEditor.h"
#include "ui/processor_editors/VPathPadView.h"

class VDoppler;

/** The Doppler editor: the path pad (400 x 200 at (100, 10)) with the source's current place
    marked on it while the selection plays, knobs for "Distance_Scale", "Pitch_Scale" and
    "Output_Gain" in a row below, and "Bypass", which bypasses the pitch stage and disables the
    pitch knob. A preset or a reset redraws the pad from the processor's path. */
class VDopplerView : public VParameterEditor,
                     public VEditorStateReload,
                     private juce::Timer
{
public:
    static constexpr int editorWidth = 600, editorHeight = 360;
    static constexpr int padX = 100, padY = 10, padWidth = 400, padHeight = 200;
    static constexpr int timerIntervalMs = 60;
    static constexpr int markerSize = 10;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground, padColour = VPalette::wellBackground,
                                  markerColour = VPalette::sourceMarker;

    explicit VDopplerView (VDoppler&);
    ~VDopplerView() override;

    /** Shows the processor's stored path on the pad (marks replaced, not added). */
    void setPathPoints();
    void processorStateReloaded() override { setPathPoints(); }

    VPathPadView& getPad() noexcept { return pad; }
    VParamSlider& getKnob (int index) const { return dynamic_cast<VParamSlider&> (getControl (index)); }
    juce::Button& getBypassToggle() const { return getButton (bypassControl); }
    /** Where the source mark is drawn, in editor pixels. */
    juce::Point<float> getMarker() const noexcept { return marker; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    static constexpr int numKnobs = 3, bypassControl = 3;

    void valueShown (int control) override;
    void timerCallback() override;
    void showBypassState();

    VDoppler& doppler;
    VPathPadView pad;
    juce::Point<float> marker { -100.0f, -100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDopplerView)
};
