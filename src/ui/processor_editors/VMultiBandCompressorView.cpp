#include "VMultiBandCompressorView.h"

#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VDynamicsControls.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
using Setting = VSingleBandCompressor::Setting;

enum Caption { crossoverCaption, timesCaption, thresholdCaption, ratioCaption, gainCaption };
constexpr const char* bandNames[] = { "Low", "Low Mid", "High Mid", "High" };

constexpr double thresholdStep = 0.1, crossoverStep = 1.0, crossoverSkew = 0.2;
constexpr double crossoverMinimum = 20.0, crossoverLimit = 20000.0;

// Layout: captions on the left, one column per band 140 pixels apart, crossover boxes between.
constexpr int columnStep = 140, captionX = 5, captionWidth = 120, rowHeight = 20;
constexpr int crossoverBelowScope = 25, timesBelowCrossovers = 35, thresholdBelowTimes = 35;
constexpr int ratioBelowThreshold = 50, gainBelowRatio = 90, knobRaise = 14;
constexpr int attackX = 145, releaseGap = 10, sliderWidth = 50, columnX = 175;
constexpr int crossoverWidth = 60, bandLabelWidth = 60, bandLabelGap = 10;
constexpr int markThickness = 2;
constexpr juce::uint32 separatorColour = 0xff1e2023;
} // namespace

VMultiBandCompressorView::VMultiBandCompressorView (VMultiBandCompressor& p)
    : juce::AudioProcessorEditor (p), compressor (p)
{

    const int perBand = VMultiBandCompressor::settingsPerBand;
    for (int band = 0; band < numBands; ++band)
    {
        auto& column = controls[(size_t) band];
        const int base = band * perBand;
        column[Setting::ratioSetting] = VDynamicsControls::makeKnob (p, base + Setting::ratioSetting, "", *this);
        column[Setting::thresholdSetting] = VDynamicsControls::makeNumberSlider (p, base + Setting::thresholdSetting, *this);
        column[Setting::attackSetting] = VDynamicsControls::makeNumberSlider (p, base + Setting::attackSetting, *this);
        column[Setting::releaseSetting] = VDynamicsControls::makeNumberSlider (p, base + Setting::releaseSetting, *this);
        column[Setting::makeUpSetting] = VDynamicsControls::makeKnob (p, base + Setting::makeUpSetting, " dB", *this);

        // The threshold is a number slider in decibels here, a knob in the compressor editor.
        auto& threshold = *column[Setting::thresholdSetting];
        threshold.setRange (threshold.getMinimum(), threshold.getMaximum(), thresholdStep);
        if (const auto* parameter = p.getParameterAt (base + Setting::thresholdSetting))
            threshold.setValue (parameter->getPlainValue(), juce::dontSendNotification);
        threshold.setTextValueSuffix (" dB");

        for (auto& control : column)
            if (control != nullptr)
                addAndMakeVisible (*control);
    }

    // A crossover the processor would ignore at this rate (above 0.48 of it) cannot be chosen.
    crossoverMaximum = juce::jmin (crossoverLimit, std::floor (VMultiBandCompressor::crossoverRateLimit * p.getSpectrumSampleRate()));
    for (int k = 0; k < numCrossovers; ++k)
    {
        auto slider = std::make_unique<VParamNumberSlider> (this, p, VMultiBandCompressor::firstCrossoverIndex + k);
        slider->setRange (crossoverMinimum, crossoverMaximum, crossoverStep);
        slider->setSkewFactor (crossoverSkew, false);
        slider->setTextValueSuffix (" Hz");
        if (const auto* parameter = slider->getParameter())
            slider->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        addAndMakeVisible (*slider);
        crossovers[(size_t) k] = std::move (slider);
    }

    const juce::String captionTexts[] = { TRANS ("Crossover"), TRANS ("Attack") + " & " + TRANS ("Release"),
                                          TRANS ("Threshold"), TRANS ("Ratio"), TRANS ("Gain") };
    for (size_t i = 0; i < captions.size(); ++i)
    {
        captions[i] = std::make_unique<VLabel>();
        VEditorCaption::show (*this, *captions[i], captionTexts[i]);
    }

    for (int band = 0; band < numBands; ++band)
    {
        // The program's label, so that the band names have the Chinese typeface when they need it.
        auto label = std::make_unique<VLabel>();
        label->setText (TRANS (bandNames[band]), juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colour (VEditorCaption::colour));
        label->setJustificationType (juce::Justification::centredBottom);
        addAndMakeVisible (*label);
        bandLabels[(size_t) band] = std::move (label);
    }

    scope = std::make_unique<VDynamicsScopeArea> (*this, p);
    setSize (editorWidth, editorHeight);
    setWantsKeyboardFocus (true);
}

