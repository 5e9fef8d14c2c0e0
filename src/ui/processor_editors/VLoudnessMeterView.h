#pragma once

#include "processors/meters/VLoudnessMeter.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/processor_editors/VPeakMeterStrip.h"

#include <array>

/** The Loudness Meter's editor: momentary, short-term and integrated loudness and the loudness
    range as bars with readouts on a 0 to -40 LUFS scale, their 60-second history, and a true or
    sample peak meter with the highest peak so far. Reads the analyser's engine on two timers
    (40 ms for bars and readouts, 200 ms for the history). At 8000 Hz or below it is disabled and
    says that the rate is not supported. */
class VAudioEngine;

class VLoudnessMeterView : public juce::AudioProcessorEditor,
                           private juce::MultiTimer,
                           private juce::Button::Listener,
                           private juce::ComboBox::Listener,
                           private juce::ChangeListener
{
public:
    static constexpr int viewWidth = 660, viewHeight = 460;
    static constexpr int peakTimer = 0, historyTimer = 1;
    static constexpr int peakTimerMs = 40, historyTimerMs = 200;
    static constexpr float loudnessTop = 0.0f, loudnessBottom = -40.0f;
    static constexpr float maxPeakReset = -150.0f;
    /** The readout of a level that does not exist: no loudness measured, no peak since the reset. */
    static constexpr const char* silenceText = "-inf";
    static constexpr int historyLength = 300;
    static constexpr int truePeakId = 1, samplePeakId = 2;
    static constexpr const char* unsupportedRateText = "Current samplerate is not supported.";

    /** The peaks show while the engine plays. */
    VLoudnessMeterView (VLoudnessMeter&, VAudioEngine& engine);
    ~VLoudnessMeterView() override;

    /** The values the view shows, as the engine reports them (LUFS; -300 when not measured). */
    struct Loudness
    {
        double momentary = -300.0, shortTerm = -300.0, integrated = -300.0, rangeLow = -300.0, rangeHigh = -300.0;
    };

    enum Readout { momentaryReadout = 0, shortTermReadout, integratedReadout, rangeReadout, peakReadout, numReadouts };
    enum History { momentaryHistory = 0, shortTermHistory, integratedHistory, rangeLowHistory, rangeHighHistory, numHistories };

    /** The text a readout shows now: "%.2f" of its value, silenceText where there is none. */
    juce::String getReadoutText (Readout) const;
    juce::Rectangle<int> getReadoutArea (Readout) const;
    void drawReadout (juce::Graphics&, Readout) const;
    /** The bar of a loudness value: full at 0, empty at -40 or below. */
    static juce::Rectangle<float> loudnessBar (float value, float barX, juce::Rectangle<int> meterArea);
    /** The loudness-range bar from the high to the low percentile. */
    static juce::Rectangle<float> rangeBar (float low, float high, float barX, juce::Rectangle<int> meterArea);

    /** Shifts every history one entry older and stores the current values at index 0. */
    void pushHistory();
    const std::array<float, historyLength>& getHistory (History h) const { return histories[(size_t) h]; }

    float getMaxPeakDb() const noexcept { return maxPeakDb; }
    const VPeakMeterStrip& getStrip() const noexcept { return strip; }
    juce::Rectangle<int> getMeterArea() const noexcept { return meterArea; }
    juce::Rectangle<int> getHistoryArea() const;
    juce::ComboBox& getPeakTypeBox() noexcept { return peakTypeBox; }
    /** Enabled above 8000 Hz, disabled at or below. */
    void updateEnablement();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The scale images follow the pixel density of the window the view lands in. */
    void parentHierarchyChanged() override { resized(); }
    void timerCallback (int timerId) override;

protected:
    /** The linear peak of a channel of the chosen kind while the audio engine plays, else 0. */
    virtual float readPeak (int channel, int peakType) const;
    /** The engine's loudness values, read without its lock. */
    virtual Loudness readLoudness() const;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void rebuildChannels();
    void resetPeakReadout();
    void drawHistory (juce::Graphics&) const;
    juce::Image renderLoudnessScale (float pixelScale) const;

    VLoudnessMeter& processor;
    VAudioEngine& engine;
    VPeakMeterStrip strip { *this, *this };
    VParamComboBox peakTypeBox;
    VLabel peakHeading, momentaryHeading, shortTermHeading, integratedHeading, rangeHeading, unitHeading,
           historyHeading, time0, time20, time40, time60;
    juce::Rectangle<int> meterArea;
    VPeakMeterStrip::Ticks peakTicks, loudnessTicks;
    juce::Image peakScaleImage, loudnessScaleImage;
    int labelWidth = 29;
    int columnWidth = 0;
    float maxPeakDb = maxPeakReset;
    Loudness shown;
    std::array<std::array<float, historyLength>, numHistories> histories;
    std::vector<float> peaks;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLoudnessMeterView)
};
