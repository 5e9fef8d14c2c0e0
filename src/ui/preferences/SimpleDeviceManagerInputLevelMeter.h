#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The input level beside the input device box of the device page. While it exists the device
    manager measures its input level; every 50 ms, while shown, the meter repaints when the level
    moved by more than 0.005 (or fell to nothing) and draws it through the look and feel with a
    cube-root skew. Without a running device with inputs it shows no level: the manager keeps the
    last level it measured when no more audio comes. */
class SimpleDeviceManagerInputLevelMeter : public juce::Component,
                                           private juce::Timer
{
public:
    /** deviceLock: held by whatever changes the manager's device (the engine's device lock). */
    SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager, juce::CriticalSection& deviceLock);
    ~SimpleDeviceManagerInputLevelMeter() override;

    void paint (juce::Graphics&) override;

    float getLevel() const noexcept { return level; }
    /** The level as drawn: level^(1/3), so quiet input still shows. */
    static float skew (float level);

    static constexpr int intervalMs = 50;
    static constexpr float repaintThreshold = 0.005f;

private:
    void timerCallback() override;
    /** Whether the manager's device runs with at least one input channel; while another thread
        changes the device, whether the meter showed a level. */
    bool deviceHasInput() const;

    juce::AudioDeviceManager& manager;
    juce::CriticalSection& deviceLock;
    // Holding the meter switches the manager's input measurement on; releasing it, off.
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevel;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};
