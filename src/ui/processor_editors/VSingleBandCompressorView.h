#pragma once

#include "ui/processor_editors/VDynamicsScopeArea.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <memory>

class VSingleBandCompressor;

/** The Compressor editor: the dynamics scope area (scrolling trace or spectrum) above attack and
    release number sliders and threshold, ratio and make-up gain knobs, captioned "Attack",
    "Release", "Ratio", "Threshold", "Gain" (controls 0 to 4). Each control writes its parameter;
    "TRMS" and "TLookAhead" have none and keep their values. getSliderFor takes a
    VSingleBandCompressor::Setting. */
class VSingleBandCompressorView : public VParameterEditor
{
public:
    static constexpr int editorWidth = 700, editorHeight = 310;

    explicit VSingleBandCompressorView (VSingleBandCompressor&);
    ~VSingleBandCompressorView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VDynamicsScopeArea& getScopeArea() { return *scope; }

private:
    void userChanged (int control, float plainValue) override;

    std::unique_ptr<VDynamicsScopeArea> scope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSingleBandCompressorView)
};
