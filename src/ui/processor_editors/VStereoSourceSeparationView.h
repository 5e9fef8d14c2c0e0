#pragma once

#include "ui/controls/VNumberSlider.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <memory>

class VLabel;
class VStereoSourceSeparation;

/** The Vocal Removal editor: a half-circle dial whose needle points at the direction to remove or
    extract ("Direction", 0 full left to 90 full right) inside a wedge of the chosen "Width", the
    mode ("Remove" or "Extract") and the band between the low and high cutoff. Dragging above the
    pivot turns the needle; "C" centres it. A change of "Direction" or "Width" from outside (a
    preset, a reset) refreshes the dial without writing anything back. */
class VStereoSourceSeparationView : public VParameterEditor
{
public:
    explicit VStereoSourceSeparationView (VStereoSourceSeparation&);
    ~VStereoSourceSeparationView() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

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
    /** Control indexes. */
    enum Control { widthControl, removeControl, extractControl, lowCutoffControl, highCutoffControl };

    juce::Button& getCentreButton() const { return *centreButton; }
    juce::Button& getRemoveButton() const { return getButton (removeControl); }
    juce::Button& getExtractButton() const { return getButton (extractControl); }
    juce::Slider& getWidthSlider() const { return getSlider (widthControl); }
    juce::Slider& getWidthBox() noexcept { return widthBox; }
    juce::Slider& getLowCutoffBox() const { return getSlider (lowCutoffControl); }
    juce::Slider& getHighCutoffBox() const { return getSlider (highCutoffControl); }

private:
    class ParameterWatcher;

    /** The pivot of the dial, where needle and wedge meet. */
    juce::Point<float> getPivot() const { return { (float) cx, (float) (cy + 75) }; }
    void showAngle();
    void turnNeedle();
    void rebuildWedge();
    static bool isCentred (float a);
    float readParameter (int index) const;
    void userChanged (int control, float plainValue) override;
    void valueShown (int control) override;
    void dragEnded (int control) override;
    void centre();

    VStereoSourceSeparation& separation;
    float angle, halfWidth;
    juce::Path needleShape;   // fitted to the dial, pointing straight up
    juce::Path wedge, needle;

    FieldListener widthBoxListener;
    VNumberSlider widthBox { &widthBoxListener };
    std::unique_ptr<juce::TextButton> centreButton;
    std::unique_ptr<VLabel> directionCaption, mark, readout, widthCaption, modeCaption, cutoffCaption, lowMark,
        highMark, centreCaption, leftCaption, rightCaption;
    std::unique_ptr<ParameterWatcher> directionWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VStereoSourceSeparationView)
};
