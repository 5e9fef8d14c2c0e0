/*
 * Joins a number slider to a parameter and keeps its change gestures paired: gestureOpen makes
 * beginGesture and endGesture alternate, whichever of drag end, entry close or destruction comes
 * first.
 */
#include "VParamNumberSlider.h"

VParamNumberSlider::VParamNumberSlider (juce::Slider::Listener* listener, VInternalAudioProcessor& p, int index)
    : VNumberSlider (listener), QMHostParamControl (p, index)
{
}

VParamNumberSlider::~VParamNumberSlider()
{
    unbind();
    stoppedDragging();
}

void VParamNumberSlider::startedDragging()
{
    if (gestureOpen)
        return;
    beginGesture();
    gestureOpen = true;
}

void VParamNumberSlider::stoppedDragging()
{
    if (! gestureOpen)
        return;
    endGesture();
    gestureOpen = false;
}

void VParamNumberSlider::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // The base handler goes first, so a typed value is set before an open gesture is closed.
    VNumberSlider::textEditorReturnKeyPressed (editor);
    stoppedDragging();
}

void VParamNumberSlider::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    VNumberSlider::textEditorEscapeKeyPressed (editor);
    stoppedDragging();
}

void VParamNumberSlider::textEditorFocusLost (juce::TextEditor& editor)
{
    VNumberSlider::textEditorFocusLost (editor);
    stoppedDragging();
}

void VParamNumberSlider::refreshFromParameter()
{
    showOn (*this);
}
