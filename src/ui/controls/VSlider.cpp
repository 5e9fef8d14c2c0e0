/*
 * Sets up a rotary slider whose visible value is painted by the look and feel, while the
 * framework's own text box shrinks to one pixel. The box is kept out of keyboard focus, and a
 * component property records whether scale marks are drawn.
 */
#include "VSlider.h"

#include "ui/lookandfeel/VKnobLabelLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

VSlider::VSlider()
{
    setLookAndFeel (VKnobLabelLookAndFeel::getInstance());
    setRotaryParameters (rotaryStartAngle, rotaryEndAngle, true);
    // The value is drawn by the look and feel's knob label; the framework's box stays a 1-pixel,
    // still editable, stand-in.
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 1, 1);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (VPalette::wellBackground));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (VPalette::wellBackground));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (VPalette::valueText));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (VPalette::fieldSelection));
    setTextBoxIsEditable (true);
    getProperties().set (VLookAndFeel::scaleMarksProperty, true);
    // Comes last because making the box editable turns its keyboard focus back on.
    keepFocusOffTheStandIn();
}

void VSlider::lookAndFeelChanged()
{
    // The base class builds a new text box here, so the focus settings must be applied again
    // afterwards.
    juce::Slider::lookAndFeelChanged();
    keepFocusOffTheStandIn();
}

void VSlider::enablementChanged()
{
    // The base class updates the box's editability here, which resets its focus settings.
    juce::Slider::enablementChanged();
    keepFocusOffTheStandIn();
}

void VSlider::keepFocusOffTheStandIn()
{
    // A box the user sees keeps the framework's way and takes the focus.
    const bool standIn = getTextBoxWidth() <= 1 && getTextBoxHeight() <= 1;
    if (! standIn)
        return;
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            box->setWantsKeyboardFocus (false);
            box->setFocusContainerType (juce::Component::FocusContainerType::none);
        }
}

VSlider::~VSlider()
{
    setLookAndFeel (nullptr);
}

void VSlider::hideScaleTicks()
{
    // Changing a property does not redraw the component, hence the repaint.
    getProperties().set (VLookAndFeel::scaleMarksProperty, false);
    repaint();
}

bool VSlider::drawsScaleTicks() const
{
    return (bool) getProperties().getWithDefault (VLookAndFeel::scaleMarksProperty, false);
}
