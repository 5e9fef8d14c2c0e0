#include "VSingleBandCompressorView.h"

#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VLookAndFeel.h"
#include "ui/processor_editors/VDynamicsControls.h"
#include "ui/processor_editors/VEditorCaption.h"
#include "ui/processor_editors/VEditorWriteBack.h"

namespace
{
using Setting = VSingleBandCompressor::Setting;

constexpr const char* captionTexts[] = { "Attack", "Release", "Ratio", "Threshold", "Gain" };
enum Caption { attackCaption, releaseCaption, ratioCaption, thresholdCaption, gainCaption };
constexpr int knobGap = 10;
} // namespace

VSingleBandCompressorView::VSingleBandCompressorView (VSingleBandCompressor& p)
    : juce::AudioProcessorEditor (p), compressor (p)
{
    setLookAndFeel (VLookAndFeel::getInstance());

    // Kinds 0, 1, 2, 3 and 6 in this order; "TRMS" and "TLookAhead" have no control.
    controls[Setting::ratioSetting] = VDynamicsControls::makeKnob (p, Setting::ratioSetting, "", *this);
    controls[Setting::thresholdSetting] = VDynamicsControls::makeKnob (p, Setting::thresholdSetting, " dB", *this);
    controls[Setting::attackSetting] = VDynamicsControls::makeNumberSlider (p, Setting::attackSetting, *this);
    controls[Setting::releaseSetting] = VDynamicsControls::makeNumberSlider (p, Setting::releaseSetting, *this);
    controls[Setting::makeUpSetting] = VDynamicsControls::makeKnob (p, Setting::makeUpSetting, " dB", *this);
    for (auto& control : controls)
        if (control != nullptr)
            addAndMakeVisible (*control);

    for (auto* text : captionTexts)
    {
        captions.push_back (std::make_unique<VLabel>());
        VEditorCaption::show (*this, *captions.back(), TRANS (text));
    }

    scope = std::make_unique<VDynamicsScopeArea> (*this, p);
    setSize (editorWidth, editorHeight);
    setWantsKeyboardFocus (true);
}

VSingleBandCompressorView::~VSingleBandCompressorView()
{
    scope.reset();
    for (auto& control : controls)
        if (control != nullptr)
            control->removeListener (this);
    setLookAndFeel (nullptr);
}

juce::Slider* VSingleBandCompressorView::getControl (int setting) const
{
    return juce::isPositiveAndBelow (setting, (int) controls.size()) ? controls[(size_t) setting].get() : nullptr;
}

void VSingleBandCompressorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (VDynamicsControls::backgroundColour));
    scope->paintGrid (g);
}

void VSingleBandCompressorView::resized()
{
    scope->layout (editorWidth);
    const auto rows = VDynamicsControls::layoutTimes (scope->getScopeBounds(), *captions[attackCaption], *controls[Setting::attackSetting],
                                                      *captions[releaseCaption], *controls[Setting::releaseSetting]);

    // Threshold, ratio and gain knobs, each right of its caption.
    int x = rows.knobRowLeft;
    const std::pair<Caption, Setting> knobs[] = { { thresholdCaption, Setting::thresholdSetting },
                                                  { ratioCaption, Setting::ratioSetting },
                                                  { gainCaption, Setting::makeUpSetting } };
    for (const auto& [caption, setting] : knobs)
        x = VDynamicsControls::placeKnob (*captions[(size_t) caption], *controls[(size_t) setting], x, rows.knobTop, knobGap);
}

void VSingleBandCompressorView::sliderValueChanged (juce::Slider* slider)
{
    const juce::ScopedLock sl (compressor.getProcessorLock());
    for (int setting = 0; setting < (int) controls.size(); ++setting)
        if (controls[(size_t) setting].get() == slider)
        {
            VEditorWriteBack::write (compressor, setting, (float) slider->getValue(), false, (float) (slider->getInterval() / 2.0));
            return;
        }
}
