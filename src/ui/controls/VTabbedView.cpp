#include "VTabbedView.h"

#include "ui/lookandfeel/VPalette.h"

VTabbedView::VTabbedView()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth (tabBarDepth);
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
