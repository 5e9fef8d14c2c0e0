#pragma once

#include "ui/dialogs/VDialogControls.h"
#include "ui/dialogs/VDialogView.h"

/** The panel of the normalise dialog: each channel to its own peak or all together, DC removal and
    the linear peak to reach. Writes "ChannelIndependent", "RemoveDC" and "TargetMaximum"; every
    opening starts from on, off and 1. */
class VNormalizedView : public VDialogView,
                        public juce::Slider::Listener
{
public:
    explicit VNormalizedView (VDialogResultListener* listener);
    ~VNormalizedView() override;

    void resized() override;
    void fillResults() override;
    void sliderValueChanged (juce::Slider*) override {}

    static constexpr int defaultWidth = 270;
    static constexpr int defaultHeight = 200;

private:
    juce::Label channelsLabel, dcLabel, targetLabel;
    juce::ToggleButton channelIndependentSwitch, removeDCSwitch;
    VNumberSlider targetSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNormalizedView)
};
