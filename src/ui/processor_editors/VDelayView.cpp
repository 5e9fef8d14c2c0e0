/*
 * Shows delay and feedback knobs for two channels side by side, with the filters and mix in a row
 * below. The base class builds the knobs from knobTable, with the second column first bound to
 * channel 2. When the combo box changes, showChosenChannel rebinds those two knobs to another
 * channel's parameters and loads their values. Edits pass through userChanged, which drops
 * second-column changes if there is no second channel.
 */
#include "VDelayView.h"

#include "processors/effects/VDelay.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
constexpr int bottomRowOffset = 120;   // the bottom row's top, from the editor's bottom edge
constexpr int titleTop = 9, titleWidth = 80, titleHeight = 20;

int channelCount (const VDelay& processor)
{
    // The limit bounds the number of combo box entries, whatever count the processor reports.
    return juce::jlimit (0, VInternalAudioProcessor::maximumChannelCount, processor.getTotalNumInputChannels());
}

/** In VDelayView::Knob order; the second column starts on channel 2 and places its own captions. */
std::vector<VParameterEditor::Control> knobTable()
{
    using E = VParameterEditor;
    // A channel's delay and feedback parameters are adjacent: 0 and 1 for channel 1, 2 and 3 for
    // channel 2. showChosenChannel relies on the same spacing.
    return { E::knob (0, "Delay Time", {}, " s"), E::knob (1, "Feedback", {}),
             E::knob (2, nullptr, {}, " s"),      E::knob (3, nullptr, {}),
             E::knob (VDelay::mixParameter, "Mix", {}),
             E::knob (VDelay::lowPassParameter, "High Cut", {}, " Hz", 1.0),
             E::knob (VDelay::highPassParameter, "Low Cut", {}, " Hz", 1.0) };
}

std::unique_ptr<VLabel> makeTitle (juce::Component& editor, const juce::String& text)
{
    auto title = std::make_unique<VLabel>();
    VEditorCaption::show (editor, *title, text);
    title->setJustificationType (juce::Justification::centred);
    return title;
}
} // namespace

VDelayView::VDelayView (VDelay& processor)
    : VParameterEditor (processor, knobTable(), editorWidth, editorHeight), numChannels (channelCount (processor))
{
    firstTitle = makeTitle (*this, TRANS ("Channel") + " 1");
    secondTitle = makeTitle (*this, TRANS ("Channel") + " 2");

    // An entry's id is the channel number less one, so four channels give ids 1 to 3 for channels
    // 2 to 4. Id 0 is avoided because JUCE uses it for "nothing selected".
    for (int i = 1; i < numChannels; ++i)
        channelBox.addItem (TRANS ("Channel") + " " + juce::String (i + 1), i);
    // No notification is needed, as knobTable has already bound the second column to channel 2.
    channelBox.setSelectedId (1, juce::dontSendNotification);
    channelBox.onChange = [this] { showChosenChannel(); };
    addChildComponent (channelBox);

    if (numChannels == 1)
    {
        secondTitle->setEnabled (false);
        getKnob (delay2).setEnabled (false);
        getKnob (feedback2).setEnabled (false);
    }
    else if (numChannels >= 3)
    {
        secondTitle->setEnabled (false);
        secondTitle->setVisible (false);
        channelBox.setVisible (true);
    }
    channelBox.setEnabled (numChannels >= 3);
    resized();
}

void VDelayView::paint (juce::Graphics& g)
{
    // The separator between the two columns, in the context's own colour (black).
    const auto& highCutKnob = getKnob (highCut);
    // The line runs through the middle of the high cut knob, because resized places the two titles
    // 5 pixels to either side of that knob.
    const int x = highCutKnob.getX() + highCutKnob.getWidth() / 2;
    const int top = firstTitle->getY(), bottom = getKnob (feedback1).getBottom();
    if (bottom > top)
        g.fillRect (x, top, 1, bottom - top);
}

void VDelayView::resized()
{
    // At the editor's height of 330 the bottom row starts at y = 210.
    const int b = getHeight() - bottomRowOffset;
    auto place = [this] (Knob k, juce::Rectangle<int> caption, int knobX, int knobY)
    {
        getCaption (k).setBounds (caption);
        getKnob (k).setBounds (knobX, knobY, knobWidth, knobHeight);
    };

    // The bottom row is placed first, from left to right, since each caption starts from the knob
    // before it and both columns above are aligned on the high cut knob.
    place (lowCut, { 20, b, 50, 20 }, 80, b);
    const int highCutCaptionX = getKnob (lowCut).getRight() + 5;
    place (highCut, { highCutCaptionX, b, 80, 20 }, highCutCaptionX + 90, b);
    const int mixCaptionX = getKnob (highCut).getRight() + 5;
    place (mix, { mixCaptionX, b, 80, 20 }, mixCaptionX + 90, b);

    firstTitle->setBounds (getKnob (highCut).getX() - 85, titleTop, titleWidth, titleHeight);
    const int firstX = firstTitle->getX() + 16, delayY = firstTitle->getBottom() + 15;
    const int feedbackY = delayY + knobHeight + 10;
    place (delay1, { firstX - 110, delayY + 14, 80, 20 }, firstX, delayY);
    place (feedback1, { firstX - 110, feedbackY + 14, 80, 20 }, firstX, feedbackY);

    secondTitle->setBounds (getKnob (highCut).getRight() + 5, firstTitle->getY(), firstTitle->getWidth(), firstTitle->getHeight());
    getKnob (delay2).setBounds (secondTitle->getX() + 16, delayY, knobWidth, knobHeight);
    getKnob (feedback2).setBounds (secondTitle->getX() + 16, feedbackY, knobWidth, knobHeight);

    // The combo box takes the second title's place, a little wider.
    channelBox.setBounds (secondTitle->getBounds().expanded (5, 0));
}

void VDelayView::userChanged (int control, float plainValue)
{
    // A mono processor has no second channel to write.
    if ((control == delay2 || control == feedback2) && numChannels < 2)
        return;
    VParameterEditor::userChanged (control, plainValue);
}

void VDelayView::showChosenChannel()
{
    const int k = channelBox.getSelectedId();
    if (k <= 0)
        return;
    // Entry k = 1 selects parameters 2 and 3, and k = 3 selects 6 and 7, which belong to channel
    // 4.
    for (const auto& [knob, index] : { std::pair { delay2, 2 * k }, std::pair { feedback2, 2 * k + 1 } })
    {
        auto& slider = getKnob (knob);
        // The knob is rebound before its value is set, so the value comes from the new channel.
        // Setting it silently keeps the switch of channel from counting as an edit.
        slider.rebind (index);
        if (const auto* parameter = slider.getParameter())
            slider.setValue (parameter->getPlainValue(), juce::dontSendNotification);
    }
}
