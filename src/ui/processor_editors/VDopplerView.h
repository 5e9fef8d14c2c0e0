#pragma once

#include "processors/core/VEditorStateReload.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/processor_editors/VPathPadView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VDoppler;

/** The Doppler editor: the path pad (400 x 200 at (100, 10)) with the source's current place
    marked on it while the selection plays, knobs for "Distance_Scale", "Pitch_Scale" and
    "Output_Gain" in a row below, and "Bypass", which bypasses the pitch stage and disables the
    pitch knob. A preset or a reset redraws the pad from the processor's path. */
class VDopplerView : public juce::AudioProcessorEditor,
                     public VEditorStateReload,
                     private juce::Slider::Listener,
                     private juce::Button::Listener,
                     private juce::Timer
{
public:
    static constexpr int editorWidth = 600, editorHeight = 360;
    static constexpr int padX = 100, padY = 10, padWidth = 400, padHeight = 200;
    static constexpr int timerIntervalMs = 60;
    static constexpr int markerSize = 10;
    static constexpr juce::uint32 backgroundColour = 0xff33363a, padColour = 0xff272a2c, markerColour = 0xff87ceeb;

    explicit VDopplerView (VDoppler&);
    ~VDopplerView() override;

    /** Shows the processor's stored path on the pad (marks replaced, not added). */
    void setPathPoints();
    void processorStateReloaded() override { setPathPoints(); }

    VPathPadView& getPad() noexcept { return pad; }
    VParamSlider& getKnob (int index) noexcept { return *knobs[(size_t) index]; }
    VLabel& getCaption (int index) noexcept { return *captions[(size_t) index]; }
    juce::ToggleButton& getBypassToggle() noexcept { return bypass; }
    /** Where the source mark is drawn, in editor pixels. */
    juce::Point<float> getMarker() const noexcept { return marker; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void showBypassState();

    VDoppler& doppler;
    VPathPadView pad;
    std::array<std::unique_ptr<VParamSlider>, 3> knobs;
    std::array<std::unique_ptr<VLabel>, 3> captions;
    VParamToggleButton bypass;
    juce::Point<float> marker { -100.0f, -100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDopplerView)
};
