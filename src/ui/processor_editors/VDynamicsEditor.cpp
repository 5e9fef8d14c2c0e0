/*
 * Joins a table of parameter controls to a scope area and lays both out at a fixed design size.
 * The scope area puts its own toggles and views into this component, while the editor paints the
 * grid behind them and places the time rows and knobs from the scope's bounds.
 */
#include "VDynamicsEditor.h"

#include "processors/dynamics/VDynamicsProcessor.h"
#include "ui/controls/VLabel.h"
#include "ui/processor_editors/VDynamicsControls.h"

VDynamicsEditor::VDynamicsEditor (VDynamicsProcessor& p, std::vector<Control> table, Layout layoutToUse)
    : VParameterEditor (p, std::move (table), editorWidth, editorHeight), layout (std::move (layoutToUse))
{
    scope = std::make_unique<VDynamicsScopeArea> (*this, p);
    // A virtual call made by the base constructor cannot reach this override, so the layout runs
    // here, once the scope area exists.
    resized();
    setWantsKeyboardFocus (true);
}

VDynamicsEditor::~VDynamicsEditor()
{
    // The scope area's destructor removes its children from this component, so it runs while the
    // component is still intact.
    scope.reset();
}

void VDynamicsEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));
    scope->paintGrid (g);
}

void VDynamicsEditor::resized()
{
    // Without a scope area there are no bounds to place the rows from.
    if (scope == nullptr)
        return;
    // This comes first because the rows below are measured from the scope's new bounds.
    scope->layout (editorWidth);
    const auto rows = VDynamicsControls::layoutTimes (scope->getScopeBounds(), getCaption (layout.attack),
                                                      getControl (layout.attack), getCaption (layout.release),
                                                      getControl (layout.release));
    int x = rows.knobRowLeft;
    for (int knob : layout.knobs)
        x = VDynamicsControls::placeKnob (getCaption (knob), getControl (knob), x, rows.knobTop, layout.captionToKnob);
}

void VDynamicsEditor::userChanged (int control, float plainValue)
{
    // The lock spans the whole base-class write, so code holding the same lock does not run in the
    // middle of it.
    const juce::ScopedLock sl (processor.getProcessorLock());
    VParameterEditor::userChanged (control, plainValue);
}
