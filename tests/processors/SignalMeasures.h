#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace klangorn::test
{
/** Frequency of a steady tone from its rising zero crossings over [from, to). */
inline double zeroCrossingFrequency (const juce::AudioBuffer<float>& buffer, int channel, int from, int to, double rate)
{
    int first = -1, last = -1, count = 0;
    for (int i = juce::jmax (1, from); i < to; ++i)
    {
        if (buffer.getSample (channel, i - 1) < 0.0f && buffer.getSample (channel, i) >= 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * rate / (double) (last - first) : 0.0;
}

/** The lag in [-maxLag, maxLag] at which b best matches a over [from, to): b[i + lag] ~ a[i]. */
inline int bestLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from, int to, int maxLag)
{
    int best = 0;
    double bestValue = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) a.getSample (channel, i) * (double) b.getSample (channel, i + lag);
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

/** Root mean square of one channel over [from, to). */
inline double rmsOf (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / juce::jmax (1, to - from));
}
} // namespace klangorn::test
