#pragma once

#include "ui/foundation/VLookAndFeel.h"

/** Time displays and outlined buttons of the main window, lists and panels. */
class VTimeDisplayLookAndFeel : public VLookAndFeel
{
public:
    VTimeDisplayLookAndFeel() = default;
    ~VTimeDisplayLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VTimeDisplayLookAndFeel* getInstance();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

protected:
    /** The rounded field behind a time display; returns the colour its text takes (darker when
        the label is disabled). */
    static juce::Colour drawDisplayField (juce::Graphics&, juce::Label&);

private:
    static VTimeDisplayLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTimeDisplayLookAndFeel)
};
