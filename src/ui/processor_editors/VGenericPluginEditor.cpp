/*
 * Builds a scrolling table with one row for each parameter the processor reports. Edits go from a
 * row's slider or value box to the parameter with host notification, and the row then reads the
 * parameter back, so the display follows what the plug-in made of the value. In the other
 * direction a timer polls the parameters and updates the rows whose value moved. Both paths end in
 * Row::refresh, which passes the plug-in's text through formatValueText and adds the unit where
 * the text lacks it.
 */
#include "ui/processor_editors/VGenericPluginEditor.h"

#include "plugins/VParameterText.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"

namespace
{
constexpr int refreshHz = 15;
constexpr int sliderSteps = 1000;
/** Room between a value box's outline and its text. */
constexpr int textPadding = 4;

/** A value box: its text, shrunk to fit when it must, keeps clear of the outline, so that the
    last letter of a unit is never drawn under it. */
struct ValueBox : juce::Label
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (backgroundColourId));
        if (! isBeingEdited())
        {
            const auto area = getLocalBounds().reduced (textPadding, 0);
            g.setColour (findColour (textColourId));
            g.setFont (shrunkToFit (getFont(), getText(), area.getWidth(), 1.0f));
            g.drawText (getText(), area, getJustificationType(), false);
        }
        g.setColour (findColour (outlineColourId));
        g.drawRect (getLocalBounds(), 1);
    }
};
} // namespace

/** One parameter: its name, a slider over 0..1 and its value text. The slider and the typed
    value write the parameter; the timer brings the plug-in's own changes back, with the
    "updating" flag so that showing a value writes nothing. */
struct VGenericPluginEditor::Row : private juce::Slider::Listener,
                                   private juce::Label::Listener
{
    explicit Row (juce::AudioProcessorParameter& p) : parameter (p)
    {
        name.setText (parameter.getName (64), juce::dontSendNotification);
        name.setColour (juce::Label::textColourId, juce::Colour (textColour));
        name.setMinimumHorizontalScale (0.7f);

        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // The slider rests on thousandths: a parameter at 0.12345 puts the thumb at 0.123, while
        // the parameter keeps its value because refresh sends no notification.
        slider.setRange (0.0, 1.0, 1.0 / sliderSteps);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (accentColour));
        slider.setColour (juce::Slider::trackColourId, juce::Colour (accentColour).withAlpha (0.6f));
        slider.setColour (juce::Slider::backgroundColourId, juce::Colour (boxColour));
        slider.addListener (this);

        value.setEditable (true, true, false);
        value.setJustificationType (juce::Justification::centredRight);
        value.setColour (juce::Label::textColourId, juce::Colour (textColour));
        value.setColour (juce::Label::backgroundColourId, juce::Colour (boxColour));
        value.setColour (juce::Label::outlineColourId, juce::Colour (boxColour).brighter (0.2f));
        value.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        value.setColour (juce::TextEditor::highlightColourId, juce::Colour (accentColour));
        value.addListener (this);
        refresh (true);
    }

    ~Row() override
    {
        slider.removeListener (this);
        value.removeListener (this);
    }

    /** Shows the parameter's current value (always when forced, else only when it changed). */
    void refresh (bool force)
    {
        const float current = parameter.getValue();
        // An exact comparison works because shownValue is a copy of an earlier getValue result. A
        // text that changes while the value stays put waits for a forced refresh.
        if (! force && current == shownValue)
            return;
        const juce::ScopedValueSetter<bool> updatingNow (updating, true);
        shownValue = current;
        slider.setValue (current, juce::dontSendNotification);
        // The timer keeps running during an edit; setting the text here would wipe out what the
        // user is typing.
        if (! value.isBeingEdited())
        {
            auto text = formatValueText (parameter.getCurrentValueAsText());
            // A text of "3.5" with the unit "dB" becomes "3.5 dB", while "3.5 dB" already ends
            // with the unit and stays as it is.
            if (const auto unit = parameter.getLabel(); unit.isNotEmpty() && ! text.endsWith (unit))
                text << " " << unit;
            value.setText (text, juce::dontSendNotification);
        }
    }

    void sliderValueChanged (juce::Slider*) override
    {
        if (! updating)
            write ((float) slider.getValue());
    }
    void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }

    /** A typed value is taken only when the plug-in then shows it, in the unit of its display;
        anything else leaves the parameter as it was and the box shows its value again. */
    void labelTextChanged (juce::Label*) override
    {
        if (updating)
            return;
        const auto typed = value.getText().trim();
        const float before = parameter.getValue();
        if (typed.isNotEmpty())
        {
            // The trial and a possible restore share one gesture. The value has to be set before
            // the check, because the check compares the typed text with what the plug-in now
            // shows. The clamp keeps a converted number such as 1.7 inside the 0 to 1 range.
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter.getValueForText (typed)));
            if (! VParameterText::shows (parameter.getCurrentValueAsText(), typed))
                parameter.setValueNotifyingHost (before);
            parameter.endChangeGesture();
        }
        // Forced, because after a refusal the value can equal shownValue, and an unforced refresh
        // would leave the rejected text in the box.
        refresh (true);
    }

    void write (float newValue)
    {
        parameter.setValueNotifyingHost (newValue);
        refresh (true);
    }

    juce::AudioProcessorParameter& parameter;
    juce::Label name;
    ValueBox value;
    juce::Slider slider;
    float shownValue = -1.0f;
    bool updating = false;
};

