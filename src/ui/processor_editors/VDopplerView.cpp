#include "VDopplerView.h"

#include "processors/spectral/VDoppler.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"

namespace
{
constexpr int bypassIndex = 3;
constexpr int pitchIndex = 1;
constexpr int knobWidth = 48, knobHeight = 71;
constexpr int captionWidth = 100, captionHeight = 20, captionGap = 10, rowGap = 20;
constexpr int firstCaptionInset = 92;   // the first caption starts this far left of the pad
constexpr int toggleWidth = 80, toggleHeight = 20, toggleGap = 5;
constexpr int markerMargin = 10;

struct KnobSpec
{
    const char* caption;
    double interval;
};
constexpr KnobSpec knobSpecs[] = { { "Dist. Scale", 0.1 }, { "Pitch Scale", 0.01 }, { "Gain", 0.01 } };
} // namespace

VDopplerView::VDopplerView (VDoppler& processor)
    : juce::AudioProcessorEditor (processor), doppler (processor), pad (processor), bypass (processor, bypassIndex)
{
    setLookAndFeel (VLookAndFeel::getInstance());

    for (int i = 0; i < (int) knobs.size(); ++i)
    {
        auto knob = std::make_unique<VParamSlider> (processor, i);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        if (const auto* parameter = processor.getParameterAt (i))
        {
            knob->setRange (parameter->getMinimum(), parameter->getMaximum(), knobSpecs[i].interval);
            // Pitch scale 1 in the middle of the travel.
            if (i == pitchIndex)
                knob->setSkewFactorFromMidPoint (1.0);
            knob->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        }
        knob->addListener (this);
        addAndMakeVisible (*knob);
        knobs[(size_t) i] = std::move (knob);

        captions[(size_t) i] = std::make_unique<VLabel>();
        VEditorCaption::show (*this, *captions[(size_t) i], TRANS (knobSpecs[i].caption));
    }

    bypass.setButtonText (TRANS ("Bypass"));
    bypass.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    if (const auto* parameter = processor.getParameterAt (bypassIndex))
        bypass.setToggleState (parameter->getPlainValue() >= 0.5f, juce::dontSendNotification);
    bypass.addListener (this);
    addAndMakeVisible (bypass);
    // An editor opened on a bypassed processor shows the pitch knob disabled from the start.
    showBypassState();

    startTimer (timerIntervalMs);
    addAndMakeVisible (pad);
    setSize (editorWidth, editorHeight);
    setPathPoints();
}

VDopplerView::~VDopplerView()
{
    stopTimer();
    bypass.removeListener (this);
    bypass.setLookAndFeel (nullptr);
    for (auto& knob : knobs)
        knob->removeListener (this);
    setLookAndFeel (nullptr);
}

void VDopplerView::setPathPoints()
{
    pad.clearPoints();
    const auto points = doppler.getPathData().getPoints();
    for (int i = 0; i < points.size(); ++i)
        pad.addDragPoint();
    pad.repaint();
    pad.resized();
    doppler.rebuildPath();
}

void VDopplerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (padColour));
    g.fillRect (pad.getBounds());
}

void VDopplerView::paintOverChildren (juce::Graphics& g)
{
    // Edges included; a source off the pad (no path) is not drawn.
    const auto area = pad.getBounds().toFloat();
    const bool onPad = marker.x >= area.getX() && marker.x <= area.getRight() && marker.y >= area.getY() && marker.y <= area.getBottom();
    if (! isTimerRunning() || ! onPad)
        return;
    g.setColour (juce::Colour (markerColour));
    g.fillEllipse (juce::Rectangle<float> ((float) markerSize, (float) markerSize).withCentre (marker));
}

void VDopplerView::resized()
{
    pad.setBounds (padX, padY, padWidth, padHeight);

    const int rowY = pad.getBottom() + rowGap;
    int x = pad.getX() - firstCaptionInset;
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        captions[i]->setBounds (x, rowY, captionWidth, captionHeight);
        knobs[i]->setBounds (x + captionWidth + captionGap, rowY, knobWidth, knobHeight);
        x = knobs[i]->getRight();
    }
    const auto& pitch = *knobs[(size_t) pitchIndex];
    bypass.setBounds (pitch.getX() + pitch.getWidth() / 2 - toggleWidth / 2, pitch.getBottom() + toggleGap, toggleWidth, toggleHeight);
}

void VDopplerView::sliderValueChanged (juce::Slider* slider)
{
    for (int i = 0; i < (int) knobs.size(); ++i)
        if (knobs[(size_t) i].get() == slider)
            VEditorWriteBack::write (doppler, i, (float) slider->getValue(), false, (float) (knobSpecs[i].interval / 2.0));
}

void VDopplerView::buttonClicked (juce::Button* button)
{
    if (button != &bypass)
        return;
    // The processor bypasses its pitch stage from the parameter.
    VEditorWriteBack::write (doppler, bypassIndex, bypass.getToggleState() ? 1.0f : 0.0f, true);
    showBypassState();
}

void VDopplerView::showBypassState()
{
    const bool on = bypass.getToggleState();
    knobs[(size_t) pitchIndex]->setEnabled (! on);
    captions[(size_t) pitchIndex]->setEnabled (! on);
}

void VDopplerView::timerCallback()
{
    const auto source = doppler.getSourcePosition();
    const auto next = juce::Point<float> ((float) pad.getX() + source.x, (float) pad.getY() + source.y);
    if (next == marker)
        return;
    marker = next;
    repaint (pad.getBounds().expanded (markerMargin));
}