VMultiBandCompressorView::~VMultiBandCompressorView()
{
    scope.reset();
    for (auto& column : controls)
        for (auto& control : column)
            if (control != nullptr)
                control->removeListener (this);
    for (auto& slider : crossovers)
        slider->removeListener (this);
}

juce::Slider* VMultiBandCompressorView::getControl (int band, int setting) const
{
    if (! juce::isPositiveAndBelow (band, numBands) || ! juce::isPositiveAndBelow (setting, 7))
        return nullptr;
    return controls[(size_t) band][(size_t) setting].get();
}

int VMultiBandCompressorView::getCrossoverMarkX (int k) const
{
    const auto area = scope->getScopeBounds();
    const auto maxFrequency = (float) (compressor.getSpectrumSampleRate() / 2.0);
    return area.getX() + (int) frequencyToPosition ((float) crossovers[(size_t) k]->getValue(), (float) area.getWidth(), maxFrequency);
}

void VMultiBandCompressorView::resized()
{
    scope->layout (editorWidth);
    const auto area = scope->getScopeBounds();

    const int crossoverRow = area.getBottom() + crossoverBelowScope;
    const int timesRow = crossoverRow + timesBelowCrossovers;
    const int thresholdRow = timesRow + thresholdBelowTimes;
    const int ratioRow = thresholdRow + ratioBelowThreshold;
    const int gainRow = ratioRow + gainBelowRatio;
    const int rows[] = { crossoverRow, timesRow, thresholdRow, ratioRow, gainRow };
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i]->setBounds (captionX, rows[i], captionWidth, rowHeight);

    for (int band = 0; band < numBands; ++band)
    {
        auto& column = controls[(size_t) band];
        const int x = columnX + columnStep * band;
        const int attack = attackX + columnStep * band;
        column[Setting::attackSetting]->setBounds (attack, timesRow, sliderWidth, rowHeight);
        column[Setting::releaseSetting]->setBounds (attack + sliderWidth + releaseGap, timesRow, sliderWidth, rowHeight);
        column[Setting::thresholdSetting]->setBounds (x, thresholdRow, sliderWidth, rowHeight);
        column[Setting::ratioSetting]->setBounds (x, ratioRow - knobRaise, VDynamicsControls::knobWidth, VDynamicsControls::knobHeight);
        column[Setting::makeUpSetting]->setBounds (x, gainRow - knobRaise, VDynamicsControls::knobWidth, VDynamicsControls::knobHeight);
    }

    // Each crossover box centred between the threshold sliders of the two bands it divides.
    for (int k = 0; k < numCrossovers; ++k)
    {
        const int middle = (controls[(size_t) k][Setting::thresholdSetting]->getRight()
                            + controls[(size_t) k + 1][Setting::thresholdSetting]->getX()) / 2;
        crossovers[(size_t) k]->setBounds (middle - crossoverWidth / 2, crossoverRow, crossoverWidth, rowHeight);
    }

    // Band names centred under the threshold sliders, below the gain knobs.
    const int labelTop = controls[0][Setting::makeUpSetting]->getBottom() + bandLabelGap;
    for (int band = 0; band < numBands; ++band)
    {
        const int centre = controls[(size_t) band][Setting::thresholdSetting]->getBounds().getCentreX();
        bandLabels[(size_t) band]->setBounds (centre - bandLabelWidth / 2, labelTop, bandLabelWidth, rowHeight);
    }
}

void VMultiBandCompressorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));

    // Thin separators between the band columns.
    g.setColour (juce::Colour (separatorColour));
    const int top = captions[timesCaption]->getY(), bottom = bandLabels[0]->getBottom();
    if (bottom > top)
        for (int k = 0; k < numCrossovers; ++k)
        {
            const int x = (controls[(size_t) k][Setting::thresholdSetting]->getRight()
                           + controls[(size_t) k + 1][Setting::thresholdSetting]->getX()) / 2;
            g.fillRect (x, top, 1, bottom - top);
        }

    if (! scope->isSpectrumShown())
        return;

    scope->paintGrid (g);
    // The crossovers on the spectrum, where the boxes show them (written or not yet).
    const auto area = scope->getScopeBounds();
    for (int k = 0; k < numCrossovers; ++k)
    {
        const auto x = (float) getCrossoverMarkX (k);
        g.setColour (juce::Colour (crossoverColours[k]));
        g.drawLine (x, (float) area.getY(), x, (float) area.getBottom(), (float) markThickness);
    }
}

bool VMultiBandCompressorView::keepsSpacing (int k, double value) const
{
    const bool aboveLower = k == 0 || value >= crossovers[(size_t) k - 1]->getValue() * aboveLowerFactor;
    const bool belowUpper = k == numCrossovers - 1 || value <= crossovers[(size_t) k + 1]->getValue() * belowUpperFactor;
    return aboveLower && belowUpper;
}

double VMultiBandCompressorView::correctedCrossover (int k) const
{
    double value = crossovers[(size_t) k]->getValue();
    if (k > 0)
    {
        const double lowest = crossovers[(size_t) k - 1]->getValue() * aboveLowerFactor;
        if (value < lowest)
            value = lowest < crossoverMaximum ? lowest : crossoverMaximum;
    }
    if (k < numCrossovers - 1)
    {
        const double highest = crossovers[(size_t) k + 1]->getValue() * belowUpperFactor;
        if (value > highest)
            value = highest > crossoverMinimum ? highest : crossoverMinimum;
    }
    return value;
}

void VMultiBandCompressorView::sliderValueChanged (juce::Slider* slider)
{
    // A control showing its parameter's change (a preset, a reset) writes nothing back.
    const bool userChange = ! QMHostParamControl::isUpdating (*slider);
    for (int band = 0; band < numBands; ++band)
        for (int setting = 0; setting < (int) controls[(size_t) band].size(); ++setting)
            if (controls[(size_t) band][(size_t) setting].get() == slider)
            {
                if (userChange)
                    compressor.setParameterValue (band * VMultiBandCompressor::settingsPerBand + setting,
                                                  (float) slider->getValue(), false);
                return;
            }

    for (int k = 0; k < numCrossovers; ++k)
        if (crossovers[(size_t) k].get() == slider)
        {
            if (userChange && keepsSpacing (k, slider->getValue()))
                compressor.setParameterValue (VMultiBandCompressor::firstCrossoverIndex + k, (float) slider->getValue(), false);
            repaint();   // the mark follows the box
            return;
        }
}

void VMultiBandCompressorView::sliderDragEnded (juce::Slider* slider)
{
    // A value inside the spacing was written while the drag showed it; one beyond it is corrected
    // and written now.
    for (int k = 0; k < numCrossovers; ++k)
        if (crossovers[(size_t) k].get() == slider && ! keepsSpacing (k, slider->getValue()))
        {
            slider->setValue (correctedCrossover (k), juce::dontSendNotification);
            compressor.setParameterValue (VMultiBandCompressor::firstCrossoverIndex + k, (float) slider->getValue(), false);
        }
    repaint();
}
