#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"

#include <memory>

class VDeEsser;

/** The De-esser editor, 500 x 360: band cut-offs, reduction and look-ahead knobs, a horizontal
    threshold slider, the choice of wide-band or split-band operation, and two bar meters on a
    shared -50 to 0 dB scale: the side-chain level (growing from the left, with its value) and the
    gain reduction (growing from the right), read from the processor every 30 ms. Opening the
    editor selects "Wide Band". */
class VDeEsserView : public juce::AudioProcessorEditor,
                     public juce::Slider::Listener,
                     public juce::Timer,
                     public juce::Button::Listener
{
public:
    explicit VDeEsserView (VDeEsser&);
    ~VDeEsserView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    static constexpr int editorWidth = 500, editorHeight = 360;
    static constexpr int meterWidth = 280, meterHeight = 15;
    static constexpr double scaleBottom = -50.0, scaleTop = 0.0;
    static constexpr int timerIntervalMs = 30;

    VParamSlider& getThresholdSlider() const noexcept { return *threshold; }
    VParamSlider& getReductionKnob() const noexcept   { return *reductionKnob; }
    VParamSlider& getLookAheadKnob() const noexcept   { return *lookAhead; }
    VParamSlider& getLowCutoffKnob() const noexcept   { return *lowCutoff; }
    VParamSlider& getHighCutoffKnob() const noexcept  { return *highCutoff; }
    juce::Button& getWideBandToggle() const noexcept  { return *wideBand; }
    juce::Button& getSplitBandToggle() const noexcept { return *splitBand; }
    juce::Rectangle<int> getLevelMeterArea() const noexcept     { return levelMeterArea; }
    juce::Rectangle<int> getReductionMeterArea() const noexcept { return reductionMeterArea; }
    /** The side-chain level and the reduction shown, dB, clamped to the scale. */
    double getSideChainLevel() const noexcept { return sideChainLevel; }
    double getReduction() const noexcept      { return reduction; }
    /** The side-chain level's readout, as painted. */
    juce::String getLevelText() const;

protected:
    /** The processor's detector values, dB; the meters clamp them to the scale. */
    virtual double readSideChainLevelDb() const;
    virtual double readReductionDb() const;

private:
    VDeEsser& deEsser;
    std::unique_ptr<VParamSlider> threshold, reductionKnob, lookAhead, lowCutoff, highCutoff;
    std::unique_ptr<VParamToggleButton> wideBand, splitBand;
    std::unique_ptr<VLabel> thresholdCaption, reductionCaption, lookAheadCaption, lowCutoffCaption, highCutoffCaption,
        sideChainCaption, reductionMeterCaption;
    juce::Rectangle<int> levelMeterArea, reductionMeterArea;
    int scaleLabelWidth = 0;
    double sideChainLevel = scaleBottom;
    double reduction = scaleTop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDeEsserView)
};
