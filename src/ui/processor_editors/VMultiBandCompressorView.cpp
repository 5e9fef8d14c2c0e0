/*
 * Lays out a four-band compressor editor and keeps neighbouring crossover frequencies apart. One
 * table defines the controls, band by band with the crossovers last, and the layout and the edit
 * handlers find controls by position in it. A crossover edit passes through userChanged, which
 * forwards it to the base only while the spacing holds; otherwise the box shows the value
 * unwritten until dragEnded corrects and writes it. The marks on the spectrum follow the boxes, so
 * they move even when nothing is written.
 */
#include "VMultiBandCompressorView.h"

#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VDynamicsControls.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
using Setting = VSingleBandCompressor::Setting;

// Indexes the captions. The caption texts in the constructor and the rows in resized must keep
// this order.
enum Caption { crossoverCaption, timesCaption, thresholdCaption, ratioCaption, gainCaption };
constexpr const char* bandNames[] = { "Low", "Low Mid", "High Mid", "High" };

constexpr double thresholdStep = 0.1, crossoverStep = 1.0, crossoverSkew = 0.2;
constexpr double crossoverMinimum = 20.0, crossoverLimit = 20000.0;

// Layout: captions on the left, one column per band 140 pixels apart, crossover boxes between.
constexpr int columnStep = 140, captionX = 5, captionWidth = 120, rowHeight = 20;
// Vertical distances run from one row to the next, starting at the scope's bottom edge b:
// crossovers at b + 25, times at b + 60, thresholds at b + 95, ratios at b + 145 and gains at b +
// 235.
constexpr int crossoverBelowScope = 25, timesBelowCrossovers = 35, thresholdBelowTimes = 35;
constexpr int ratioBelowThreshold = 50, gainBelowRatio = 90, knobRaise = 14;
// Attack and release of the first band span 145 to 255, and the threshold at 175 to 225 is centred
// on the same x, 200.
constexpr int attackX = 145, releaseGap = 10, sliderWidth = 50, columnX = 175;
constexpr int crossoverWidth = 60, bandLabelWidth = 60, bandLabelGap = 10;
constexpr int markThickness = 2;
constexpr juce::uint32 separatorColour = VPalette::sectionDivider;

// Each band's controls in the table, in this order; the crossovers follow the bands.
constexpr Setting bandSettings[] = { Setting::ratioSetting, Setting::thresholdSetting, Setting::attackSetting,
                                     Setting::releaseSetting, Setting::makeUpSetting };
constexpr int controlsPerBand = (int) std::size (bandSettings);
// With four bands of five controls the crossovers begin at control 20. The edit handlers tell them
// from band controls by this boundary.
constexpr int firstCrossoverControl = VMultiBandCompressorView::numBands * controlsPerBand;

/** The table entry of a band's setting, or -1 for one without a control. */
int controlOf (int band, int setting)
{
    // Control numbers follow bandSettings, not the parameter numbering: attack is third in the
    // list, so for band 2 it is control 2 * 5 + 2 = 12.
    for (int i = 0; i < controlsPerBand; ++i)
        if (bandSettings[i] == setting)
            return band * controlsPerBand + i;
    return -1;
}

// The order of the entries pushed per band must match bandSettings, or controlOf returns the wrong
// slider. The parameter index is computed separately, from the band's base plus the setting.
std::vector<VParameterEditor::Control> controlTable()
{
    std::vector<VParameterEditor::Control> table;
    for (int band = 0; band < VMultiBandCompressorView::numBands; ++band)
    {
        const int base = band * VMultiBandCompressor::settingsPerBand;
        // The threshold is a number field in decibels here, a knob in the compressor editor.
        table.push_back (VDynamicsControls::knob (base + Setting::ratioSetting, nullptr, ""));
        table.push_back (VParameterEditor::number (base + Setting::thresholdSetting, nullptr, {}, {}, thresholdStep, " dB"));
        table.push_back (VDynamicsControls::time (base + Setting::attackSetting, nullptr));
        table.push_back (VDynamicsControls::time (base + Setting::releaseSetting, nullptr));
        table.push_back (VDynamicsControls::knob (base + Setting::makeUpSetting, nullptr, " dB"));
    }
    for (int k = 0; k < VMultiBandCompressorView::numCrossovers; ++k)
        table.push_back (VParameterEditor::number (VMultiBandCompressor::firstCrossoverIndex + k, nullptr, {}, {},
                                                   crossoverStep, " Hz"));
    return table;
}
} // namespace

