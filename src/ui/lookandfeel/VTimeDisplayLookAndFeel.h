#pragma once

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

/** Time displays and outlined buttons of the main window, lists and panels. */
class VTimeDisplayLookAndFeel : public VLookAndFeel
{
public:
    VTimeDisplayLookAndFeel() = default;
    ~VTimeDisplayLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VTimeDisplayLookAndFeel* getInstance();

    /** Gives a text button of a list or panel this look and its grey text on a dark face. The
        button must drop the look (setLookAndFeel (nullptr)) before the singleton goes. */
    static void styleOutlinedButton (juce::Button&);
    static constexpr juce::uint32 outlinedButtonTextColour = VPalette::buttonText;
    static constexpr juce::uint32 outlinedButtonColour = VPalette::button;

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
