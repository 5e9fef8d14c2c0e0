#include "ui/preferences/SimpleDeviceManagerInputLevelMeter.h"

#include <cmath>

SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager,
                                                                        juce::CriticalSection& lock)
    : manager (deviceManager), deviceLock (lock), inputLevel (deviceManager.getInputLevelGetter())
{
    startTimer (intervalMs);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter()
{
    stopTimer();
}

float SimpleDeviceManagerInputLevelMeter::skew (float value)
{
    return value > 0.0f ? std::cbrt (value) : 0.0f;
}

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (! isShowing())
    {
        level = 0.0f;
        return;
    }
    const auto newLevel = deviceHasInput() ? (float) inputLevel->getCurrentLevel() : 0.0f;
    // Drawn with a cube root, a level below the threshold still shows: it is cleared whenever
    // the level falls to nothing.
    if (std::abs (newLevel - level) > repaintThreshold || (newLevel == 0.0f && level != 0.0f))
    {
        level = newLevel;
        repaint();
    }
}

bool SimpleDeviceManagerInputLevelMeter::deviceHasInput() const
{
    // Never waits: while another thread changes the device the meter goes on as it was.
    const juce::ScopedTryLock sl (deviceLock);
    if (! sl.isLocked())
        return level > 0.0f;
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && ! device->getActiveInputChannels().isZero();
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), skew (level));
}
