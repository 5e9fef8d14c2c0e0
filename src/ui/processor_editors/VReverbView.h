#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"

#include <array>
#include <memory>
#include "ui/processor_editors/VParameterEditor.h"

class VReverb;

/** The Reverb editor: fourteen knobs, knob i bound to parameter i. Seven are always shown; the
    other seven (cut-offs, density, modulation, diffusers) appear below them while "Advanced" is
    pressed, which makes the editor (and the window that follows it) 210 pixels taller. Every new
    editor starts collapsed, 580 x 230. */
class VReverbView : public VParameterEditor
{
public:
    explicit VReverbView (VReverb&);

    void resized() override;

    static constexpr int numKnobs = 14;
    static constexpr int editorWidth = 580, collapsedHeight = 230, advancedExtraHeight = 210;

    VParamSlider& getKnob (int index) const { return dynamic_cast<VParamSlider&> (getControl (index)); }
    juce::Button& getAdvancedButton() noexcept { return advancedButton; }
    bool isExpanded() const;
    static bool isAdvanced (int index);

private:
    /** "Advanced" pressed: shows or hides the advanced knobs and resizes the editor. */
    void toggleAdvanced();
    void showAdvanced (bool shouldShow);

    juce::TextButton advancedButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VReverbView)
};
