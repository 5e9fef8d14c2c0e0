#include "VDynamicsControls.h"

#include "ui/controls/VParamNumberSlider.h"
#include "ui/controls/VParamSlider.h"

namespace
{
constexpr int timesBelowScope = 40, timeRowSpacing = 30;
constexpr int timeCaptionX = 5, timeCaptionWidth = 120, rowHeight = 20;
constexpr int timeSliderGap = 20, timeSliderWidth = 50;
constexpr int knobRowGap = 25, knobRowRaise = 10;

void setRangeAndValue (juce::Slider& slider, const VInternalAudioProcessor& processor, int index, double step)
{
    if (const auto* parameter = processor.getParameterAt (index))
    {
        slider.setRange (parameter->getMinimum(), parameter->getMaximum(), step);
        slider.setValue (parameter->getPlainValue(), juce::dontSendNotification);
    }
}
} // namespace

namespace VDynamicsControls
{
std::unique_ptr<juce::Slider> makeKnob (VInternalAudioProcessor& processor, int index, const char* suffix,
                                        juce::Slider::Listener& listener)
{
    auto knob = std::make_unique<VParamSlider> (processor, index);
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRangeAndValue (*knob, processor, index, knobStep);
    knob->setTextValueSuffix (suffix);
    knob->addListener (&listener);
    return knob;
}

std::unique_ptr<juce::Slider> makeNumberSlider (VInternalAudioProcessor& processor, int index, juce::Slider::Listener& listener)
{
    auto slider = std::make_unique<VParamNumberSlider> (&listener, processor, index);
    setRangeAndValue (*slider, processor, index, timeStep);
    slider->setTextValueSuffix (" ms");
    return slider;
}

KnobRow layoutTimes (juce::Rectangle<int> scope, juce::Component& attackCaption, juce::Component& attack,
                     juce::Component& releaseCaption, juce::Component& release)
{
    const int top = scope.getBottom() + timesBelowScope;
    const int sliderX = timeCaptionX + timeCaptionWidth + timeSliderGap;
    attackCaption.setBounds (timeCaptionX, top, timeCaptionWidth, rowHeight);
    attack.setBounds (sliderX, top, timeSliderWidth, rowHeight);
    releaseCaption.setBounds (timeCaptionX, top + timeRowSpacing, timeCaptionWidth, rowHeight);
    release.setBounds (sliderX, top + timeRowSpacing, timeSliderWidth, rowHeight);
    return { attack.getRight() + knobRowGap, top - knobRowRaise };
}

int placeKnob (juce::Component& caption, juce::Component& knob, int x, int top, int gap)
{
    caption.setBounds (x, top, knobCaptionWidth, rowHeight);
    knob.setBounds (caption.getRight() + gap, top, knobWidth, knobHeight);
    return knob.getRight() + knobSpacing;
}
} // namespace VDynamicsControls
