#include "VNoiseReductionView.h"

#include "processors/spectral/VNoiseReduction.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <cmath>

namespace
{
constexpr juce::uint32 backgroundColour = 0xff33363a;
constexpr juce::uint32 captionColour = 0xff9a9ca1;
constexpr juce::uint32 accentColour = 0xff1993a9;
constexpr double fallbackSampleRate = 44100.0;

struct RowSpec
{
    const char* caption;
    const char* tooltip;
    double step;
    bool advanced;
};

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
constexpr int advancedOrder[] = { VNoiseReductionView::smoothing, VNoiseReductionView::filterWidth,
                                  VNoiseReductionView::filterFactor, VNoiseReductionView::subtractIterations };

constexpr int applyToAllWidth = 180;
constexpr int sliderX = 200, sliderWidth = 400, rowHeight = 20, rowPitch = 30, captionWidth = 150;

int parameterIndex (int channel, int row) { return VNoiseReduction::parametersPerChannel * channel + row; }

/** The value of an array at a fractional bin, between its two neighbours. */
float valueAt (const std::vector<float>& a, double bin)
{
    const auto last = (double) a.size() - 1.0;
    bin = juce::jlimit (0.0, last, bin);
    const auto below = (size_t) std::floor (bin), above = (size_t) std::ceil (bin);
    return a[below] + (a[above] - a[below]) * (float) (bin - std::floor (bin));
}
} // namespace

/** A row's slider. Bound to channel 0's parameter of its row; a refresh from that parameter tells
    the editor instead of notifying listeners as a user move. */
class VNoiseReductionView::RowSlider : public VParamSlider
{
public:
    RowSlider (VNoiseReductionView& o, VNoiseReduction& p, int row) : VParamSlider (p, row), owner (o) {}

protected:
    void refreshFromParameter() override { owner.rowRefreshed(); }

private:
    VNoiseReductionView& owner;
};

VNoiseReductionView::VNoiseReductionView (VNoiseReduction& processor)
    : juce::AudioProcessorEditor (processor), noiseReduction (processor)
{

    for (int row = 0; row < numRows; ++row)
    {
        const auto& spec = rowSpecs[row];
        auto slider = std::make_unique<RowSlider> (*this, processor, row);
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 16);
        slider->setTextBoxIsEditable (true);
        slider->hideScaleTicks();
        if (const auto* parameter = processor.getParameterAt (row))
        {
            slider->setRange (parameter->getMinimum(), parameter->getMaximum(), spec.step);
            slider->setValue (parameter->getPlainValue(), juce::dontSendNotification);
        }
        slider->setTooltip (TRANS (spec.tooltip));
        // Re-estimating the profile takes a moment: once per gesture.
        if (row == smoothing || row == filterWidth || row == filterFactor)
            slider->setChangeNotificationOnlyOnRelease (true);
        slider->addListener (this);
        addChildComponent (*slider);
        slider->setVisible (! spec.advanced);

        auto caption = std::make_unique<VLabel>();
        caption->setText (TRANS (spec.caption), juce::dontSendNotification);
        caption->setColour (juce::Label::textColourId, juce::Colour (captionColour));
        caption->setJustificationType (juce::Justification::centredRight);
        addChildComponent (*caption);
        caption->setVisible (! spec.advanced);

        sliders.push_back (std::move (slider));
        captions.push_back (std::move (caption));
    }

    estimateButton = std::make_unique<juce::TextButton> (TRANS ("Estimate Noise Profile"));
    advancedButton = std::make_unique<juce::TextButton> (TRANS ("Advanced"));
    for (auto* button : { estimateButton.get(), advancedButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (accentColour));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (accentColour));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    channelBox = std::make_unique<juce::ComboBox>();
    for (int c = 0; c < noiseReduction.getNumChannels(); ++c)
        channelBox->addItem (TRANS ("Channel") + " " + juce::String (c + 1), c + 1);
    channelBox->setSelectedId (1, juce::dontSendNotification);
    channelBox->addListener (this);
    addAndMakeVisible (*channelBox);

    channelCaption = std::make_unique<VLabel>();
    channelCaption->setText (TRANS ("Channel") + ": ", juce::dontSendNotification);
    channelCaption->setColour (juce::Label::textColourId, juce::Colour (captionColour));
    channelCaption->setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (*channelCaption);

    applyToAll = std::make_unique<VParamToggleButton> (processor, VNoiseReduction::applyToAllParameterIndex);
    applyToAll->setButtonText (TRANS ("Apply to all channels"));
    applyToAll->setClickingTogglesState (true);
    if (const auto* parameter = processor.getParameterAt (VNoiseReduction::applyToAllParameterIndex))
        applyToAll->setToggleState (parameter->getPlainValue() != 0.0f, juce::dontSendNotification);
    applyToAll->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
    applyToAll->addListener (this);
    addAndMakeVisible (*applyToAll);

    const auto bins = (size_t) noiseReduction.getNumProfileBins();
    minimum.assign (bins, noiseReduction.getNoiseFloorDb());
    maximum = minimum;
    tuned = minimum;
    scale = (float) plotHeight / noiseReduction.getNoiseFloorDb();
    // A profile learnt before the window opened is shown at once (the floor when there is none).
    fetchProfiles();

    setSize (editorWidth, collapsedHeight);
}

