#pragma once

#include "ui/lookandfeel/VLookAndFeel.h"

/** Value labels under knobs: the number in the label colour, its unit in grey. */
class VKnobLabelLookAndFeel : public VLookAndFeel
{
public:
    VKnobLabelLookAndFeel() = default;
    ~VKnobLabelLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VKnobLabelLookAndFeel* getInstance();

    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    static VKnobLabelLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VKnobLabelLookAndFeel)
};
