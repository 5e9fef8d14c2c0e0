/*
 * Lays out the reverb's knobs in four rows with the "Advanced" button between the second and
 * third. One table supplies captions, steps, suffixes and the advanced flag by parameter index,
 * while separate row lists decide where each knob stands. Every knob exists and is positioned from
 * the start; expanding only makes the flagged ones visible and enlarges the editor to uncover
 * them. No separate flag records the expanded state: it is read back from the visibility of one
 * advanced caption.
 */
#include "VReverbView.h"

#include "processors/reverb/VReverb.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
constexpr int captionWidth = 80, narrowCaptionWidth = 40, captionHeight = 20;
// The lowering puts the fourth knob of a row beside the three-knob row below it, where that column
// is free.
constexpr int narrowExtraGap = 10, narrowLowering = 50, rowGap = 20, rowATop = 15;
constexpr int buttonWidth = 72, buttonHeight = 22, buttonGap = 15;
constexpr juce::uint32 buttonColour = VPalette::accent;

struct KnobSpec
{
    const char* caption;
    const char* number;   // appended to the translated caption
    double step;
    const char* suffix;
    bool advanced;
};

// The position in this table is the parameter index handed to knob(), so entries cannot be
// reordered for looks; the row lists below do that.
constexpr KnobSpec knobSpecs[VReverbView::numKnobs] = {
    { "Damping", "", 0.01, "", false },          // DAMPINGFREQ
    { "Density", "", 0.01, "", true },           // DENSITY
    { "High Cut", "", 1.0, " Hz", true },        // BANDWIDTHFREQ
    { "Decay", "", 0.01, "", false },            // DECAY
    { "Predelay", "", 0.1, " ms", false },       // PREDELAY
    { "Size", "", 0.01, "", false },             // SIZE
    { "Gain", "", 0.01, " dB", false },          // GAIN
    { "Mix", "", 0.01, "", false },              // MIX
    { "Early Ref.", "", 0.01, "", false },       // EARLYMIX
    { "Mod Depth", "", 0.01, "", true },         // MODDEPTH
    { "Mod Rate", "", 0.1, " Hz", true },        // MODRATE
    { "Diffuser", " 1", 0.01, "", true },        // DIFFUSER1
    { "Diffuser", " 2", 0.01, "", true },        // DIFFUSER2
    { "Low Cut", "", 1.0, " Hz", true },         // BANDWIDTHFREQHIGHPASS
};

// The rows, left to right; the last knob of rows A and C has a narrow caption set lower.
constexpr int rowA[] = { VReverb::preDelay, VReverb::earlyMix, VReverb::dampingFrequency, VReverb::gain };
// Rows A and B stand above the button, C and D below it. Moving a knob across the button takes a
// change here and in its advanced flag, as the flag alone decides whether it gets hidden.
constexpr int rowB[] = { VReverb::decay, VReverb::size, VReverb::mix };
constexpr int rowC[] = { VReverb::bandwidthHighPass, VReverb::bandwidthFrequency, VReverb::modulationDepth, VReverb::density };
constexpr int rowD[] = { VReverb::modulationRate, VReverb::diffuser1, VReverb::diffuser2 };

bool hasNarrowCaption (int index)
{
    return index == VReverb::gain || index == VReverb::density;
}

std::vector<VParameterEditor::Control> knobTable()
{
    std::vector<VParameterEditor::Control> table;
    for (int i = 0; i < VReverbView::numKnobs; ++i)
        table.push_back (VParameterEditor::knob (i, knobSpecs[i].caption, {}, knobSpecs[i].suffix, knobSpecs[i].step));
    return table;
}
} // namespace

VReverbView::VReverbView (VReverb& processor)
    : VParameterEditor (processor, knobTable(), editorWidth, collapsedHeight)
{
    // The number stays outside the translation, so both diffuser knobs share one translated word.
    for (int i = 0; i < numKnobs; ++i)
        if (*knobSpecs[i].number != 0)
            getCaption (i).setText (TRANS (knobSpecs[i].caption) + knobSpecs[i].number, juce::dontSendNotification);

    advancedButton.setButtonText (TRANS ("Advanced"));
    advancedButton.setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
    advancedButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (buttonColour));
    advancedButton.onClick = [this] { toggleAdvanced(); };
    addAndMakeVisible (advancedButton);

    showAdvanced (false);
    // A virtual call made while the base class is being constructed cannot reach this override, so
    // the layout is run here.
    resized();
}

bool VReverbView::isAdvanced (int index)
{
    return juce::isPositiveAndBelow (index, numKnobs) && knobSpecs[index].advanced;
}

bool VReverbView::isExpanded() const
{
    // Relies on this knob being flagged as advanced; without the flag its caption would never be
    // hidden and the editor would always count as expanded.
    return getCaption (VReverb::bandwidthFrequency).isVisible();
}

void VReverbView::showAdvanced (bool shouldShow)
{
    for (int i = 0; i < numKnobs; ++i)
    {
        if (! isAdvanced (i))
            continue;
        getCaption (i).setVisible (shouldShow);
        getKnob (i).setVisible (shouldShow);
        getKnob (i).setEnabled (shouldShow);
    }
}

void VReverbView::resized()
{
    // One row: each caption 10 pixels right of the previous knob, its knob 10 pixels right of it;
    // a narrow caption keeps 20 pixels from the previous knob and sits lower. Returns the row's
    // knob bottom.
    auto layRow = [this] (const auto& row, int y)
    {
        // Every row starts at the left edge, and x then walks from knob to knob.
        int x = 0;
        for (const int i : row)
        {
            const bool narrow = hasNarrowCaption (i);
            if (narrow)
                x += narrowExtraGap;
            const int top = narrow ? y + narrowLowering : y;
            getCaption (i).setBounds (x, top, narrow ? narrowCaptionWidth : captionWidth, captionHeight);
            getKnob (i).setBounds (getCaption (i).getRight() + knobGap, top, knobWidth, knobHeight);
            x = getKnob (i).getRight() + knobGap;
        }
        // The lowered knob is left out of this bottom on purpose: counting it would push the next
        // row 50 pixels further down.
        return y + knobHeight;
    };

    const int rowBTop = layRow (rowA, rowATop) + rowGap;
    const int buttonTop = layRow (rowB, rowBTop) + buttonGap;
    // Needs row A to be laid already. The first caption ends at x 80, which puts the button at x
    // 18.
    advancedButton.setBounds (getCaption (VReverb::preDelay).getRight() - 62, buttonTop, buttonWidth, buttonHeight);
    // Nothing here reads the editor's height, so rows C and D get the same places when collapsed
    // and are ready when the editor grows.
    const int rowDTop = layRow (rowC, advancedButton.getBottom() + buttonGap) + rowGap;
    layRow (rowD, rowDTop);
}

void VReverbView::toggleAdvanced()
{
    // The frame view and the processor window follow the editor's height.
    const bool expand = ! isExpanded();
    // The state has to be read before this call, which changes the visibility that isExpanded()
    // looks at.
    showAdvanced (expand);
    // The height changes relative to the current one: 230 becomes 440, and a second press brings
    // back 230.
    setBounds (getX(), getY(), editorWidth, getHeight() + (expand ? advancedExtraHeight : -advancedExtraHeight));
    repaint();
}