VNoiseReductionView::~VNoiseReductionView()
{
    applyToAll->setLookAndFeel (nullptr);
}

juce::Slider& VNoiseReductionView::getSlider (int row) const { return *sliders[(size_t) row]; }
juce::Label& VNoiseReductionView::getCaption (int row) const { return *captions[(size_t) row]; }
juce::Button& VNoiseReductionView::getEstimateButton() const { return *estimateButton; }
juce::Button& VNoiseReductionView::getAdvancedButton() const { return *advancedButton; }
juce::Button& VNoiseReductionView::getApplyToAllButton() const { return *applyToAll; }
juce::ComboBox& VNoiseReductionView::getChannelBox() const { return *channelBox; }

bool VNoiseReductionView::isExpanded() const
{
    return sliders[smoothing]->isVisible();
}

void VNoiseReductionView::resized()
{
    estimateButton->setBounds (50, 15, 150, 22);
    channelCaption->setBounds (450, 15, 90, 22);
    channelBox->setBounds (550, 15, 100, 22);

    auto placeRows = [this] (const int (&order)[4], int top)
    {
        for (int i = 0; i < 4; ++i)
        {
            const int row = order[i];
            sliders[(size_t) row]->setBounds (sliderX, top + rowPitch * i, sliderWidth, rowHeight);
            captions[(size_t) row]->setBounds (sliderX - captionWidth, top + rowPitch * i, captionWidth, rowHeight);
        }
    };
    placeRows (basicOrder, plotTop + plotHeight + 40);
    advancedButton->setBounds (50, captions[(size_t) basicOrder[3]]->getBottom() + 20, 72, 22);
    // Wide enough for the English text, which 150 pixels cut.
    applyToAll->setBounds (plotWidth - 100, advancedButton->getY(), applyToAllWidth, 22);
    placeRows (advancedOrder, advancedButton->getBottom() + 20);
}

int VNoiseReductionView::rowOf (const juce::Slider* slider) const
{
    for (size_t row = 0; row < sliders.size(); ++row)
        if (sliders[row].get() == slider)
            return (int) row;
    return -1;
}

void VNoiseReductionView::showCurrentChannel()
{
    for (int row = 0; row < numRows; ++row)
        if (const auto* parameter = noiseReduction.getParameterAt (parameterIndex (currentChannel, row)))
            sliders[(size_t) row]->setValue (parameter->getPlainValue(), juce::dontSendNotification);
}

