#pragma once

#include "ui/controls/QMHostParamControl.h"
#include "ui/controls/VNumberSlider.h"

/** A number slider bound to a processor parameter. A drag is one change gesture of an automatable
    parameter; closing the text entry closes a gesture that is still open and never opens one. */
class VParamNumberSlider : public VNumberSlider,
                           public QMHostParamControl
{
public:
    VParamNumberSlider (juce::Slider::Listener* listener, VInternalAudioProcessor&, int parameterIndex);
    ~VParamNumberSlider() override;

    void startedDragging() override;
    void stoppedDragging() override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

protected:
    void refreshFromParameter() override;

private:
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VParamNumberSlider)
};
