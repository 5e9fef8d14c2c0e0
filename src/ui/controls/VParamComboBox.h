#pragma once

#include "ui/controls/QMHostParamControl.h"

/** A combo box bound to a processor parameter. Its editor adds the items, whose IDs are the
    parameter's plain values; a change of the parameter selects the matching item and tells the
    box's listeners while isUpdatingFromParameter() is true. */
class VParamComboBox : public juce::ComboBox,
                       public QMHostParamControl
{
public:
    VParamComboBox (VInternalAudioProcessor&, int parameterIndex);
    ~VParamComboBox() override;

protected:
    /** Selects the item of the plain value truncated to an integer. A user selection still to be
        announced is replaced; the last announcement carries the parameter's value. */
    void refreshFromParameter() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VParamComboBox)
};
