#pragma once

#include "processors/analysis/VPhasescope.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/lookandfeel/VPalette.h"

#include <vector>

/** The Phasescope's editor: a goniometer of the last 10 ms of the first two channels (turned by
    45°, so mono is a vertical line) drawn as a line or as dots, and the correlation of the last
    500 ms as a marker from −1 (left) to +1 (right). Two 25 ms timers copy the analyser's published
    rings; the copies take the rings' lengths, so they follow a change of the sample rate. Message
    thread only. */
class VPhasescopeView : public juce::AudioProcessorEditor,
                        private juce::MultiTimer,
                        private juce::ComboBox::Listener
{
public:
    static constexpr int viewWidth = 400, viewHeight = 420;
    static constexpr int goniometerTimer = 0, correlationTimer = 1, timerIntervalMs = 25;
    static constexpr int lineId = 1, dotId = 2;
    static constexpr juce::uint32 outlineColour = VPalette::scopeOutline, traceColour = VPalette::curve;

    explicit VPhasescopeView (VPhasescope&);
    ~VPhasescopeView() override;

    /** Pearson's correlation of two equally long signals; 0 when either is constant. */
    static float correlationOf (const std::vector<float>& left, const std::vector<float>& right);

    float getCorrelation() const noexcept { return correlation; }
    juce::Rectangle<float> getGoniometerArea() const noexcept { return goniometerArea; }
    juce::Rectangle<float> getCorrelationArea() const noexcept { return correlationArea; }
    /** The correlation marker for the current value. */
    juce::Rectangle<int> getCorrelationMarker() const noexcept;
    /** A sample pair's point on the goniometer. */
    juce::Point<float> goniometerPoint (float left, float right) const noexcept;
    juce::ComboBox& getDisplayBox() noexcept { return displayBox; }
    VLabel& getGoniometerLabel() noexcept { return goniometerLabel; }
    VLabel& getCorrelationLabel() noexcept { return correlationLabel; }
    /** The lengths of the current copies (goniometer, correlation). */
    int getGoniometerLength() const noexcept { return (int) goniometerLeft.size(); }
    int getCorrelationLength() const noexcept { return (int) correlationLeft.size(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void drawGoniometer (juce::Graphics&) const;

    VPhasescope& processor;
    VPhasescope::Snapshot snapshot;
    std::vector<float> goniometerLeft, goniometerRight, correlationLeft, correlationRight;
    int writeIndex = 0;
    int channelCount = 2;
    float correlation = 0.0f;
    const juce::Rectangle<float> goniometerArea { 75.0f, 40.0f, 250.0f, 250.0f };
    const juce::Rectangle<float> correlationArea { 75.0f, 350.0f, 250.0f, 20.0f };
    VParamComboBox displayBox;
    VLabel goniometerLabel, correlationLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VPhasescopeView)
};
