/*
 * Ties a slider to its parameter, turning drag starts and ends into gestures and refreshes into
 * shown values.
 */
#include "VParamSlider.h"

VParamSlider::VParamSlider (VInternalAudioProcessor& p, int index)
    : QMHostParamControl (p, index)
{
}

VParamSlider::~VParamSlider()
{
    unbind();
}

void VParamSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    VSlider::mouseDoubleClick (e);
    // Set after the base handling, so the default is the value that remains.
    if (auto* parameter = getParameter())
        setValue (parameter->getDefaultPlainValue(), juce::sendNotification);
}

void VParamSlider::startedDragging()
{
    beginGesture();
}

void VParamSlider::stoppedDragging()
{
    endGesture();
}

void VParamSlider::refreshFromParameter()
{
    showOn (*this);
}
