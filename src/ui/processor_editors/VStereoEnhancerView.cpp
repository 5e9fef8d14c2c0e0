/*
 * Shows one knob per enhancer parameter plus a toggle that decides whether the balance knob or the
 * two side level knobs are in use. A click writes the switch to the processor, and a change
 * broadcast by the processor brings the controls up to date again. While the switch is off, the
 * side knobs are a read-out computed from the balance knob; while it is on, they show their own
 * parameters.
 */
#include "VStereoEnhancerView.h"

#include "processors/effects/VStereoEnhancer.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
using P = VStereoEnhancer;

/** By parameter index: Width, Pan, Pan_L, Pan_R, Gain, Mix, Delay. */
std::vector<VParameterEditor::Control> knobTable()
{
    using E = VParameterEditor;
    return { E::knob (P::widthParameter, "Width", {}, " %", 1.0),   E::knob (P::panParameter, "Pan", {}, " %", 1.0),
             E::knob (P::panLeftParameter, "L", {}, " %", 1.0),     E::knob (P::panRightParameter, "R", {}, " %", 1.0),
             E::knob (P::gainParameter, "Gain", {}, " dB"),          E::knob (P::mixParameter, "Mix", {}, " %", 1.0),
             E::knob (P::delayParameter, "Delay", {}, " %", 1.0) };
}
} // namespace

VStereoEnhancerView::VStereoEnhancerView (VStereoEnhancer& processor)
    : VParameterEditor (processor, knobTable(), editorWidth, editorHeight), enhancer (processor)
{
    VEditorCaption::show (*this, delayLeft, TRANS ("L"));
    VEditorCaption::show (*this, delayRight, TRANS ("R"));
    delayRight.setJustificationType (juce::Justification::centredLeft);

    independentPan.setButtonText (TRANS ("Independent Pan"));
    independentPan.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    independentPan.onClick = [this]
    {
        enhancer.setIndependentPan (independentPan.getToggleState());
        showIndependentPan();
    };
    addAndMakeVisible (independentPan);
    // Together these two calls cover both states: the first loads the stored side levels when the
    // switch is on, the second derives them from the balance when it is off.
    showIndependentPan();
    mirrorPanOnLevels();
    enhancer.independentPanChanges.addChangeListener (this);
    // Virtual calls made while the base constructor runs do not reach this override, so the layout
    // is run here, once the members exist.
    resized();
}

VStereoEnhancerView::~VStereoEnhancerView()
{
    // The broadcaster belongs to the processor and keeps a plain pointer to this listener, so the
    // registration must end before the view does.
    enhancer.independentPanChanges.removeChangeListener (this);
    independentPan.setLookAndFeel (nullptr);
}

VLabel& VStereoEnhancerView::getCaption (int index)
{
    // The index is a reading position, not a parameter index, so the two must not be mixed up.
    // Anything outside 0 to 7 yields the gain caption.
    switch (index)
    {
        case 0:  return VParameterEditor::getCaption (P::widthParameter);
        case 1:  return VParameterEditor::getCaption (P::delayParameter);
        case 2:  return delayLeft;
        case 3:  return delayRight;
        case 4:  return VParameterEditor::getCaption (P::mixParameter);
        case 5:  return VParameterEditor::getCaption (P::panLeftParameter);
        case 6:  return VParameterEditor::getCaption (P::panParameter);
        case 7:  return VParameterEditor::getCaption (P::panRightParameter);
        default: return VParameterEditor::getCaption (P::gainParameter);
    }
}

void VStereoEnhancerView::resized()
{
    auto place = [this] (int parameter, juce::Rectangle<int> caption, int x, int y)
    {
        VParameterEditor::getCaption (parameter).setBounds (caption);
        getKnob (parameter).setBounds (x, y, knobWidth, knobHeight);
    };

    // The order of placement matters: later knobs take their position from the bounds of width,
    // delay, mix and pan.
    place (P::widthParameter, { 30, 20, 80, 20 }, 120, 20);
    const auto width = getKnob (P::widthParameter).getBounds();

    place (P::delayParameter, { width.getRight() + 10, 20, 60, 20 }, width.getRight() + 80, 20);
    const auto delay = getKnob (P::delayParameter).getBounds();
    delayLeft.setBounds (delay.getX() - 10, delay.getBottom() - 35, 10, 20);
    delayRight.setBounds (delay.getRight(), delay.getBottom() - 35, 10, 20);

    const int mixCaptionX = delay.getRight() + 50;
    place (P::mixParameter, { mixCaptionX, 20, 80, 20 }, mixCaptionX + 90, 20);

    const int levelY = width.getBottom() + 20;
    // The pan, left and right groups repeat every 118 pixels with the knob 90 right of its
    // caption, hence -118 + 90 = -28 and 118 + 90 = 208 below.
    const int leftX = (delay.getX() + width.getRight()) / 2 - 24, leftCaptionX = leftX - 90;
    place (P::panLeftParameter, { leftCaptionX, levelY, 80, 20 }, leftX, levelY);
    place (P::panParameter, { leftCaptionX - 118, levelY, 80, 20 }, leftCaptionX - 28, levelY);
    place (P::panRightParameter, { leftCaptionX + 118, levelY, 80, 20 }, leftCaptionX + 208, levelY);
    place (P::gainParameter, { mixCaptionX, levelY, 80, 20 }, getKnob (P::mixParameter).getX(), levelY);

    independentPan.setBounds (leftX - 23, getKnob (P::panParameter).getBottom() + 15, 150, 20);
}

void VStereoEnhancerView::valueShown (int control)
{
    // Moving the balance moves its mirror. A side level shown while the switch is off would
    // replace the mirrored value, so the mirror is put back.
    if (control == P::panParameter
        || ((control == P::panLeftParameter || control == P::panRightParameter) && ! enhancer.isIndependentPan()))
        mirrorPanOnLevels();
}

void VStereoEnhancerView::mirrorPanOnLevels()
{
    if (enhancer.isIndependentPan())
        return;
    const double p = getKnob (P::panParameter).getValue();
    // A balance of -30 shows 130 on the left and 70 on the right. Setting these silently keeps the
    // display values from being passed on as edits of the side parameters.
    getKnob (P::panLeftParameter).setValue (100.0 - p, juce::dontSendNotification);
    getKnob (P::panRightParameter).setValue (p + 100.0, juce::dontSendNotification);
}

void VStereoEnhancerView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Either state may be in force now, so both calls are made; the mirror returns early when the
    // switch is on.
    showIndependentPan();
    mirrorPanOnLevels();
}

void VStereoEnhancerView::showIndependentPan()
{
    const bool on = enhancer.isIndependentPan();
    // Set without notification, or the click handler would write the state just read back to the
    // processor.
    independentPan.setToggleState (on, juce::dontSendNotification);
    // Either the balance knob or the side pair is enabled, never both, and the captions below
    // follow.
    getKnob (P::panParameter).setEnabled (! on);
    getKnob (P::panLeftParameter).setEnabled (on);
    getKnob (P::panRightParameter).setEnabled (on);
    VParameterEditor::getCaption (P::panParameter).setEnabled (! on);
    VParameterEditor::getCaption (P::panLeftParameter).setEnabled (on);
    VParameterEditor::getCaption (P::panRightParameter).setEnabled (on);

    // Switched on, the level knobs show the levels they set (the balance mirror was display only).
    if (on)
        for (const int index : { (int) P::panLeftParameter, (int) P::panRightParameter })
            if (const auto* parameter = enhancer.getParameterAt (index))
                getKnob (index).setValue (parameter->getPlainValue(), juce::dontSendNotification);
}
