#pragma once

#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VParameterEditor.h"

/** The controls of the compressor and limiter editors below their scope area: attack and release
    number sliders (step 1, " ms") on the left, then a row of captioned knobs (step 0.1), as
    entries of the editor's table. */
namespace VDynamicsControls
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr double knobStep = 0.1, timeStep = 1.0;
constexpr int knobWidth = 48, knobHeight = 71, knobCaptionWidth = 70, knobSpacing = 5;

/** Table entries of a knob and of a time field; their editor places them. */
inline VParameterEditor::Control knob (int parameter, const char* caption, const char* suffix)
{
    return VParameterEditor::knob (parameter, caption, {}, suffix, knobStep);
}
inline VParameterEditor::Control time (int parameter, const char* caption)
{
    return VParameterEditor::number (parameter, caption, {}, {}, timeStep, " ms");
}

struct KnobRow
{
    int knobRowLeft, knobTop;
};

/** Places the attack and release rows 40 pixels below the scope and says where the knob row starts. */
KnobRow layoutTimes (juce::Rectangle<int> scope, juce::Component& attackCaption, juce::Component& attack,
                     juce::Component& releaseCaption, juce::Component& release);

/** Places a caption at x and its knob gap pixels right of it; returns where the next caption goes. */
int placeKnob (juce::Component& caption, juce::Component& knob, int x, int top, int gap);
} // namespace VDynamicsControls
