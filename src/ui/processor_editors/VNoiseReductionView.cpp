/*
 * Lets the user learn a noise profile, tune its reduction per channel and see the result as curves
 * on a logarithmic frequency axis. The processor holds the profiles; the view keeps copies of the
 * two extremes and blends the tuned curve from them. Estimating, switching channel or showing a
 * new row value refetches those copies and repaints, and paint() draws only from them. The current
 * channel decides which parameters the sliders are bound to and whose profile is fetched, so it
 * has to change before either is refreshed.
 */
#include "VNoiseReductionView.h"

#include "processors/spectral/VNoiseReduction.h"
#include "ui/controls/QMHostParamControl.h"
#include "ui/controls/VSlider.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

#include <cmath>

namespace
{
constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr juce::uint32 accentColour = VPalette::accent;
constexpr double fallbackSampleRate = 44100.0;

struct RowSpec
{
    const char* caption;
    const char* tooltip;
    double step;
    bool advanced;
};

// Indexed by the Row enum, so the entries must stay in its order.
const RowSpec rowSpecs[VNoiseReductionView::numRows] = {
    { "Profile Tuning", "Tunes the noise profile between the minumum and maximum values", 0.01, false },
    { "Smoothing", "Sets the amount of smoothing applied to the noise profile", 0.01, true },
    { "Filter Width", "Sets the filter width for the noise profile", 1.0, true },
    { "Filter Factor", "Sets the quantile of the filter", 0.01, true },
    { "Wiener Gain", "Sets the gain of Wiener filter", 0.1, false },
    { "Spectral Decay", "Sets the amount of spectral decay for each iteration", 0.01, false },
    { "Subtract Strength", "Sets the gain applied to the noise profile for spectral subtraction", 0.01, false },
    { "Subtract Iterations", "Sets how many times the noise profile would be subtracted", 1.0, true },
};

// Top to bottom: the rows always shown, then the advanced ones.
constexpr int basicOrder[] = { VNoiseReductionView::profileTuning, VNoiseReductionView::subtractStrength,
                               VNoiseReductionView::wienerGain, VNoiseReductionView::spectralDecay };
// Must name the same rows that rowSpecs flags as advanced: the flag hides them at construction,
// this list shows and hides them afterwards. A row in only one of the two would stay hidden or
// never collapse.
constexpr int advancedOrder[] = { VNoiseReductionView::smoothing, VNoiseReductionView::filterWidth,
                                  VNoiseReductionView::filterFactor, VNoiseReductionView::subtractIterations };

constexpr int applyToAllWidth = 180;
constexpr int sliderX = 200, sliderWidth = 400, rowHeight = 20, rowPitch = 30, captionWidth = 150;

// Parameters lie channel after channel, each block in Row order: row 2 of channel 1 is
// parametersPerChannel + 2. For channel 0 the index is the row itself.
int parameterIndex (int channel, int row) { return VNoiseReduction::parametersPerChannel * channel + row; }

/** The value of an array at a fractional bin, between its two neighbours. */
float valueAt (const std::vector<float>& a, double bin)
{
    // Needs at least one value. The limit keeps both neighbours inside the array; bin 2.25 gives
    // a[2] plus a quarter of the step to a[3], and a whole bin gives its own value because both
    // neighbours are then the same.
    const auto last = (double) a.size() - 1.0;
    bin = juce::jlimit (0.0, last, bin);
    const auto below = (size_t) std::floor (bin), above = (size_t) std::ceil (bin);
    return a[below] + (a[above] - a[below]) * (float) (bin - std::floor (bin));
}
} // namespace

namespace
{
// The rows start out with channel 0's parameters. Their bounds stay empty because resized() places
// them, and the toggle comes last so that its control index is numRows.
std::vector<VParameterEditor::Control> rowTable()
{
    std::vector<VParameterEditor::Control> table;
    for (int row = 0; row < VNoiseReductionView::numRows; ++row)
        table.push_back ({ row, VParameterEditor::Kind::slider, rowSpecs[row].caption, {}, {}, rowSpecs[row].step });
    table.push_back ({ VNoiseReduction::applyToAllParameterIndex, VParameterEditor::Kind::toggle, nullptr, {}, {}, 1.0, "",
                       true });
    return table;
}
} // namespace

