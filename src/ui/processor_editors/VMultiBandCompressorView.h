#pragma once

#include "ui/processor_editors/VDynamicsScopeArea.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <array>
#include <memory>

class VLabel;
class VMultiBandCompressor;
class VParamNumberSlider;

/** The MultiBand Compressor editor, 750 x 530: the dynamics scope area (scrolling trace or
    spectrum, the spectrum with a coloured mark at each crossover), a row of three crossover boxes,
    and one column per band ("Low", "Low Mid", "High Mid", "High") of attack, release and threshold
    number sliders and ratio and make-up gain knobs. The crossovers keep their distance from their
    neighbours: a value that breaks it is shown but written only when the drag that produced it
    ends, corrected to the nearest allowed value. */
class VMultiBandCompressorView : public VParameterEditor
{
public:
    static constexpr int editorWidth = 750, editorHeight = 530;
    static constexpr int numBands = 4, numCrossovers = 3;
    /** A crossover stays at least this factor above its lower neighbour and at most this factor
        below its upper one. */
    static constexpr double aboveLowerFactor = 1.1, belowUpperFactor = 0.9;
    static constexpr juce::uint32 crossoverColours[numCrossovers] = { 0xff6a5acd, 0xff4682b4, 0xff87ceeb };

    explicit VMultiBandCompressorView (VMultiBandCompressor&);
    ~VMultiBandCompressorView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    using VParameterEditor::getControl;
    /** The control of a band's parameter kind (VSingleBandCompressor::Setting); null for TRMS and
        TLookAhead. */
    juce::Slider* getControl (int band, int setting) const;
    VParamNumberSlider& getCrossover (int k) const;
    VLabel& getBandLabel (int band) const { return *bandLabels[(size_t) band]; }
    /** The row captions: "Crossover", "Attack & Release", "Threshold", "Ratio", "Gain". */
    VLabel& getCaption (int index) const { return *captions[(size_t) index]; }
    VDynamicsScopeArea& getScopeArea() { return *scope; }
    /** Where crossover k's mark stands in the editor (x), on the spectrum's frequency axis. */
    int getCrossoverMarkX (int k) const;

private:
    void userChanged (int control, float plainValue) override;
    void valueShown (int control) override;
    void dragEnded (int control) override;
    /** Whether a crossover value keeps the spacing from the other crossovers' shown values. */
    bool keepsSpacing (int k, double value) const;
    /** The nearest value to the shown one that keeps the spacing. */
    double correctedCrossover (int k) const;

    VMultiBandCompressor& compressor;
    std::array<std::unique_ptr<VLabel>, numBands> bandLabels;
    std::array<std::unique_ptr<VLabel>, 5> captions;
    std::unique_ptr<VDynamicsScopeArea> scope;
    double crossoverMaximum = 20000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMultiBandCompressorView)
};
