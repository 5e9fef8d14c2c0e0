#pragma once

#include "ui/lookandfeel/VLookAndFeel.h"

/** The look of the preferences pages: grey 13 px labels and a seven-block level meter. */
class VPreferenceLookAndFeel : public VLookAndFeel
{
public:
    VPreferenceLookAndFeel() = default;
    ~VPreferenceLookAndFeel() override;

    /** The singleton, created on first use on the message thread. */
    static VPreferenceLookAndFeel* getInstance();

    juce::Font getLabelFont (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    /** Blocks lit for a level: round(7 × level), half to even, 0 to 7 (NaN lights none). */
    static int litBlocks (float level);

private:
    static VPreferenceLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPreferenceLookAndFeel)
};
