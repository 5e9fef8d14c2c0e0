/*
 * Keeps a combo box's selection in step with its bound parameter, from each refresh until the
 * destructor unbinds it.
 */
#include "VParamComboBox.h"

#include <cmath>

VParamComboBox::VParamComboBox (VInternalAudioProcessor& p, int index)
    : QMHostParamControl (p, index)
{
}

VParamComboBox::~VParamComboBox()
{
    unbind();
}

void VParamComboBox::refreshFromParameter()
{
    auto* parameter = getParameter();
    if (parameter == nullptr)
        return;
    const float plain = parameter->getPlainValue();
    // Casting NaN, an infinity or an out-of-range float to int is undefined, so such values leave
    // the selection alone.
    if (! std::isfinite (plain) || std::abs (plain) > (float) std::numeric_limits<int>::max() / 2)
        return;
    // Announced now, together with a user selection still pending.
    setSelectedId ((int) plain, juce::sendNotificationSync);
}
