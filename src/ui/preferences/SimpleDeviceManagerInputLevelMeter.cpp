#include "ui/preferences/SimpleDeviceManagerInputLevelMeter.h"

#include <cmath>

SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager)
    : manager (deviceManager), inputLevel (deviceManager.getInputLevelGetter())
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
    const auto newLevel = (float) inputLevel->getCurrentLevel();
    if (std::abs (newLevel - level) > repaintThreshold)
    {
        level = newLevel;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), skew (level));
}
