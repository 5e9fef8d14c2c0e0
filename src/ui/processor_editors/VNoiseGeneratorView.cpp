/*
 * Builds a small fixed-size editor from a table of three controls and leaves their handling to the
 * base class, except that a change of type is followed by a second write.
 */
#include "VNoiseGeneratorView.h"

#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
// Each value is both a parameter index and a position in the control table, and the header's
// getters use the same 0, 1 and 2, so all three must keep one order.
enum { typeParameter = 0, durationParameter = 1, scaleParameter = 2 };
constexpr double fieldStep = 0.01;
} // namespace

VNoiseGeneratorView::VNoiseGeneratorView (VInternalAudioProcessor& p)
    : VParameterEditor (p,
                        { choice (typeParameter, "Noise Type", { 60, 20, 100, 20 }, { 180, 19, 70, 22 },
                                  { TRANS ("White"), TRANS ("Pink") }),
                          number (durationParameter, "Duration", { 60, 55, 100, 20 }, { 180, 55, 60, 20 }, fieldStep, " s"),
                          number (scaleParameter, "Scale", { 60, 90, 100, 20 }, { 180, 90, 60, 20 }, fieldStep) },
                        250, 180)
{
    // "Scale" here is the output level, not the musical scale of the pitch correction: its
    // translation has a key of its own.
    getCaption (scaleParameter).setText (juce::translate ("Noise Scale", "Scale"), juce::dontSendNotification);
    setWantsKeyboardFocus (true);
}

void VNoiseGeneratorView::userChanged (int control, float plainValue)
{
    // The base class handles the type first; the scale then goes out as its field shows it.
    VParameterEditor::userChanged (control, plainValue);
    if (control == typeParameter)
        processor.setParameterValue (scaleParameter, (float) getScaleField().getValue(), false);
}
