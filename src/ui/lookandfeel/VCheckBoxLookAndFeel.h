#pragma once

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

/** Check boxes drawn as square boxes with the program's tick, for editors and dialogs. */
class VCheckBoxLookAndFeel : public VLookAndFeel
{
public:
    VCheckBoxLookAndFeel() = default;
    ~VCheckBoxLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VCheckBoxLookAndFeel* getInstance();

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isHighlighted, bool isDown) override;

    /** The box's frame and its well, a neutral dark grey on which the blue tick stands out. */
    static constexpr juce::uint32 frameColour = VPalette::wellBackground;
    static constexpr juce::uint32 innerBoxColour = VPalette::checkBoxInner;

private:
    static VCheckBoxLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VCheckBoxLookAndFeel)
};
