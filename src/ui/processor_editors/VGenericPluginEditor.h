#pragma once

#include "ui/lookandfeel/VPalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The editor of a plug-in without an interface of its own: one row per parameter, its name, a
    slider and its value as the plug-in writes it (at most three decimals), in the look of the
    other processor windows. A click on the value lets the user type a new one, which is taken
    when the plug-in then shows it and refused otherwise. */
class VGenericPluginEditor : public juce::AudioProcessorEditor,
                             private juce::Timer
{
public:
    explicit VGenericPluginEditor (juce::AudioProcessor& processor);
    ~VGenericPluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The value text: the plug-in's own text, its number cut to maxDecimals when it has more. */
    static juce::String formatValueText (const juce::String& text);

    int getNumRows() const noexcept { return (int) rows.size(); }
    juce::Slider& getSlider (int row);
    juce::Label& getValueLabel (int row);

    static constexpr int maxDecimals = 3;
    static constexpr int rowHeight = 28;
    static constexpr int nameWidth = 150;
    static constexpr int valueWidth = 110;
    static constexpr int editorWidth = 520;
    static constexpr int margin = 10;
    static constexpr int maxVisibleRows = 16;
    static constexpr juce::uint32 backgroundColour = VPalette::panelBackground, textColour = VPalette::text,
                                  accentColour = VPalette::accent, boxColour = VPalette::wellBackground;

private:
    struct Row;
    void timerCallback() override;

    std::vector<std::unique_ptr<Row>> rows;
    juce::Component content;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VGenericPluginEditor)
};
