/*
 * Each next() call moves the value one frame along the straight line that setTarget() laid out;
 * call reset() first, because a new smoother has ramp length 0 and jumps.
 */
#pragma once

/** A value that moves linearly to a new target over a fixed number of frames. */
struct LinearSmoother
{
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int remaining = 0, rampLength = 0;

    void reset (float value, int rampFrames) noexcept
    {
        current = target = value;
        step = 0.0f;
        remaining = 0;
        rampLength = rampFrames;
    }

    void setTarget (float t) noexcept
    {
        /* Repeating the target during a ramp leaves that ramp running instead of stretching it. */
        if (t == target)
            return;
        target = t;
        if (rampLength <= 0)
        {
            current = t;
            remaining = 0;
            return;
        }
        remaining = rampLength;
        step = (t - current) / (float) rampLength;
    }

    float next() noexcept
    {
        /* Returning target here drops the rounding error that the added steps leave in current. */
        if (remaining <= 0)
            return target;
        --remaining;
        current += step;
        return current;
    }
};