VNoiseReductionView::VNoiseReductionView (VNoiseReduction& processor)
    : VParameterEditor (processor, rowTable(), editorWidth, collapsedHeight), noiseReduction (processor)
{
    for (int row = 0; row < numRows; ++row)
    {
        auto& slider = dynamic_cast<VSlider&> (getSlider (row));
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 16);
        slider.setTextBoxIsEditable (true);
        slider.hideScaleTicks();
        slider.setTooltip (TRANS (rowSpecs[row].tooltip));
        // Re-estimating the profile takes a moment: once per gesture.
        if (row == smoothing || row == filterWidth || row == filterFactor)
            slider.setChangeNotificationOnlyOnRelease (true);
        slider.setVisible (! rowSpecs[row].advanced);
        getCaption (row).setVisible (! rowSpecs[row].advanced);
    }

    estimateButton.setButtonText (TRANS ("Estimate Noise Profile"));
    estimateButton.onClick = [this] { estimate(); };
    advancedButton.setButtonText (TRANS ("Advanced"));
    advancedButton.onClick = [this] { toggleAdvanced(); };
    for (auto* button : { &estimateButton, &advancedButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (accentColour));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (accentColour));
        addAndMakeVisible (*button);
    }

    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; showChosenChannel()
    // subtracts the 1 again.
    for (int c = 0; c < noiseReduction.getNumChannels(); ++c)
        channelBox.addItem (TRANS ("Channel") + " " + juce::String (c + 1), c + 1);
    channelBox.setSelectedId (1, juce::dontSendNotification);
    channelBox.onChange = [this] { showChosenChannel(); };
    addAndMakeVisible (channelBox);

    VEditorCaption::show (*this, channelCaption, TRANS ("Channel") + ": ");

    auto& applyToAll = getApplyToAllButton();
    applyToAll.setButtonText (TRANS ("Apply to all channels"));
    applyToAll.setLookAndFeel (VCheckBoxLookAndFeel::getInstance());

    // All three curves get one value per bin here, before the first fetch writes into them through
    // bare pointers. recomputeTuned() also relies on their equal lengths.
    const auto bins = (size_t) noiseReduction.getNumProfileBins();
    minimum.assign (bins, noiseReduction.getNoiseFloorDb());
    maximum = minimum;
    tuned = minimum;
    // Pixels per dB, measured down from the plot's top: 0 dB lies on the top edge and the noise
    // floor exactly plotHeight below it. A negative floor makes the scale negative, which turns
    // negative levels into downward offsets.
    scale = (float) plotHeight / noiseReduction.getNoiseFloorDb();
    // A profile learnt before the window opened is shown at once (the floor when there is none).
    fetchProfiles();
    // While the base class is being constructed, virtual calls do not reach this class, so the
    // layout is run once here.
    resized();
}

VNoiseReductionView::~VNoiseReductionView()
{
    // A component does not own its look-and-feel, so the toggle lets go of it before it is
    // destroyed.
    getApplyToAllButton().setLookAndFeel (nullptr);
}

bool VNoiseReductionView::isExpanded() const
{
    // The visibility of one advanced row is the whole expanded state, so the advanced rows must be
    // shown and hidden together.
    return getSlider (smoothing).isVisible();
}

void VNoiseReductionView::resized()
{
    estimateButton.setBounds (50, 15, 150, 22);
    channelCaption.setBounds (450, 15, 90, 22);
    channelBox.setBounds (550, 15, 100, 22);

    auto placeRows = [this] (const int (&order)[4], int top)
    {
        for (int i = 0; i < 4; ++i)
        {
            const int row = order[i];
            getSlider (row).setBounds (sliderX, top + rowPitch * i, sliderWidth, rowHeight);
            getCaption (row).setBounds (sliderX - captionWidth, top + rowPitch * i, captionWidth, rowHeight);
        }
    };
    // The basic rows start at 50 + 150 + 40 = 240 and end at 350, which puts the buttons at 370 to
    // 392, inside the collapsed height of 430. The advanced rows then run from 412 to 522, within
    // the expanded 430 + 135 = 565.
    placeRows (basicOrder, plotTop + plotHeight + 40);
    advancedButton.setBounds (50, getCaption (basicOrder[3]).getBottom() + 20, 72, 22);
    // Wide enough for the English text, which 150 pixels cut.
    getApplyToAllButton().setBounds (plotWidth - 100, advancedButton.getY(), applyToAllWidth, 22);
    placeRows (advancedOrder, advancedButton.getBottom() + 20);
}

void VNoiseReductionView::fetchProfiles()
{
    // Tuning 0 and 1 give the two ends of the range, whatever the slider shows; the slider's own
    // position enters only in recomputeTuned().
    noiseReduction.getNoiseProfileDb (currentChannel, 0.0f, minimum.data());
    noiseReduction.getNoiseProfileDb (currentChannel, 1.0f, maximum.data());
    recomputeTuned();
}

void VNoiseReductionView::recomputeTuned()
{
    // Linear in dB: with a minimum of -100, a maximum of -60 and a tuning of 0.25, the bin becomes
    // -90.
    const double t = getSlider (profileTuning).getValue();
    for (size_t k = 0; k < tuned.size(); ++k)
        tuned[k] = (float) ((double) minimum[k] + ((double) maximum[k] - (double) minimum[k]) * t);
}

