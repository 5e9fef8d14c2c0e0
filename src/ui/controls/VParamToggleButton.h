#pragma once

#include "ui/controls/QMHostParamControl.h"

/** A toggle button bound to a processor parameter: on when the plain value, truncated toward zero
    to an integer, is above 0 (so 0.9 shows off). Created off; the editor sets its first state. */
class VParamToggleButton : public juce::ToggleButton,
                           public QMHostParamControl
{
public:
    VParamToggleButton (VInternalAudioProcessor&, int parameterIndex);
    ~VParamToggleButton() override;

protected:
    void refreshFromParameter() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VParamToggleButton)
};
