/*
 * Keeps a speed ratio and the resulting duration in step, in both directions. When the time knob
 * shows a new value, valueShown() recomputes the seconds field as duration / ratio; when the field
 * changes, targetChanged() turns the seconds back into a ratio for knob and parameter. Both fields
 * are updated silently, so the two directions do not trigger each other. A changed input arrives
 * through a callback on the processor, which the destructor must remove.
 */
#include "VPhaseVocoderView.h"

#include "processors/spectral/VPhaseVocoder.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

#include <cmath>

namespace
{
constexpr int timeParameter = 0, frequencyParameter = 1;
constexpr double targetStep = 0.01;
constexpr juce::uint32 separatorColour = VPalette::sectionDivider;

std::vector<VParameterEditor::Control> knobTable()
{
    return { VParameterEditor::knob (timeParameter, "Time Stretch", {}),
             VParameterEditor::knob (frequencyParameter, "Frequency Shift", {}) };
}

/** 1.0 at the middle of the knob's travel. */
void centreOnOne (juce::Slider& knob)
{
    // A slider's position is (value - minimum) / (maximum - minimum) raised to the skew; this
    // solves for the skew that puts 1.0 at 0.5. With limits 0.5 and 2, 1.0 lies a third of the way
    // up, so the skew is ln 0.5 / ln 0.333 = 0.63. It needs minimum < 1 < maximum.
    const double minimum = knob.getMinimum(), maximum = knob.getMaximum();
    knob.setSkewFactor (std::log (0.5) / std::log ((1.0 - minimum) / (maximum - minimum)), false);
}
} // namespace

VPhaseVocoderView::VPhaseVocoderView (VPhaseVocoder& processor)
    : VParameterEditor (processor, knobTable(), editorWidth, editorHeight), vocoder (processor)
{
    // Control numbers double as parameter indices here, so the two sets of constants must stay in
    // the same order.
    for (const int knob : { timeControl, frequencyControl })
    {
        if (processor.getParameterAt (knob) != nullptr)
            centreOnOne (getSlider (knob));
        getCaption (knob).setJustificationType (juce::Justification::centred);
    }

    targetListener.onValueChange = [this] { targetChanged(); };
    target.setTextValueSuffix (" s");
    showTarget (getInputDuration(), 1.0);
    // A new selection, or an edit, changes what Apply would process.
    vocoder.onInputChanged = [this] { showTarget (getInputDuration(), getTimeKnob().getValue()); };
    addAndMakeVisible (target);

    VEditorCaption::show (*this, ratioCaption, TRANS ("Ratio"));
    VEditorCaption::show (*this, targetCaption, TRANS ("Target") + "\n" + TRANS ("Time"));
    targetCaption.setJustificationType (juce::Justification::centred);

    livePreview.setButtonText (TRANS ("Live Preview"));
    livePreview.setClickingTogglesState (true);
    livePreview.setToggleState (true, juce::dontSendNotification);
    livePreview.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    livePreview.setTooltip (TRANS ("Primitive preview. Quality is not as good as applying offline."));
    // The toggle state has already flipped when onClick runs, so an unticked box suspends the
    // processor.
    livePreview.onClick = [this] { vocoder.setSuspended (! livePreview.getToggleState()); };
    addAndMakeVisible (livePreview);

    // Virtual calls made during the base constructor cannot reach this class's resized(), so the
    // layout is run here, once the children exist.
    resized();
    setWantsKeyboardFocus (true);
}

VPhaseVocoderView::~VPhaseVocoderView()
{
    // The callback captures this; left in place, it could be called on a destroyed view.
    vocoder.onInputChanged = nullptr;
    livePreview.setLookAndFeel (nullptr);
}

double VPhaseVocoderView::getInputDuration() const
{
    // The processor lets go of a closing document: read through it, never a remembered file.
    const double duration = vocoder.getInputDurationSeconds();
    return std::isfinite (duration) && duration > 0.0 ? duration : 0.0;
}

void VPhaseVocoderView::showTarget (double duration, double ratio)
{
    const auto* parameter = vocoder.getParameterAt (timeParameter);
    // The negated comparison refuses a NaN ratio too.
    if (duration <= 0.0 || parameter == nullptr || ! (ratio > 0.0))
    {
        // Nothing to stretch: the field rests at 0 and takes no input.
        target.setRange (0.0, 1.0, targetStep);
        target.setValue (0.0, juce::dontSendNotification);
        target.setEnabled (false);
        return;
    }

    // Limits of 0.5 and 2 with a 10 s input give 5 to 20 s. This matches duration / ratio over the
    // knob's whole travel only when the limits are reciprocals of each other.
    const double minimum = parameter->getMinimum() * duration, maximum = parameter->getMaximum() * duration;
    if (target.getMinimum() != minimum || target.getMaximum() != maximum)
        target.setRange (minimum, maximum, targetStep);
    target.setValue (duration / ratio, juce::dontSendNotification);
    target.setEnabled (true);
}

void VPhaseVocoderView::paint (juce::Graphics& g)
{
    const auto time = getTimeKnob().getBounds();
    const int x = (time.getRight() + getFrequencyKnob().getX()) / 2;
    const int bottom = targetCaption.getBottom();
    if (bottom > time.getY())
    {
        g.setColour (juce::Colour (separatorColour));
        g.fillRect (x, time.getY(), 1, bottom - time.getY());
    }
}

void VPhaseVocoderView::resized()
{
    // The rest of the layout is measured from this knob, so it is placed first; likewise
    // targetCaption comes before target, and target before livePreview.
    getTimeKnob().setBounds (100, 40, knobWidth, knobHeight);
    const auto t = getTimeKnob().getBounds();
    ratioCaption.setBounds (t.getX() - 120, t.getY() + t.getWidth() / 2 - 10, 80, 20);
    getCaption (timeControl).setBounds (t.getX() + t.getWidth() / 2 - 50, t.getY() - 30, 100, 20);
    getFrequencyKnob().setBounds (t.getRight() + 80, t.getY(), knobWidth, knobHeight);
    const auto f = getFrequencyKnob().getBounds();
    getCaption (frequencyControl).setBounds (f.getX() + f.getWidth() / 2 - 50, f.getY() - 30, 100, 20);
    targetCaption.setBounds (t.getX() - 93, t.getBottom() + 10, 80, 40);
    target.setBounds (t.getX() + t.getWidth() / 2 - 27, targetCaption.getY() + 10, 54, 20);
    livePreview.setBounds ((t.getRight() + f.getX()) / 2 - 50, target.getBottom() + 20, 120, 20);
}

void VPhaseVocoderView::valueShown (int control)
{
    if (control == timeControl)
        showTarget (getInputDuration(), getTimeKnob().getValue());
}

void VPhaseVocoderView::targetChanged()
{
    const double duration = getInputDuration(), seconds = target.getValue();
    // No document, an empty one or no time: no ratio can be derived, none is written.
    if (duration <= 0.0 || ! (seconds > 0.0) || ! std::isfinite (seconds))
        return;
    auto& knob = getTimeKnob();
    // For a 10 s input, typing 20 s gives a ratio of 0.5; the result is held within the knob's
    // limits.
    const double ratio = juce::jlimit (knob.getMinimum(), knob.getMaximum(), duration / seconds);
    knob.setValue (ratio, juce::dontSendNotification);
    vocoder.setParameterValue (timeParameter, (float) ratio, false);
}
