#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The input level beside the input device box of the device page. While it exists the device
    manager measures its input level; every 50 ms, while shown, the meter repaints when the level
    moved by more than 0.005 and draws it through the look and feel with a cube-root skew. */
class SimpleDeviceManagerInputLevelMeter : public juce::Component,
                                           private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager);
    ~SimpleDeviceManagerInputLevelMeter() override;

    void paint (juce::Graphics&) override;

    float getLevel() const noexcept { return level; }
    /** The level as drawn: level^(1/3), so quiet input still shows. */
    static float skew (float level);

    static constexpr int intervalMs = 50;
    static constexpr float repaintThreshold = 0.005f;

private:
    void timerCallback() override;

    juce::AudioDeviceManager& manager;
    // Holding the meter switches the manager's input measurement on; releasing it, off.
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevel;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};
