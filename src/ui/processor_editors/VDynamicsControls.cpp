/*
 * Positions the attack and release rows and the captioned knobs below a scope area by plain pixel
 * arithmetic, holding no state. An editor calls layoutTimes first, then passes the returned start
 * position through a chain of placeKnob calls, each result being the next call's x.
 */
#include "VDynamicsControls.h"

namespace
{
constexpr int timesBelowScope = 40, timeRowSpacing = 30;
constexpr int timeCaptionX = 5, timeCaptionWidth = 120, rowHeight = 20;
constexpr int timeSliderGap = 20, timeSliderWidth = 50;
constexpr int knobRowGap = 25, knobRowRaise = 10;
} // namespace

namespace VDynamicsControls
{
KnobRow layoutTimes (juce::Rectangle<int> scope, juce::Component& attackCaption, juce::Component& attack,
                     juce::Component& releaseCaption, juce::Component& release)
{
    const int top = scope.getBottom() + timesBelowScope;
    // The caption column ends at 5 + 120 = 125, so the sliders start at 145 and end at 195.
    const int sliderX = timeCaptionX + timeCaptionWidth + timeSliderGap;
    attackCaption.setBounds (timeCaptionX, top, timeCaptionWidth, rowHeight);
    attack.setBounds (sliderX, top, timeSliderWidth, rowHeight);
    releaseCaption.setBounds (timeCaptionX, top + timeRowSpacing, timeCaptionWidth, rowHeight);
    release.setBounds (sliderX, top + timeRowSpacing, timeSliderWidth, rowHeight);
    // The knob row thus starts at 195 + 25 = 220, ten pixels above the attack row.
    return { attack.getRight() + knobRowGap, top - knobRowRaise };
}

int placeKnob (juce::Component& caption, juce::Component& knob, int x, int top, int gap)
{
    caption.setBounds (x, top, knobCaptionWidth, rowHeight);
    knob.setBounds (caption.getRight() + gap, top, knobWidth, knobHeight);
    // With x = 220 and gap = 10, the knob spans 300 to 348 and the next caption starts at 353.
    return knob.getRight() + knobSpacing;
}
} // namespace VDynamicsControls
