#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The caption and value label of the processor editors: the default typeface at height 14, or the
    program's own typeface at height 17 when the user's language is Chinese. */
class VLabel : public juce::Label
{
public:
    VLabel (const juce::String& componentName = {}, const juce::String& labelText = {});
    ~VLabel() override;

    static constexpr float plainFontHeight = 14.0f;
    static constexpr float typefaceFontHeight = 17.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLabel)
};
