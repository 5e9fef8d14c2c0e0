#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The tabbed container of the side panels and the preferences: tabs along the top on a 32-pixel
    bar, light text on the front tab and dark grey on the others, a dark body with a 2-pixel frame. */
class VTabbedView : public juce::TabbedComponent
{
public:
    VTabbedView();
    ~VTabbedView() override;

    void paint (juce::Graphics&) override;

    static constexpr int tabBarDepth = 32;
    static constexpr juce::uint32 frontTabTextColour = VPalette::frontTabText;
    static constexpr juce::uint32 tabTextColour = VPalette::tabText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTabbedView)
};
