#include "VTabbedView.h"

#include "ui/lookandfeel/VPalette.h"

#include <cmath>

VTabbedView::VTabbedView()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth (tabBarDepth);
    setOutline (contentOutline);
    setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (VPalette::panelBackground));
    setColour (juce::TabbedComponent::outlineColourId, juce::Colour (VPalette::transparentWhite));
    auto& bar = getTabbedButtonBar();
    bar.setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colour (VPalette::transparent));
    bar.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (tabTextColour));
    bar.setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colour (VPalette::transparent));
    bar.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (frontTabTextColour));
}

VTabbedView::~VTabbedView()
{
    setLookAndFeel (nullptr);
}

void VTabbedView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VPalette::backTab));
    g.setColour (juce::Colour (VPalette::panelDivider));
    g.drawRect (getLocalBounds(), 2);
}

double VTabbedView::getTabScaleForTexts() const
{
    auto& bar = getTabbedButtonBar();
    auto& lf = bar.getLookAndFeel();
    const int depth = getTabBarDepth();
    // A tab's text area leaves out the space around it and its overlap on each side (a look and
    // feel whose tabs do not overlap gives a negative overlap, which leaves nothing out).
    const int beside = 2 * (juce::jmax (0, lf.getTabButtonOverlap (depth)) + lf.getTabButtonSpaceAroundImage()) + tabTextMargin;
    double scale = 0.0;
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton (i))
        {
            // Measured as the look and feel lays the text out to draw it.
            juce::AttributedString layoutText;
            layoutText.append (button->getButtonText().trim(), juce::Font (tabFontHeight));
            juce::TextLayout layout;
            layout.createLayout (layoutText, 1.0e6f);
            const auto text = layout.getWidth();
            const auto best = button->getBestTabLength (depth);
            if (best > 0)
                scale = juce::jmax (scale, (std::ceil (text) + beside) / (double) best);
        }
    return juce::jlimit (0.0, 1.0, scale);
}

juce::Point<int> VTabbedView::getMinimumPartSize() const
{
    // As the bar adds the tabs up: each tab's best length less the overlap, and the overlap once.
    auto& bar = getTabbedButtonBar();
    auto& lf = bar.getLookAndFeel();
    const int depth = getTabBarDepth();
    const int overlap = lf.getTabButtonOverlap (depth) + lf.getTabButtonSpaceAroundImage() * 2;
    int total = juce::jmax (0, overlap);
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton (i))
            total += button->getBestTabLength (depth) - overlap;
    int contentHeight = 0;
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* content = dynamic_cast<const VResizableBorderManager::Part*> (getTabContentComponent (i)))
            contentHeight = juce::jmax (contentHeight, content->getMinimumPartSize().y);
    // Below the bar the contents lose the outline at the bottom.
    const int height = contentHeight > 0 ? depth + contentOutline + contentHeight : 0;
    return { (int) std::ceil (total * getTabScaleForTexts()) + 1, juce::jmax (VResizableBorderManager::minimumSize, height) };
}

void VTabbedView::resized()
{
    getTabbedButtonBar().setMinimumTabScaleFactor (getTabScaleForTexts());
    juce::TabbedComponent::resized();
}
