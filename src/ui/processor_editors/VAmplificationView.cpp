#include "VAmplificationView.h"

#include "processors/effects/VAmplification.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <cmath>

namespace
{
constexpr juce::uint32 backgroundColour = 0xff33363a;
constexpr juce::uint32 captionColour = 0xff9a9ca1;
constexpr double faderInterval = 0.01;
constexpr int textBoxWidth = 50, textBoxHeight = 18;
constexpr int captionWidth = 40, captionHeight = 20;
constexpr int linkWidth = 80, linkHeight = 20, linkGap = 10;
constexpr int channelWidth = 80, extraWidth = 70;
} // namespace

VAmplificationView::VAmplificationView (VAmplification& processor)
    : juce::AudioProcessorEditor (processor), amplification (processor)
{
    setLookAndFeel (VLookAndFeel::getInstance());

    const int numChannels = juce::jlimit (0, VAmplification::linkParameterIndex, processor.getTotalNumInputChannels());
    for (int c = 0; c < numChannels; ++c)
    {
        auto* parameter = processor.getParameterAt (c);
        auto fader = std::make_unique<VParamSlider> (processor, c);
        fader->setSliderStyle (juce::Slider::LinearVertical);
        fader->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
        fader->setTextBoxIsEditable (true);
        fader->setTextValueSuffix (" dB");
        const double minimum = parameter->getMinimum(), maximum = parameter->getMaximum();
        fader->setRange (minimum, maximum, faderInterval);
        // 0 dB at the middle of the travel.
        fader->setSkewFactor (std::log (0.5) / std::log ((0.0 - minimum) / (maximum - minimum)), false);
        fader->hideScaleTicks();
        fader->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        fader->addListener (this);
        addAndMakeVisible (*fader);
        faders.push_back (std::move (fader));

        auto caption = std::make_unique<VLabel>();
        caption->setColour (juce::Label::textColourId, juce::Colour (captionColour));
        caption->setJustificationType (juce::Justification::centred);
        caption->setEnabled (false);
        addChildComponent (*caption);
        captions.push_back (std::move (caption));
    }

    link = std::make_unique<VParamToggleButton> (processor, VAmplification::linkParameterIndex);
    link->setButtonText (TRANS ("Link"));
    link->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    link->setToggleState (processor.getParameterAt (VAmplification::linkParameterIndex)->getPlainValue() >= 1.0f,
                          juce::dontSendNotification);
    link->addListener (this);
    addAndMakeVisible (*link);

    setSize (juce::jmax (minimumWidth, channelWidth * numChannels + extraWidth), editorHeight);
}

VAmplificationView::~VAmplificationView()
{
    link->setLookAndFeel (nullptr);
    link.reset();
    captions.clear();
    faders.clear();
    setLookAndFeel (nullptr);
}

juce::Slider& VAmplificationView::getFader (int index) const
{
    return *faders[(size_t) index];
}

juce::Label& VAmplificationView::getCaption (int index) const
{
    return *captions[(size_t) index];
}

juce::Button& VAmplificationView::getLinkButton() const
{
    return *link;
}

void VAmplificationView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void VAmplificationView::resized()
{
    const int n = getNumFaders();
    const int w = getWidth();
    for (int i = 0; i < n; ++i)
    {
        int x = faderSpacing * i + 50;
        if (n == 1)
            x = w / 2 + faderSpacing * i;
        else if (n == 2)
            x = w / 2 + faderSpacing * i - 40;
        auto& fader = *faders[(size_t) i];
        fader.setBounds (x, faderTop, faderWidth, faderHeight);

        auto& caption = *captions[(size_t) i];
        caption.setEnabled (true);
        caption.setVisible (true);
        caption.setBounds (x + faderWidth / 2 - captionWidth / 2, faderTop - 10, captionWidth, captionHeight);
        if (n == 1)
            caption.setText (TRANS ("Mono"), juce::dontSendNotification);
        else if (n == 2)
            caption.setText (TRANS (i == 0 ? "L" : "R"), juce::dontSendNotification);
        else
            caption.setText (juce::String (i + 1), juce::dontSendNotification);
    }

    if (n > 0)
    {
        const auto first = faders.front()->getBounds();
        link->setBounds (first.getX(), first.getBottom() + linkGap, linkWidth, linkHeight);
    }
}

bool VAmplificationView::isLinked() const
{
    return link->getToggleState();
}

bool VAmplificationView::showsParameterValue (int index, double value) const
{
    auto* parameter = amplification.getParameterAt (index);
    return parameter != nullptr && std::abs ((double) parameter->getPlainValue() - value) <= faderInterval * 0.5;
}

void VAmplificationView::sliderValueChanged (juce::Slider* slider)
{
    int index = -1;
    for (size_t i = 0; i < faders.size(); ++i)
        if (faders[i].get() == slider)
            index = (int) i;
    if (index < 0)
        return;

    const double value = slider->getValue();
    // A fader refreshed from its parameter (a preset, a reset) is not a user move: copying it to
    // the other channels would rewrite what was loaded.
    if (showsParameterValue (index, value))
        return;

    if (! isLinked())
    {
        amplification.setParameterValue (index, (float) value, false);
        return;
    }

    for (size_t i = 0; i < faders.size(); ++i)
    {
        amplification.setParameterValue ((int) i, (float) value, false);
        if ((int) i != index)
            faders[i]->setValue (value, juce::dontSendNotification);
    }
}

void VAmplificationView::buttonClicked (juce::Button* button)
{
    if (button != link.get())
        return;

    const bool on = link->getToggleState();
    // A refresh of the switch from its parameter writes nothing back and copies no gains.
    if (showsParameterValue (VAmplification::linkParameterIndex, on ? 1.0 : 0.0))
        return;

    amplification.setParameterValue (VAmplification::linkParameterIndex, on ? 1.0f : 0.0f, false);
    if (! on || faders.size() < 2)
        return;

    const double first = faders.front()->getValue();
    for (size_t i = 1; i < faders.size(); ++i)
    {
        amplification.setParameterValue ((int) i, (float) first, false);
        faders[i]->setValue (first, juce::dontSendNotification);
    }
}
