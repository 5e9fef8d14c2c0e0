/*
 * Lays out two switches and a number field for normalising, and writes their states into the
 * dialog's results. The start values are set without notification, so no listener hears of them
 * while the panel is still being built.
 */
#include "ui/dialogs/VNormalizedView.h"

#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"

VNormalizedView::VNormalizedView (VDialogResultListener* listener)
    : VDialogView (listener), targetSlider (this)
{

    channelIndependentSwitch.setToggleState (true, juce::dontSendNotification);
    removeDCSwitch.setToggleState (false, juce::dontSendNotification);
    for (auto* toggle : { &channelIndependentSwitch, &removeDCSwitch })
    {
        toggle->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
        addAndMakeVisible (toggle);
    }

    // The target is a linear amplitude in steps of 0.01, where 1.0 is full scale and 0.5 lies
    // about 6 dB below it.
    targetSlider.setRange (0.0, 1.0, 0.01);
    targetSlider.setValue (1.0, juce::dontSendNotification);
    addAndMakeVisible (targetSlider);

    styleLabel (channelsLabel, TRANS ("Normalize Channels Independently"), juce::Justification::centredLeft);
    styleLabel (dcLabel, TRANS ("Remove DC Offset"), juce::Justification::centredLeft);
    styleLabel (targetLabel, TRANS ("Normalize Maximum Amplitude To"), juce::Justification::centredLeft);
    for (auto* label : { &channelsLabel, &dcLabel, &targetLabel })
        addAndMakeVisible (label);

    setSize (defaultWidth, defaultHeight);
    setOpaque (true);
}

VNormalizedView::~VNormalizedView()
{
    // The look-and-feel is a shared instance, so the toggles let go of it before they are
    // destroyed.
    for (auto* toggle : { &channelIndependentSwitch, &removeDCSwitch })
        toggle->setLookAndFeel (nullptr);
}

void VNormalizedView::resized()
{
    VDialogView::resized();
    const int w = getWidth();
    channelIndependentSwitch.setBounds (w - 36, 13, 36, 36);
    removeDCSwitch.setBounds (w - 36, channelIndependentSwitch.getBottom() + 8, 36, 36);
    channelsLabel.setBounds (10, 13, w - 46, 36);
    dcLabel.setBounds (10, removeDCSwitch.getY(), w - 46, 36);
    targetSlider.setBounds (w - 42, removeDCSwitch.getBottom() + 12, 36, 28);
    targetLabel.setBounds (10, removeDCSwitch.getBottom() + 8, w - 46, 36);
}

void VNormalizedView::fillResults()
{
    results.set (VDialogKeys::channelIndependent, channelIndependentSwitch.getToggleState());
    results.set (VDialogKeys::removeDC, removeDCSwitch.getToggleState());
    results.set (VDialogKeys::targetMaximum, targetSlider.getValue());
}
