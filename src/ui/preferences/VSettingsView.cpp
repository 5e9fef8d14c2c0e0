/*
 * Shows three stored settings as number sliders and writes a slider's value back when it changes.
 * The constructor reads and checks the stored text, using a fallback where needed, and names each
 * slider after its setting key, so the change callback can use the name as the key. Crossfade
 * times are written as whole milliseconds, while zoom is stored as a fraction and shown in
 * percent.
 */
#include "ui/preferences/VSettingsView.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/lookandfeel/VLookAndFeel.h"

#include <cmath>

namespace
{
constexpr int labelX = 20, labelWidth = 260, labelHeight = 26, labelTop = 15, labelGap = 6;
// sliderRightInset reaches from the page's right edge to the slider's left edge: 70 less the width
// of 50 leaves a margin of 20, the same as labelX on the left.
constexpr int sliderRightInset = 70, sliderWidth = 50, sliderHeight = 20, sliderDrop = 3;
constexpr int ruleDrop = 3;
constexpr double zoomPercent = 100.0;

/** The stored number of a key, or the fallback when the file lacks it or holds no finite number
    ("nan", "inf" would otherwise reach the slider or be read as 0). */
double storedValue (VSettings& settings, const char* key, double fallback)
{
    if (! settings.containsKey (key))
        return fallback;
    const auto text = settings.getValue (key).trim();
    const double value = text.getDoubleValue();
    // Text without a number parses as 0, so a digit is required: "abc" gives the fallback, while
    // "0" is kept as a real zero.
    const bool isNumber = text.isNotEmpty() && text.containsAnyOf ("0123456789");
    return isNumber && std::isfinite (value) ? value : fallback;
}

std::unique_ptr<juce::Label> makeLabel (const juce::String& text, juce::Colour colour, const juce::Font& font)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setColour (juce::Label::textColourId, colour);
    label->setFont (font);
    label->setJustificationType (juce::Justification::centredLeft);
    return label;
}

std::unique_ptr<VNumberSlider> makeSlider (juce::Slider::Listener* listener, const char* name, double minimum,
                                           double value, const juce::String& suffix)
{
    auto slider = std::make_unique<VNumberSlider> (listener);
    // The range must be set first, because setValue clamps to it: a stored 250 shows as 100. As no
    // notification is sent, the settings keep their 250 until the slider is changed.
    slider->setRange (minimum, 100.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setTextValueSuffix (suffix);
    slider->setName (name);
    return slider;
}
} // namespace

VSettingsView::VSettingsView (VSettings& settingsToUse) : settings (settingsToUse)
{
    const bool chinese = VLookAndFeel::isChineseLanguage();
    // withHeight returns a copy, so the look and feel's shared font keeps its own height.
    const auto baseFont = chinese ? VLookAndFeel::getInstance()->typefaceFont : juce::Font();
    const auto titleFont = baseFont.withHeight (chinese ? 17.0f : 15.0f);
    const auto labelFont = baseFont.withHeight (chinese ? 16.0f : 13.0f);

    titleLabel = makeLabel (TRANS ("Edit and View"), juce::Colours::white, titleFont);
    editCrossfadeLabel = makeLabel (TRANS ("Edit and processor crossfade/smooth time"), juce::Colour (labelColour), labelFont);
    deleteCrossfadeLabel = makeLabel (TRANS ("Delete crossfade/smooth time"), juce::Colour (labelColour), labelFont);
    zoomLabel = makeLabel (TRANS ("Zoom sensitivity"), juce::Colour (labelColour), labelFont);
    for (auto* label : { titleLabel.get(), editCrossfadeLabel.get(), deleteCrossfadeLabel.get(), zoomLabel.get() })
        addAndMakeVisible (label);

    const double editMs = storedValue (settings, VSettingKeys::editCrossfadeTime, fallbackEditCrossfadeMs);
    const double deleteMs = storedValue (settings, VSettingKeys::deleteCrossfadeTime, fallbackDeleteCrossfadeMs);
    const double zoom = storedValue (settings, VSettingKeys::zoomSensitivity, fallbackZoomSensitivity);
    // The cast drops the fraction, so 5.9 shows as 5; the slider's step of 1 alone would round it
    // to 6.
    editCrossfadeSlider = makeSlider (this, VSettingKeys::editCrossfadeTime, 0.0, (double) (int) editMs, " ms");
    deleteCrossfadeSlider = makeSlider (this, VSettingKeys::deleteCrossfadeTime, 0.0, (double) (int) deleteMs, " ms");
    // A stored 0.1 shows as 10 %; anything below 0.01 is raised to the slider's minimum of 1 %.
    zoomSlider = makeSlider (this, VSettingKeys::zoomSensitivity, 1.0, zoom * zoomPercent, " %");
    // Each field is a Tab stop of its own, outlined while it has the focus.
    for (auto* slider : { editCrossfadeSlider.get(), deleteCrossfadeSlider.get(), zoomSlider.get() })
    {
        slider->setWantsKeyboardFocus (true);
        addAndMakeVisible (slider);
    }

    setWantsKeyboardFocus (true);
}

VSettingsView::~VSettingsView() = default;

void VSettingsView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    const int w = getWidth();
    // The rule runs from 20 to w - 20, so the page must be wider than 40 for it to have any
    // length. Its y is 15 + 26 + 3 = 44, in the gap between the title and the next label at 47.
    if (w - 20 > 20)
    {
        g.setColour (juce::Colour (labelColour));
        g.fillRect (labelX, titleLabel->getBottom() + ruleDrop, w - 40, 1);
    }
}

void VSettingsView::resized()
{
    const int w = getWidth();
    int y = labelTop;
    // Each row takes 26 + 6 = 32, which gives y = 15, 47, 79 and 111. The sliders take their y
    // from these labels, so the labels must be placed first.
    for (auto* label : { titleLabel.get(), editCrossfadeLabel.get(), deleteCrossfadeLabel.get(), zoomLabel.get() })
    {
        label->setBounds (labelX, y, labelWidth, labelHeight);
        y += labelHeight + labelGap;
    }
    editCrossfadeSlider->setBounds (w - sliderRightInset, editCrossfadeLabel->getY() + sliderDrop, sliderWidth, sliderHeight);
    deleteCrossfadeSlider->setBounds (w - sliderRightInset, deleteCrossfadeLabel->getY() + sliderDrop, sliderWidth, sliderHeight);
    zoomSlider->setBounds (w - sliderRightInset, zoomLabel->getY() + sliderDrop, sliderWidth, sliderHeight);
}

void VSettingsView::sliderValueChanged (juce::Slider* slider)
{
    // The slider's name is the key to write. The zoom branch undoes the constructor's scaling, so
    // 25 % is written as 0.25.
    if (slider == editCrossfadeSlider.get() || slider == deleteCrossfadeSlider.get())
        settings.setValue (slider->getName(), (int) slider->getValue());
    else if (slider == zoomSlider.get())
        settings.setValue (slider->getName(), slider->getValue() / zoomPercent);
}
