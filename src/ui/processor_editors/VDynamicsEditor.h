#pragma once

#include "ui/processor_editors/VDynamicsScopeArea.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <memory>
#include <vector>

class VDynamicsProcessor;

/** The editor shared by the compressor and the limiter: the dynamics scope area above attack and
    release number sliders and a row of captioned knobs. Each control writes its parameter under the
    processor lock. A subclass hands in its table of controls and says which of them go where. */
class VDynamicsEditor : public VParameterEditor
{
public:
    static constexpr int editorWidth = 700, editorHeight = 310;

    /** Controls of the table by place: the attack and release rows, then the knobs from the left,
        each captionToKnob pixels right of its caption. */
    struct Layout
    {
        int attack, release;
        std::vector<int> knobs;
        int captionToKnob;
    };

    VDynamicsEditor (VDynamicsProcessor&, std::vector<Control> table, Layout);
    ~VDynamicsEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VDynamicsScopeArea& getScopeArea() { return *scope; }

private:
    void userChanged (int control, float plainValue) override;

    const Layout layout;
    std::unique_ptr<VDynamicsScopeArea> scope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDynamicsEditor)
};
