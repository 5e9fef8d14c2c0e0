#pragma once

#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/processor_editors/VParameterEditor.h"

class VDeEsser;

/** The De-esser editor, 500 x 360: band cut-offs, reduction and look-ahead knobs, a horizontal
    threshold slider, the choice of wide-band or split-band operation, and two bar meters on a
    shared -50 to 0 dB scale: the side-chain level (growing from the left, with its value) and the
    gain reduction (growing from the right), read from the processor every 30 ms. Opening the
    editor selects "Wide Band". */
class VDeEsserView : public VParameterEditor,
                     public juce::Timer
{
public:
    explicit VDeEsserView (VDeEsser&);
    ~VDeEsserView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int editorWidth = 500, editorHeight = 360;
    static constexpr int meterWidth = 280, meterHeight = 15;
    static constexpr double scaleBottom = -50.0, scaleTop = 0.0;
    static constexpr int timerIntervalMs = 30;

    /** Control indexes. */
    enum Slider { thresholdControl, reductionControl, lookAheadControl, lowCutoffControl, highCutoffControl };

    VParamSlider& getThresholdSlider() const { return paramSlider (thresholdControl); }
    VParamSlider& getReductionKnob() const   { return paramSlider (reductionControl); }
    VParamSlider& getLookAheadKnob() const   { return paramSlider (lookAheadControl); }
    VParamSlider& getLowCutoffKnob() const   { return paramSlider (lowCutoffControl); }
    VParamSlider& getHighCutoffKnob() const  { return paramSlider (highCutoffControl); }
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
    VParamSlider& paramSlider (int control) const { return dynamic_cast<VParamSlider&> (getControl (control)); }
    /** A band toggle was clicked or refreshed. */
    void bandModeClicked();

    VDeEsser& deEsser;
    std::unique_ptr<VParamToggleButton> wideBand, splitBand;
    VLabel sideChainCaption, reductionMeterCaption;
    juce::Rectangle<int> levelMeterArea, reductionMeterArea;
    int scaleLabelWidth = 0;
    double sideChainLevel = scaleBottom;
    double reduction = scaleTop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDeEsserView)
};
