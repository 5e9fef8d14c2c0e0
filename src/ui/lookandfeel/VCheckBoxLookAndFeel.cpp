/*
 * Draws a check box as a filled frame, a smaller well inside it and, when ticked, a tick on top. A
 * disabled component darkens the frame and the well, while the tick keeps its colour.
 */
#include "VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

VCheckBoxLookAndFeel* VCheckBoxLookAndFeel::instance = nullptr;

VCheckBoxLookAndFeel::~VCheckBoxLookAndFeel()
{
    if (instance == this)
        instance = nullptr;
}

VCheckBoxLookAndFeel* VCheckBoxLookAndFeel::getInstance()
{
    return getOrCreateSingleton (instance);
}

void VCheckBoxLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                        float, bool ticked, bool, bool, bool)
{
    const auto disabled = ! component.isEnabled();
    const auto shade = [disabled] (juce::uint32 argb)
    { return disabled ? juce::Colour (argb).darker (0.2f) : juce::Colour (argb); };

    // The width serves as the height too. For w = 20 the frame is 16 wide and the well about 12.5,
    // around the same centre.
    const auto box = juce::Rectangle<float> (x, y, w, w).withSizeKeepingCentre (w * 0.8f, w * 0.8f);
    g.setColour (shade (frameColour));
    g.fillRect (box);
    g.setColour (shade (innerBoxColour));
    g.fillRect (box.withSizeKeepingCentre (box.getWidth() * 0.78f, box.getHeight() * 0.78f));

    if (ticked)
    {
        // The shape is moved to the box's place before it is scaled about the box's centre; the
        // other order would shift it off centre.
        auto tick = getTickShape (w);
        tick.applyTransform (juce::AffineTransform::translation (x, y)
                                 .scaled (0.66f, 0.66f, box.getCentreX(), box.getCentreY()));
        g.setColour (juce::Colour (VPalette::tick));
        g.fillPath (tick);
    }
}
