#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the place of a part of the main window that this program does not have yet (the waveform
    editor, the transport bar): a dark area named after the part, its caption drawn in the middle. */
class VPendingArea : public juce::Component
{
public:
    VPendingArea (const juce::String& componentName, const juce::String& caption)
        : juce::Component (componentName), text (caption)
    {
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1e2023));
        g.setColour (juce::Colour (0xff515559));
        g.setFont (14.0f);
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
    }

private:
    juce::String text;
};