VGenericPluginEditor::VGenericPluginEditor (juce::AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
{
    setOpaque (true);
    for (auto* parameter : processorToEdit.getParameters())
    {
        // Rows live on the heap so that their addresses hold while the vector grows: each row
        // listens to its own controls, and content keeps pointers to them.
        auto row = std::make_unique<Row> (*parameter);
        content.addAndMakeVisible (row->name);
        content.addAndMakeVisible (row->slider);
        content.addAndMakeVisible (row->value);
        rows.push_back (std::move (row));
    }

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // With 20 parameters the height is 16 * 28 + 20 = 468 and the rest scrolls; with none, the
    // height of one row remains for the message in paint.
    const int numShown = juce::jlimit (1, maxVisibleRows, (int) rows.size());
    setSize (editorWidth, numShown * rowHeight + 2 * margin);
    startTimerHz (refreshHz);
}

VGenericPluginEditor::~VGenericPluginEditor()
{
    stopTimer();
}

void VGenericPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    if (rows.empty())
    {
        g.setColour (juce::Colour (textColour));
        g.drawText (TRANS ("This plug-in has no parameters."), getLocalBounds(), juce::Justification::centred);
    }
}

void VGenericPluginEditor::resized()
{
    viewport.setBounds (getLocalBounds().reduced (0, margin));
    const int width = viewport.getWidth() - (viewport.canScrollVertically() ? viewport.getScrollBarThickness() : 0);
    content.setBounds (0, 0, width, (int) rows.size() * rowHeight);
    int y = 0;
    for (auto& row : rows)
    {
        auto area = juce::Rectangle<int> (0, y, width, rowHeight).reduced (margin, 3);
        row->name.setBounds (area.removeFromLeft (nameWidth));
        row->value.setBounds (area.removeFromRight (valueWidth));
        row->slider.setBounds (area.reduced (6, 0));
        y += rowHeight;
    }
}

juce::Slider& VGenericPluginEditor::getSlider (int row)
{
    return rows[(size_t) row]->slider;
}

juce::Label& VGenericPluginEditor::getValueLabel (int row)
{
    return rows[(size_t) row]->value;
}

void VGenericPluginEditor::timerCallback()
{
    for (auto& row : rows)
        row->refresh (false);
}

juce::String VGenericPluginEditor::formatValueText (const juce::String& text)
{
    // The number at the start (after spaces), its decimals counted; what follows is kept.
    const auto trimmed = text.trim();
    // For "-12.34567 dB" the sign and digits take end to 3, the point; the decimals take it to 9.
    // That is 9 - 3 - 1 = 5 decimals, more than 3, so the number becomes "-12.346" and " dB" is
    // put back behind it.
    int end = 0;
    if (end < trimmed.length() && (trimmed[end] == '-' || trimmed[end] == '+'))
        ++end;
    const int digitsStart = end;
    while (end < trimmed.length() && juce::CharacterFunctions::isDigit (trimmed[end]))
        ++end;
    if (end == digitsStart || end >= trimmed.length() || trimmed[end] != '.')
        return trimmed;
    const int point = end++;
    while (end < trimmed.length() && juce::CharacterFunctions::isDigit (trimmed[end]))
        ++end;
    // Numbers with an exponent, such as "1.23456e-5", are returned whole, as are those already
    // short enough.
    if (end - point - 1 <= maxDecimals || (end < trimmed.length() && (trimmed[end] == 'e' || trimmed[end] == 'E')))
        return trimmed;

    auto number = juce::String (trimmed.substring (0, end).getDoubleValue(), maxDecimals);
    // A small negative such as -0.0004 rounds to "-0.000"; the sign is dropped. The literal has
    // three zeros and so depends on maxDecimals being 3.
    if (number == "-0.000")
        number = "0.000";
    return number + trimmed.substring (end);
}
