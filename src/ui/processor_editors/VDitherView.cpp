/*
 * Offers two combo boxes that are filled from the processor's settings when the editor opens and
 * write the user's choice back through comboBoxChanged.
 */
#include "VDitherView.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
// The order is the processor's noise shape numbering: 0, 1 and 2 from left to right.
const char* const noiseTypes[] = { "Rectangular", "Triangular", "Gaussian" };
constexpr int bitDepths[] = { 8, 16, 24, 32 };
} // namespace

VDitherView::VDitherView (VDither& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    VEditorCaption::show (*this, noiseTypeCaption, TRANS ("Noise Type"));
    VEditorCaption::show (*this, bitDepthCaption, TRANS ("Bit Depth"));

    for (int i = 0; i < 3; ++i)
        noiseTypeBox.addItem (TRANS (noiseTypes[i]), i + 1);
    for (int i = 0; i < 4; ++i)
        bitDepthBox.addItem (juce::String (bitDepths[i]), i + 1);

    // The processor's own settings (triangular, 16 bits for a fresh one).
    const int shape = processor.getNoiseShape();
    // Combo ids are the shape plus one, as JUCE keeps 0 for no selection. A shape outside 0 to 2
    // is shown as id 2, triangular.
    noiseTypeBox.setSelectedId (shape >= 0 && shape < 3 ? shape + 1 : 2, juce::dontSendNotification);
    // A depth of 24 is found at position 2 and selects id 3. A depth not in the table selects id
    // 2, which is 16, without changing the processor.
    const auto* depth = std::find (std::begin (bitDepths), std::end (bitDepths), processor.getBitDepth());
    bitDepthBox.setSelectedId (depth != std::end (bitDepths) ? (int) (depth - std::begin (bitDepths)) + 1 : 2,
                               juce::dontSendNotification);

    for (auto* box : { &noiseTypeBox, &bitDepthBox })
    {
        box->addListener (this);
        addAndMakeVisible (box);
    }
    setSize (410, 120);
}

VDitherView::~VDitherView()
{
    noiseTypeBox.removeListener (this);
    bitDepthBox.removeListener (this);
}

void VDitherView::resized()
{
    noiseTypeCaption.setBounds (10, 20, 80, 20);
    noiseTypeBox.setBounds (noiseTypeCaption.getRight() + 10, noiseTypeCaption.getY() - 2, 90, 24);
    bitDepthCaption.setBounds (noiseTypeBox.getRight() + 10, 20, noiseTypeCaption.getWidth(), noiseTypeCaption.getHeight());
    bitDepthBox.setBounds (bitDepthCaption.getRight() + 10, noiseTypeBox.getY(), noiseTypeBox.getWidth(), noiseTypeBox.getHeight());
}

void VDitherView::comboBoxChanged (juce::ComboBox* box)
{
    // An empty selection gives id 0, which fails both range checks, so neither the setter nor the
    // table lookup sees it.
    const int id = box->getSelectedId();
    if (box == &noiseTypeBox && id >= 1 && id <= 3)
        processor.setNoiseShape (id - 1);
    else if (box == &bitDepthBox && id >= 1 && id <= 4)
        processor.setBitDepth (bitDepths[id - 1]);
}