void VNoiseReductionView::rowRefreshed()
{
    showCurrentChannel();
    fetchProfiles();
    repaint();
}

void VNoiseReductionView::fetchProfiles()
{
    noiseReduction.getNoiseProfileDb (currentChannel, 0.0f, minimum.data());
    noiseReduction.getNoiseProfileDb (currentChannel, 1.0f, maximum.data());
    recomputeTuned();
}

void VNoiseReductionView::recomputeTuned()
{
    const double t = sliders[profileTuning]->getValue();
    for (size_t k = 0; k < tuned.size(); ++k)
        tuned[k] = (float) ((double) minimum[k] + ((double) maximum[k] - (double) minimum[k]) * t);
}

void VNoiseReductionView::buttonClicked (juce::Button* button)
{
    if (button == estimateButton.get())
    {
        // Learns nothing without a ready current document; the curves are redrawn either way.
        noiseReduction.learnNoiseProfile();
        fetchProfiles();
    }
    else if (button == advancedButton.get())
    {
        const bool expand = ! isExpanded();
        for (const int row : advancedOrder)
        {
            sliders[(size_t) row]->setVisible (expand);
            captions[(size_t) row]->setVisible (expand);
        }
        // The frame view and its window follow the editor's new height.
        editorHeight = expand ? editorHeight + advancedExtra : collapsedHeight;
        setBounds (getX(), getY(), editorWidth, editorHeight);
    }
    else if (button == applyToAll.get())
    {
        // A refresh from the parameter (a preset) writes nothing.
        if (! QMHostParamControl::isUpdating (*applyToAll))
            noiseReduction.setParameterValue (VNoiseReduction::applyToAllParameterIndex,
                                              applyToAll->getToggleState() ? 1.0f : 0.0f, true);
    }
    repaint();
}

void VNoiseReductionView::sliderValueChanged (juce::Slider* slider)
{
    const int row = rowOf (slider);
    if (row < 0)
        return;

    // A control showing its parameter's change (a preset, a reset) writes nothing back.
    const auto value = (float) slider->getValue();
    if (! QMHostParamControl::isUpdating (*slider))
    {
        const bool all = applyToAll->getToggleState();
        const int first = all ? 0 : currentChannel, end = all ? noiseReduction.getNumChannels() : currentChannel + 1;
        for (int c = first; c < end; ++c)
            noiseReduction.setParameterValue (parameterIndex (c, row), value, false);
    }

    if (row == profileTuning)
    {
        recomputeTuned();
    }
    else if (row == smoothing || row == filterWidth || row == filterFactor)
    {
        noiseReduction.updateNoiseProfile();
        fetchProfiles();
    }
    repaint();
}

void VNoiseReductionView::comboBoxChanged (juce::ComboBox* box)
{
    if (box != channelBox.get())
        return;
    currentChannel = juce::jlimit (0, juce::jmax (0, noiseReduction.getNumChannels() - 1), channelBox->getSelectedId() - 1);
    showCurrentChannel();
    fetchProfiles();
    repaint();
}

void VNoiseReductionView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    double sampleRate = noiseReduction.getSampleRate();
    if (! (sampleRate > 0.0))
        sampleRate = fallbackSampleRate;
    const auto nyquist = (float) (sampleRate / 2.0);
    const juce::Rectangle<float> plot ((float) plotLeft, (float) plotTop, (float) plotWidth, (float) plotHeight);
    drawFrequencyGrid (g, plot, { 0, -25, -50, -75, -100, -125, -150 }, nyquist);

    // Bin k of the profile lies at k / (bins - 1) of the way to the Nyquist frequency.
    const double binsToNyquist = (double) tuned.size() - 1.0;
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
    stroke (curve (tuned), accentColour, 2.0f);
    stroke (curve (minimum), 0xffff0000, 1.0f);
    stroke (curve (maximum), 0xffffff00, 1.0f);
}
