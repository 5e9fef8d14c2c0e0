#include "VTabbedView.h"

VTabbedView::VTabbedView()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
    setTabBarDepth (tabBarDepth);
    setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (0xff33363a));
    setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0x00ffffff));
    auto& bar = getTabbedButtonBar();
    bar.setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colour (0x00000000));
    bar.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (tabTextColour));
    bar.setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colour (0x00000000));
    bar.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (frontTabTextColour));
}

VTabbedView::~VTabbedView()
{
    setLookAndFeel (nullptr);
}

void VTabbedView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff25282a));
    g.setColour (juce::Colour (0xff202224));
    g.drawRect (getLocalBounds(), 2);
}