VMultiBandCompressorView::VMultiBandCompressorView (VMultiBandCompressor& p)
    : VParameterEditor (p, controlTable(), editorWidth, editorHeight), compressor (p)
{
    // A crossover the processor would ignore at this rate (above 0.48 of it) cannot be chosen.
    crossoverMaximum = juce::jmin (crossoverLimit, std::floor (VMultiBandCompressor::crossoverRateLimit * p.getSpectrumSampleRate()));
    // The 0.2 skew gives low frequencies most of the travel: with a 20000 Hz maximum, the middle
    // of the slider is about 644 Hz. The value is set again, silently, because range and skew have
    // just changed; the parameter is not written.
    for (int k = 0; k < numCrossovers; ++k)
    {
        auto& slider = getCrossover (k);
        slider.setRange (crossoverMinimum, crossoverMaximum, crossoverStep);
        slider.setSkewFactor (crossoverSkew, false);
        if (const auto* parameter = slider.getParameter())
            slider.setValue (parameter->getPlainValue(), juce::dontSendNotification);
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
    // Needed here because a resize during the base constructor cannot reach this class's override,
    // and the layout uses the scope, captions and band labels created above.
    resized();
    setWantsKeyboardFocus (true);
}

VMultiBandCompressorView::~VMultiBandCompressorView()
{
    // The scope was built with a reference to this editor, so it goes first, while the other
    // members still exist.
    scope.reset();
}

// Returns null for a band out of range or a setting without a control. The layout and paint code
// uses the result unchecked, so it may ask only for settings listed in bandSettings.
juce::Slider* VMultiBandCompressorView::getControl (int band, int setting) const
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return nullptr;
    const int control = controlOf (band, setting);
    return control < 0 ? nullptr : &getSlider (control);
}

VParamNumberSlider& VMultiBandCompressorView::getCrossover (int k) const
{
    // The cast throws if the table entry is not a number slider, so crossovers must stay number
    // controls.
    return dynamic_cast<VParamNumberSlider&> (getControl (firstCrossoverControl + k));
}

int VMultiBandCompressorView::getCrossoverMarkX (int k) const
{
    const auto area = scope->getScopeBounds();
    // Half the sample rate is the right edge of the spectrum's frequency axis.
    const auto maxFrequency = (float) (compressor.getSpectrumSampleRate() / 2.0);
    return area.getX() + (int) frequencyToPosition ((float) getCrossover (k).getValue(), (float) area.getWidth(), maxFrequency);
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
        const int x = columnX + columnStep * band;
        const int attack = attackX + columnStep * band;
        getControl (band, Setting::attackSetting)->setBounds (attack, timesRow, sliderWidth, rowHeight);
        getControl (band, Setting::releaseSetting)->setBounds (attack + sliderWidth + releaseGap, timesRow, sliderWidth, rowHeight);
        getControl (band, Setting::thresholdSetting)->setBounds (x, thresholdRow, sliderWidth, rowHeight);
        getControl (band, Setting::ratioSetting)->setBounds (x, ratioRow - knobRaise, VDynamicsControls::knobWidth,
                                                             VDynamicsControls::knobHeight);
        getControl (band, Setting::makeUpSetting)->setBounds (x, gainRow - knobRaise, VDynamicsControls::knobWidth,
                                                              VDynamicsControls::knobHeight);
    }

    // Each crossover box centred between the threshold sliders of the two bands it divides.
    for (int k = 0; k < numCrossovers; ++k)
    {
        // With thresholds at 175 to 225 and 315 to 365 the middle is 270, so the box spans 240 to
        // 300. paint repeats this formula to put the separator on the same line.
        const int middle = (getControl (k, Setting::thresholdSetting)->getRight()
                            + getControl (k + 1, Setting::thresholdSetting)->getX()) / 2;
        getCrossover (k).setBounds (middle - crossoverWidth / 2, crossoverRow, crossoverWidth, rowHeight);
    }

    // Band names centred under the threshold sliders, below the gain knobs.
    const int labelTop = getControl (0, Setting::makeUpSetting)->getBottom() + bandLabelGap;
    for (int band = 0; band < numBands; ++band)
    {
        const int centre = getControl (band, Setting::thresholdSetting)->getBounds().getCentreX();
        bandLabels[(size_t) band]->setBounds (centre - bandLabelWidth / 2, labelTop, bandLabelWidth, rowHeight);
    }
}

void VMultiBandCompressorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));

    // Thin separators between the band columns.
    g.setColour (juce::Colour (separatorColour));
    // The separators start at the attack and release row, leaving the crossover boxes above them
    // uncrossed.
    const int top = captions[timesCaption]->getY(), bottom = bandLabels[0]->getBottom();
    if (bottom > top)
        for (int k = 0; k < numCrossovers; ++k)
        {
            const int x = (getControl (k, Setting::thresholdSetting)->getRight()
                           + getControl (k + 1, Setting::thresholdSetting)->getX()) / 2;
            g.fillRect (x, top, 1, bottom - top);
        }

    // The grid and the crossover marks belong to the spectrum only; the separators above are drawn
    // either way.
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

// The limits themselves count as keeping the spacing. The first crossover has no lower neighbour
// and the last no upper one, so that side passes.
bool VMultiBandCompressorView::keepsSpacing (int k, double value) const
{
    const bool aboveLower = k == 0 || value >= getCrossover (k - 1).getValue() * aboveLowerFactor;
    const bool belowUpper = k == numCrossovers - 1 || value <= getCrossover (k + 1).getValue() * belowUpperFactor;
    return aboveLower && belowUpper;
}

// Moves the value to the nearest limit its neighbours allow. The upper limit is applied last and
// wins if both cannot be met. Each limit is itself held within the slider's range, so near the
// ends the result can be closer to a neighbour than the factors ask.
double VMultiBandCompressorView::correctedCrossover (int k) const
{
    double value = getCrossover (k).getValue();
    if (k > 0)
    {
        const double lowest = getCrossover (k - 1).getValue() * aboveLowerFactor;
        if (value < lowest)
            value = lowest < crossoverMaximum ? lowest : crossoverMaximum;
    }
    if (k < numCrossovers - 1)
    {
        const double highest = getCrossover (k + 1).getValue() * belowUpperFactor;
        if (value > highest)
            value = highest > crossoverMinimum ? highest : crossoverMinimum;
    }
    return value;
}

void VMultiBandCompressorView::userChanged (int control, float plainValue)
{
    const int k = control - firstCrossoverControl;
    // Band controls give a negative k and are written straight away.
    if (k < 0 || keepsSpacing (k, plainValue))
        VParameterEditor::userChanged (control, plainValue);
}

void VMultiBandCompressorView::valueShown (int control)
{
    if (control >= firstCrossoverControl)
        repaint();   // the mark follows the box
}

void VMultiBandCompressorView::dragEnded (int control)
{
    // A value inside the spacing was written while the drag showed it; one beyond it is corrected
    // and written now.
    const int k = control - firstCrossoverControl;
    if (k >= 0 && ! keepsSpacing (k, getCrossover (k).getValue()))
    {
        auto& slider = getCrossover (k);
        slider.setValue (correctedCrossover (k), juce::dontSendNotification);
        // Reads the value back from the slider, so what is written is what the box shows after its
        // range and 1 Hz step are applied.
        VParameterEditor::userChanged (control, (float) slider.getValue());
    }
    repaint();
}
