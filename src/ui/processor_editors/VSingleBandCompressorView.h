#pragma once

#include "ui/processor_editors/VDynamicsScopeArea.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class VLabel;
class VSingleBandCompressor;

/** The Compressor editor: the dynamics scope area (scrolling trace or spectrum) above attack and
    release number sliders and threshold, ratio and make-up gain knobs. Each control writes its
    parameter; "TRMS" and "TLookAhead" have none and keep their values. */
class VSingleBandCompressorView : public juce::AudioProcessorEditor,
                                  public juce::Slider::Listener
{
public:
    static constexpr int editorWidth = 700, editorHeight = 310;

    explicit VSingleBandCompressorView (VSingleBandCompressor&);
    ~VSingleBandCompressorView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;

    /** The control of a parameter kind (VSingleBandCompressor::Setting); null for TRMS and TLookAhead. */
    juce::Slider* getControl (int setting) const;
    VLabel& getCaption (int index) const { return *captions[(size_t) index]; }
    VDynamicsScopeArea& getScopeArea() { return *scope; }

private:
    VSingleBandCompressor& compressor;
    std::array<std::unique_ptr<juce::Slider>, 7> controls;
    std::vector<std::unique_ptr<VLabel>> captions;
    std::unique_ptr<VDynamicsScopeArea> scope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSingleBandCompressorView)
};
