#pragma once

#include "ui/lookandfeel/VTimeDisplayLookAndFeel.h"

/** The selection start and length fields: a time display whose text shrinks to fit. */
class VSelectionTimeDisplayLookAndFeel : public VTimeDisplayLookAndFeel
{
public:
    VSelectionTimeDisplayLookAndFeel() = default;
    ~VSelectionTimeDisplayLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VSelectionTimeDisplayLookAndFeel* getInstance();

    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    static VSelectionTimeDisplayLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSelectionTimeDisplayLookAndFeel)
};
