/*
 * Builds and runs a row of gain sliders with a link toggle on top of VParameterEditor. A table
 * made from the processor's input channel count goes to the base class, which supplies the
 * controls that the constructor then styles. User edits arrive in userChanged, which lets the base
 * class handle them first and then, while the toggle is on, copies one fader's value to the
 * others. Layout depends on the fader count, and one or two channels are placed as special cases.
 */
#include "VAmplificationView.h"

#include "processors/effects/VAmplification.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/controls/VSlider.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"

#include <cmath>

namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr juce::uint32 captionColour = VPalette::caption;
constexpr double faderInterval = 0.01;
constexpr int textBoxWidth = 50, textBoxHeight = 18;
constexpr int captionWidth = 40, captionHeight = 20;
constexpr int linkWidth = 80, linkHeight = 20, linkGap = 10;
constexpr int channelWidth = 80, extraWidth = 70;

// Capped at the toggle's parameter index, so no channel's fader can claim that parameter.
int faderCount (VAmplification& processor)
{
    return juce::jlimit (0, VAmplification::linkParameterIndex, processor.getTotalNumInputChannels());
}

// The position in the table is the control index. Faders use the same number for control and
// parameter, while the toggle's two numbers can differ: with 2 channels it is control 2 but still
// writes linkParameterIndex.
std::vector<VParameterEditor::Control> faderTable (VAmplification& processor)
{
    std::vector<VParameterEditor::Control> table;
    for (int c = 0; c < faderCount (processor); ++c)
        table.push_back ({ c, VParameterEditor::Kind::fader, nullptr, {}, {}, faderInterval, " dB" });
    table.push_back ({ VAmplification::linkParameterIndex, VParameterEditor::Kind::toggle });
    return table;
}
} // namespace

VAmplificationView::VAmplificationView (VAmplification& processor)
    : VParameterEditor (processor, faderTable (processor),
                        juce::jmax (minimumWidth, channelWidth * faderCount (processor) + extraWidth), editorHeight)
{
    for (int c = 0; c < getNumFaders(); ++c)
    {
        auto& fader = dynamic_cast<VSlider&> (getFader (c));
        fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
        fader.setTextBoxIsEditable (true);
        // 0 dB at the middle of the travel.
        const double minimum = fader.getMinimum(), maximum = fader.getMaximum();
        // A slider maps a value to its travel as proportion^skew, so the skew solves p^skew = 0.5
        // for the proportion p of 0 dB. With a range of -30 to 10, p is 0.75 and the skew about
        // 2.41. This needs minimum < 0 < maximum.
        fader.setSkewFactor (std::log (0.5) / std::log ((0.0 - minimum) / (maximum - minimum)), false);
        fader.hideScaleTicks();

        auto& caption = getCaption (c);
        caption.setColour (juce::Label::textColourId, juce::Colour (captionColour));
        caption.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (caption);
    }

    auto& link = getLinkButton();
    link.setButtonText (TRANS ("Link"));
    link.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    // Virtual calls made during base construction do not reach this class's override, so the
    // layout is run here.
    resized();
}

VAmplificationView::~VAmplificationView()
{
    getLinkButton().setLookAndFeel (nullptr);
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
        // From three channels on, the row starts at 50: 50, 130, 210. Two faders in a width of 300
        // go to 110 and 190.
        int x = faderSpacing * i + 50;
        if (n == 1)
            x = w / 2 + faderSpacing * i;
        else if (n == 2)
            x = w / 2 + faderSpacing * i - 40;
        getFader (i).setBounds (x, faderTop, faderWidth, faderHeight);

        auto& caption = getCaption (i);
        caption.setBounds (x + faderWidth / 2 - captionWidth / 2, faderTop - 10, captionWidth, captionHeight);
        if (n == 1)
            caption.setText (TRANS ("Mono"), juce::dontSendNotification);
        else if (n == 2)
            caption.setText (TRANS (i == 0 ? "L" : "R"), juce::dontSendNotification);
        else
            caption.setText (juce::String (i + 1), juce::dontSendNotification);
    }

    // Without channels there is no fader 0 to align the toggle with.
    if (n > 0)
    {
        const auto first = getFader (0).getBounds();
        getLinkButton().setBounds (first.getX(), first.getBottom() + linkGap, linkWidth, linkHeight);
    }
}

void VAmplificationView::userChanged (int control, float plainValue)
{
    VParameterEditor::userChanged (control, plainValue);
    const bool linked = getLinkButton().getToggleState();
    if (control < getNumFaders())
    {
        if (linked)
            copyToOtherFaders (control, getFader (control).getValue());
    }
    else if (linked && getNumFaders() >= 2)
    {
        // Switched on: every channel takes the first fader's gain.
        copyToOtherFaders (0, getFader (0).getValue());
    }
}

void VAmplificationView::copyToOtherFaders (int source, double plainValue)
{
    for (int i = 0; i < getNumFaders(); ++i)
    {
        if (i == source)
            continue;
        processor.setParameterValue (i, (float) plainValue, false);
        // Sent silently, so the copy does not come back as another edit; that is why the parameter
        // is written separately above.
        getFader (i).setValue (plainValue, juce::dontSendNotification);
    }
}
