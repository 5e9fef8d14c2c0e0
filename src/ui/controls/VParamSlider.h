#pragma once

#include "ui/controls/QMHostParamControl.h"
#include "ui/controls/VSlider.h"

/** A knob bound to a processor parameter. Its editor sets style, range, skew and suffix. A drag
    is one change gesture of an automatable parameter; a double click returns to the parameter's
    default and notifies the listeners. */
class VParamSlider : public VSlider,
                     public QMHostParamControl
{
public:
    VParamSlider (VInternalAudioProcessor&, int parameterIndex);
    ~VParamSlider() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void startedDragging() override;
    void stoppedDragging() override;

protected:
    void refreshFromParameter() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VParamSlider)
};