void VNoiseReductionView::estimate()
{
    // Learns nothing without a ready current document; the curves are redrawn either way.
    noiseReduction.learnNoiseProfile();
    fetchProfiles();
    repaint();
}

void VNoiseReductionView::toggleAdvanced()
{
    // Read before the loop, which changes the very visibility that isExpanded() looks at.
    const bool expand = ! isExpanded();
    for (const int row : advancedOrder)
    {
        getSlider (row).setVisible (expand);
        getCaption (row).setVisible (expand);
    }
    // The frame view and its window follow the editor's new height.
    editorHeight = expand ? editorHeight + advancedExtra : collapsedHeight;
    setBounds (getX(), getY(), editorWidth, editorHeight);
    repaint();
}

void VNoiseReductionView::userChanged (int control, float plainValue)
{
    // The toggle belongs to no channel, so the base class handles it; the rows are written here
    // instead, to one channel or to all.
    if (control == numRows)
    {
        VParameterEditor::userChanged (control, plainValue);
        return;
    }
    const bool all = getApplyToAllButton().getToggleState();
    const int first = all ? 0 : currentChannel, end = all ? noiseReduction.getNumChannels() : currentChannel + 1;
    for (int c = first; c < end; ++c)
        noiseReduction.setParameterValue (parameterIndex (c, control), plainValue, false);
    // Only these rows shape the profile itself. The update follows the loop so that it runs once,
    // with every target channel already written.
    if (control == smoothing || control == filterWidth || control == filterFactor)
        noiseReduction.updateNoiseProfile();
}

void VNoiseReductionView::valueShown (int control)
{
    if (control < numRows)
        fetchProfiles();
    repaint();
}

void VNoiseReductionView::showChosenChannel()
{
    // The inner limit keeps the range valid with no channels, and an empty selection (id 0) falls
    // back to channel 0.
    currentChannel = juce::jlimit (0, juce::jmax (0, noiseReduction.getNumChannels() - 1), channelBox.getSelectedId() - 1);
    for (int row = 0; row < numRows; ++row)
    {
        auto& slider = dynamic_cast<QMHostParamControl&> (getSlider (row));
        // A row that finds no parameter keeps its old value. Setting the value without
        // notification keeps a mere change of channel from counting as an edit.
        if (const auto* parameter = slider.rebind (parameterIndex (currentChannel, row)))
            getSlider (row).setValue (parameter->getPlainValue(), juce::dontSendNotification);
    }
    // Must follow the rebinding, since the tuned curve is computed from the tuning slider's new
    // value.
    fetchProfiles();
    repaint();
}

void VNoiseReductionView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    double sampleRate = noiseReduction.getSampleRate();
    // Written as a negation so that NaN takes the fallback too, as zero does before a rate is
    // known.
    if (! (sampleRate > 0.0))
        sampleRate = fallbackSampleRate;
    const auto nyquist = (float) (sampleRate / 2.0);
    const juce::Rectangle<float> plot ((float) plotLeft, (float) plotTop, (float) plotWidth, (float) plotHeight);
    drawFrequencyGrid (g, plot, { 0, -25, -50, -75, -100, -125, -150 }, nyquist);

    // Bin k of the profile lies at k / (bins - 1) of the way to the Nyquist frequency.
    const double binsToNyquist = (double) tuned.size() - 1.0;
    // The axis runs from 20 Hz to Nyquist. At 44100 Hz that is about 3.04 decades, or 197 pixels
    // each, so the middle column (j = 300) stands for about 664 Hz, some 3% of the way through the
    // bins.
    const double decades = std::log10 ((double) nyquist) - std::log10 (20.0);
    auto curve = [&] (const std::vector<float>& a)
    {
        juce::Path path;
        for (int j = 0; j < plotWidth; ++j)
        {
            const double f = std::pow (10.0, j / ((double) plotWidth / decades) + std::log10 (20.0));
            const double bin = f / (double) nyquist * binsToNyquist;
            const auto y = (float) plotTop + (float) std::nearbyint (valueAt (a, bin) * scale);
            const auto x = (float) (plotLeft + j);
            if (j == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };

    auto stroke = [&g] (const juce::Path& path, juce::uint32 colour, float thickness)
    {
        g.setColour (juce::Colour (colour));
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    // The thin limits are drawn after the thicker tuned curve, so they stay visible where it
    // coincides with one of them, as at tuning 0 or 1.
    stroke (curve (tuned), accentColour, 2.0f);
    stroke (curve (minimum), VPalette::noiseMinimum, 1.0f);
    stroke (curve (maximum), VPalette::noiseMaximum, 1.0f);
}
