/*
 * Turns a table of entries into JUCE controls and passes their listener callbacks on to the
 * processor as plain parameter values. Table, captions and controls share one index, by which
 * layout and change handling find an entry's data. Slider, button and combo box callbacks meet in
 * controlChanged(), which writes through userChanged() unless the binding is refreshing, then
 * calls valueShown(). In the constructor, starting values are set silently and the size comes last
 * because it triggers the layout.
 */
#include "VParameterEditor.h"

#include "ui/controls/VParamComboBox.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
// Cross-casts from a control's JUCE side to its parameter binding. The result is not checked, so
// whatever sits in controls must also derive from QMHostParamControl.
QMHostParamControl& bindingOf (juce::Component& control)
{
    return *dynamic_cast<QMHostParamControl*> (&control);
}
} // namespace

VParameterEditor::VParameterEditor (VInternalAudioProcessor& p, std::vector<Control> entries, int width, int height)
    : juce::AudioProcessorEditor (p), processor (p), table (std::move (entries))
{
    for (const auto& entry : table)
    {
        // Added even when the entry has no text, so that captions[i] and controls[i] keep
        // belonging to table[i].
        auto* caption = captions.add (new VLabel());
        if (entry.caption != nullptr)
            VEditorCaption::show (*this, *caption, TRANS (entry.caption));

        const auto* parameter = p.getParameterAt (entry.parameter);
        juce::Component* control = nullptr;
        if (entry.kind == Kind::toggle)
        {
            auto* toggle = new VParamToggleButton (p, entry.parameter);
            if (parameter != nullptr)
                toggle->setToggleState (parameter->getPlainValue() >= 1.0f, juce::dontSendNotification);
            toggle->addListener (this);
            control = toggle;
        }
        else if (entry.kind == Kind::choice)
        {
            auto* box = new VParamComboBox (p, entry.parameter);
            for (int item = 0; item < entry.items.size(); ++item)
                box->addItem (entry.items[item], item + 1);
            const int held = parameter != nullptr ? (int) parameter->getPlainValue() : 1;
            // With three items, a held value of 5 matches no ID, so 1 is selected, silently and
            // without a write to the processor.
            box->setSelectedId (box->indexOfItemId (held) >= 0 ? held : 1, juce::dontSendNotification);
            box->addListener (this);
            control = box;
        }
        else
        {
            juce::Slider* slider = nullptr;
            // The number field gets this editor as its listener through the constructor, so
            // addListener() is left to the other slider kinds.
            if (entry.kind == Kind::number)
                slider = new VParamNumberSlider (this, p, entry.parameter);
            else
            {
                slider = new VParamSlider (p, entry.parameter);
                slider->setSliderStyle (entry.kind == Kind::knob     ? juce::Slider::RotaryVerticalDrag
                                        : entry.kind == Kind::slider ? juce::Slider::LinearHorizontal
                                                                     : juce::Slider::LinearVertical);
                slider->addListener (this);
            }
            if (parameter != nullptr)
            {
                // The range goes first, because setValue() clamps to the range in force at that
                // moment.
                slider->setRange (parameter->getMinimum(), parameter->getMaximum(), entry.step);
                slider->setValue (parameter->getPlainValue(), juce::dontSendNotification);
            }
            slider->setTextValueSuffix (entry.suffix);
            control = slider;
        }
        addAndMakeVisible (controls.add (control));
    }
    // Calls resized(), which indexes the captions and controls of the whole table. From this
    // constructor the call cannot reach an override, so a subclass with its own layout must run it
    // itself.
    setSize (width, height);
}

VParameterEditor::~VParameterEditor()
{
    for (auto* control : controls)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
            slider->removeListener (this);
        else if (auto* button = dynamic_cast<juce::Button*> (control))
            button->removeListener (this);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            box->removeListener (this);
    }
}

juce::Slider& VParameterEditor::getSlider (int i) const
{
    return *dynamic_cast<juce::Slider*> (controls[i]);
}

juce::Slider* VParameterEditor::getSliderFor (int parameter) const
{
    // Compares the table's parameter, not the current binding. The first match decides, and the
    // result is null if that entry is a toggle or choice.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].parameter == parameter)
            return dynamic_cast<juce::Slider*> (controls[(int) i]);
    return nullptr;
}

juce::Button& VParameterEditor::getButton (int i) const
{
    return *dynamic_cast<juce::Button*> (controls[i]);
}

juce::ComboBox& VParameterEditor::getComboBox (int i) const
{
    return *dynamic_cast<juce::ComboBox*> (controls[i]);
}

void VParameterEditor::resized()
{
    for (int i = 0; i < getNumControls(); ++i)
    {
        const auto& entry = table[(size_t) i];
        captions[i]->setBounds (entry.captionBounds);
        // With caption bounds (10, 20, 50, 16) and empty bounds, the knob goes to x = 10 + 50 + 10
        // = 70, y = 20.
        controls[i]->setBounds (entry.bounds.isEmpty() ? juce::Rectangle<int> (entry.captionBounds.getRight() + knobGap,
                                                                                 entry.captionBounds.getY(), knobWidth, knobHeight)
                                                       : entry.bounds);
    }
}

void VParameterEditor::userChanged (int i, float plainValue)
{
    // The parameter the control is bound to now: an editor may point a control at another one.
    processor.setParameterValue (bindingOf (*controls[i]).getParameterIndex(), plainValue, table[(size_t) i].notify);
}

void VParameterEditor::controlChanged (juce::Component& control, float plainValue)
{
    const int i = controls.indexOf (&control);
    if (i < 0)
        return;
    // During a refresh the value came from the parameter, so writing it would only echo it.
    // valueShown() runs in both cases, so that dependent controls follow.
    if (! bindingOf (control).isUpdatingFromParameter())
        userChanged (i, plainValue);
    valueShown (i);
}

void VParameterEditor::sliderValueChanged (juce::Slider* slider)
{
    controlChanged (*slider, (float) slider->getValue());
}

void VParameterEditor::sliderDragEnded (juce::Slider* slider)
{
    if (const int i = controls.indexOf (slider); i >= 0)
        dragEnded (i);
}

void VParameterEditor::buttonClicked (juce::Button* button)
{
    controlChanged (*button, button->getToggleState() ? 1.0f : 0.0f);
}

void VParameterEditor::comboBoxChanged (juce::ComboBox* box)
{
    // The item ID is itself the plain value, mirroring how the constructor picks the selection.
    controlChanged (*box, (float) box->getSelectedId());
}
