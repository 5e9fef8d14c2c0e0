#pragma once

#include "ui/processor_editors/VDynamicsScopeArea.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <memory>

class VLimiter;

/** The Limiter editor: the dynamics scope area above attack and release number sliders and
    threshold, input gain and output gain knobs, each writing its parameter. Control i is bound to
    parameter i (VLimiter::ParameterIndex). */
class VLimiterView : public VParameterEditor
{
public:
    static constexpr int editorWidth = 700, editorHeight = 310;

    explicit VLimiterView (VLimiter&);
    ~VLimiterView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VDynamicsScopeArea& getScopeArea() { return *scope; }

private:
    void userChanged (int control, float plainValue) override;

    std::unique_ptr<VDynamicsScopeArea> scope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLimiterView)
};
