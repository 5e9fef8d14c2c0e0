#include "VParamToggleButton.h"

#include <cmath>

VParamToggleButton::VParamToggleButton (VInternalAudioProcessor& p, int index)
    : QMHostParamControl (p, index)
{
}

VParamToggleButton::~VParamToggleButton()
{
    unbind();
}

void VParamToggleButton::refreshFromParameter()
{
    auto* parameter = getParameter();
    if (parameter == nullptr)
        return;
    const float plain = parameter->getPlainValue();
    if (! std::isfinite (plain))
        return;
    // Truncated, not rounded: only a whole 1 or more switches it on.
    setToggleState (std::trunc (plain) > 0.0f, juce::sendNotificationSync);
}
