#pragma once

#include "ui/controls/VNumberSlider.h"
#include "ui/lookandfeel/VPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VSettings;

/** The "General" page of the preferences: the edit and delete crossfade times and the zoom
    sensitivity. Each slider writes its value into the settings as it moves; opening and closing
    the page writes nothing. */
class VSettingsView : public juce::Component,
                      public juce::Slider::Listener
{
public:
    /** The page shows and writes these settings. */
    explicit VSettingsView (VSettings& settings);
    ~VSettingsView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;

    VNumberSlider& getEditCrossfadeSlider() noexcept { return *editCrossfadeSlider; }
    VNumberSlider& getDeleteCrossfadeSlider() noexcept { return *deleteCrossfadeSlider; }
    VNumberSlider& getZoomSlider() noexcept { return *zoomSlider; }
    juce::Label& getTitleLabel() noexcept { return *titleLabel; }
    juce::Label& getZoomLabel() noexcept { return *zoomLabel; }

    /** Shown when the settings lack a key or hold no finite number for it. */
    static constexpr int fallbackEditCrossfadeMs = 5;
    static constexpr int fallbackDeleteCrossfadeMs = 2;
    static constexpr double fallbackZoomSensitivity = 0.1;

    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
    static constexpr juce::uint32 labelColour = VPalette::caption;

private:
    VSettings& settings;
    std::unique_ptr<juce::Label> titleLabel, editCrossfadeLabel, deleteCrossfadeLabel, zoomLabel;
    std::unique_ptr<VNumberSlider> editCrossfadeSlider, deleteCrossfadeSlider, zoomSlider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSettingsView)
};
