#pragma once

#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VMeterDisplay.h"
#include "ui/controls/VLabel.h"
#include "ui/processor_editors/VPeakMeterStrip.h"

/** The narrow strip beside the waveform that shows the played signal's true peak per channel on a
    -60 to 0 dB scale: smoothed bars, slowly falling peak markers and clip indicators that stay lit
    until clicked. Polls the level meter's engine every 30 ms while running; after stop the bars
    fall and the timer ends once every marker is below -60 dB. */
class VAudioEngine;

class VLevelMeterView : public juce::AudioProcessorEditor,
                        public VMeterDisplay,
                        private juce::Timer,
                        private juce::Button::Listener,
                        private juce::ChangeListener,
                        private juce::AsyncUpdater
{
public:
    static constexpr int timerIntervalMs = 30;
    static constexpr int defaultWidth = 50, defaultHeight = 800;
    static constexpr int meterX = 6, meterY = 39;

    /** The bars show peaks while the engine plays or records. */
    VLevelMeterView (VLevelMeter&, VAudioEngine& engine);
    ~VLevelMeterView() override;

    /** Starts the 30 ms polling. */
    void start();
    /** The heading names what the bars measure: the input while recording, else the output. */
    void setMeasuresInput (bool input);
    /** Lets the bars fall; the timer stops by itself once every marker is below -60 dB. */
    void stop();
    bool isRunning() const noexcept { return running; }
    bool isPolling() const { return isTimerRunning(); }

    void resetMeter() override;
    void resetClipIndicators();
    void updateDecayCoefficients() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The scale images follow the pixel density of the window the view lands in. */
    void parentHierarchyChanged() override { resized(); }

    const VPeakMeterStrip& getStrip() const noexcept { return strip; }
    juce::Rectangle<int> getMeterArea() const noexcept { return meterArea; }
    int getColumnWidth() const noexcept { return columnWidth; }
    bool showsScale() const noexcept { return hasScale; }
    /** The narrowest width at which the view draws its dB scale beside its current channels; the
        view lays out its parent again when its channel count changes. */
    int getWidthWithScale();
    const VPeakMeterStrip::Ticks& getTicks() const noexcept { return ticks; }
    juce::CriticalSection& getLock() noexcept { return lock; }

protected:
    /** The linear peak of a channel to show: the engine's true peak while the audio engine plays
        or records, else 0. */
    virtual float readPeak (int channel) const;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void rebuildChannels();
    /** The width of the scale column and the margins beside the bars. */
    static int scaleSpace();

    VLevelMeter& meter;
    VAudioEngine& engine;
    VLabel titleLabel;
    VPeakMeterStrip strip { *this, *this };
    VPeakMeterStrip::Ticks ticks;
    juce::Image scaleImage;
    juce::Rectangle<int> meterArea { meterX, meterY, 0, 0 };
    int columnWidth = 0;
    int labelWidth = 29;
    bool hasScale = true;
    bool running = false;
    std::vector<float> peaks;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLevelMeterView)
};
