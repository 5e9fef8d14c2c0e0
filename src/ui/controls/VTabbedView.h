#pragma once

#include "ui/controls/VResizableBorderManager.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The tabbed container of the side panels and the preferences: tabs along the top on a 32-pixel
    bar, light text on the front tab and dark grey on the others, a dark body with a 2-pixel frame.
    Narrower than the tabs' best widths, the tabs shrink as far as their texts still show whole,
    and in a resizable layout the view keeps the width at which they all do: no tab is hidden
    behind the bar's extra-items button. */
class VTabbedView : public juce::TabbedComponent,
                    public VResizableBorderManager::Part
{
public:
    VTabbedView();
    ~VTabbedView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The width at which every tab shows its text whole; the height of the tab bar above the
        tallest least height of the tabs' contents (a panel that is a Part keeps what shows it has
        content), whichever tab is in front. */
    juce::Point<int> getMinimumPartSize() const override;
    /** The least share of their best width the tabs take: where the widest text just fits. */
    double getTabScaleForTexts() const;

    /** The height of the tab texts (as the look and feel draws them). */
    static constexpr float tabFontHeight = 14.0f;
    /** Room beside a tab's text (both sides together), beyond the tab's overlap with its neighbours. */
    static constexpr int tabTextMargin = 12;

    static constexpr int tabBarDepth = 32;
    /** The outline around the contents (not along the bar). */
    static constexpr int contentOutline = 1;
    static constexpr juce::uint32 frontTabTextColour = VPalette::frontTabText;
    static constexpr juce::uint32 tabTextColour = VPalette::tabText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTabbedView)
};
