#pragma once

#include <juce_graphics/juce_graphics.h>

/** The path of the Doppler processor as its pad draws it: the listener's centre and the pad's size
    in pad pixels (written by the pad's layout), and the path's points normalised to 0 ... 1
    across the pad (y grows downwards), guarded by their own lock. */
struct VPathData
{
    // The editor lays the pad out at 400 by 200 pixels with the listener 7 pixels above the
    // bottom edge; these are the values until a pad says otherwise.
    float listenerX = 200.0f, listenerY = 193.0f;
    float padWidth = 400.0f, padHeight = 200.0f;

    void addPoint (juce::Point<float> p)
    {
        const juce::ScopedLock sl (lock);
        points.add (p);
    }

    void setPoint (int index, juce::Point<float> p)
    {
        const juce::ScopedLock sl (lock);
        if (juce::isPositiveAndBelow (index, points.size()))
            points.set (index, p);
    }

    void removePoint (int index)
    {
        const juce::ScopedLock sl (lock);
        if (juce::isPositiveAndBelow (index, points.size()))
            points.remove (index);
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        points.clear();
    }

    juce::Array<juce::Point<float>> getPoints() const
    {
        const juce::ScopedLock sl (lock);
        return points;
    }

private:
    juce::CriticalSection lock;
    juce::Array<juce::Point<float>> points;
};
