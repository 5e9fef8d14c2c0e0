#pragma once

#include "ui/processor_editors/VDynamicsScopeArea.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VLabel;
class VLimiter;

/** The Limiter editor: the dynamics scope area above attack and release number sliders and
    threshold, input gain and output gain knobs, each writing its parameter. */
class VLimiterView : public juce::AudioProcessorEditor,
                     public juce::Slider::Listener
{
public:
    static constexpr int editorWidth = 700, editorHeight = 310;

    explicit VLimiterView (VLimiter&);
    ~VLimiterView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;

    /** The control of a parameter (VLimiter::ParameterIndex). */
    juce::Slider& getControl (int index) const { return *controls[(size_t) index]; }
    /** The caption of a parameter's control. */
    VLabel& getCaption (int index) const { return *captions[(size_t) index]; }
    VDynamicsScopeArea& getScopeArea() { return *scope; }

private:
    static constexpr int numControls = 5;

    VLimiter& limiter;
    std::array<std::unique_ptr<juce::Slider>, numControls> controls;
    std::array<std::unique_ptr<VLabel>, numControls> captions;
    std::unique_ptr<VDynamicsScopeArea> scope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLimiterView)
};
