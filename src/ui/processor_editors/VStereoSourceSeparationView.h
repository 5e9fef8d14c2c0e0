#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VLabel;
class VNumberSlider;
class VParamNumberSlider;
class VParamSlider;
class VParamToggleButton;
class VStereoSourceSeparation;

/** The Vocal Removal editor: a half-circle dial whose needle points at the direction to remove or
    extract ("Direction", 0 full left to 90 full right) inside a wedge of the chosen "Width", the
    mode ("Remove" or "Extract") and the band between the low and high cutoff. Dragging above the
    pivot turns the needle; "C" centres it. A change of "Direction" or "Width" from outside (a
    preset, a reset) refreshes the dial without writing anything back. */
class VStereoSourceSeparationView : public juce::AudioProcessorEditor,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener
{
public:
    explicit VStereoSourceSeparationView (VStereoSourceSeparation&);
    ~VStereoSourceSeparationView() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;

    /** Re-reads "Direction" and "Width" and redraws the dial; writes nothing. */
    void updateFromParameters();

    static constexpr int cx = 250, cy = 200, dialBoxWidth = 400;
    static constexpr float radius = 195.0f;
    static constexpr int editorWidth = 2 * cx, editorHeight = 425;
    static constexpr juce::uint32 removeColour = VPalette::stereoRemove, extractColour = VPalette::stereoExtract;

    float getAngle() const noexcept { return angle; }
    float getHalfWidth() const noexcept { return halfWidth; }
    /** Blue while extracting, red otherwise. */
    juce::Colour getWedgeColour() const;
    juce::String getMark() const;
    juce::String getReadout() const;
    juce::Button& getCentreButton() const;
    juce::Button& getRemoveButton() const;
    juce::Button& getExtractButton() const;
    juce::Slider& getWidthSlider() const;
    juce::Slider& getWidthBox() const;
    juce::Slider& getLowCutoffBox() const;
    juce::Slider& getHighCutoffBox() const;

private:
    class ParameterWatcher;

    /** The pivot of the dial, where needle and wedge meet. */
    juce::Point<float> getPivot() const { return { (float) cx, (float) (cy + 75) }; }
    void showAngle();
    void turnNeedle();
    void rebuildWedge();
    static bool isCentred (float a);
    float readParameter (int index) const;

    VStereoSourceSeparation& separation;
    float angle, halfWidth;
    juce::Path needleShape;   // fitted to the dial, pointing straight up
    juce::Path wedge, needle;

    std::unique_ptr<VParamSlider> widthSlider;
    std::unique_ptr<VNumberSlider> widthBox;
    std::unique_ptr<VParamToggleButton> removeButton, extractButton;
    std::unique_ptr<juce::TextButton> centreButton;
    std::unique_ptr<VParamNumberSlider> lowCutoff, highCutoff;
    std::unique_ptr<VLabel> directionCaption, mark, readout, widthCaption, modeCaption, cutoffCaption, lowMark,
        highMark, centreCaption, leftCaption, rightCaption;
    std::unique_ptr<ParameterWatcher> directionWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VStereoSourceSeparationView)
};
