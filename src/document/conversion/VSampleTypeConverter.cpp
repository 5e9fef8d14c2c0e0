#include "document/conversion/VSampleTypeConverter.h"

VSampleTypeConverter::VSampleTypeConverter (double sourceRate, double destinationRate, int numChannels)
    : ratio (sourceRate / destinationRate)
{
    for (int i = 0; i < numChannels; ++i)
        interpolators.push_back (std::make_unique<juce::LagrangeInterpolator>());
}

VSampleTypeConverter::~VSampleTypeConverter() = default;

int VSampleTypeConverter::process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const int n = destination.getNumSamples();
    if (scratch.getNumChannels() != 1 || scratch.getNumSamples() != n)
        scratch.setSize (1, n, false, true, true);

    const int numSourceChannels = juce::jmin (source.getNumChannels(), (int) interpolators.size());
    const int numDestinationChannels = destination.getNumChannels();
    int unconsumed = 0;
    // A stream starts at its first source sample: an empty source before it starts nothing.
    const bool interpolates = ratio != 1.0 && (started || source.getNumSamples() > 0);

    if (numDestinationChannels == 1)
    {
        // Mix-down: the mean of all source channels.
        const float gain = 1.0f / (float) source.getNumChannels();
        for (int i = 0; i < numSourceChannels; ++i)
        {
            unconsumed = convertChannel (source, i, n);
            destination.addFrom (0, 0, scratch, 0, 0, n, gain);
        }
    }
    else if (numSourceChannels == 1 && numDestinationChannels > 1)
    {
        unconsumed = convertChannel (source, 0, n);
        for (int d = 0; d < numDestinationChannels; ++d)
            destination.addFrom (d, 0, scratch, 0, 0, n);
    }
    else
    {
        // Channel to channel; surplus source channels are neither converted nor advanced.
        for (int i = 0; i < juce::jmin (numSourceChannels, numDestinationChannels); ++i)
        {
            unconsumed = convertChannel (source, i, n);
            destination.addFrom (i, 0, scratch, 0, 0, n);
        }
    }

    if (interpolates && numSourceChannels > 0)
    {
        started = true;
        advancePosition (n);
    }
    return unconsumed;
}

void VSampleTypeConverter::advancePosition (int numDestinationSamples) noexcept
{
    // The interpolator's own loop: before each sample it takes source samples while the position
    // is 1 or more, then steps on by the ratio.
    auto pos = position;
    for (int i = 0; i < numDestinationSamples; ++i)
    {
        while (pos >= 1.0)
            pos -= 1.0;
        pos += ratio;
    }
    position = pos;
}

int VSampleTypeConverter::getNumDestinationSamplesFor (int numSourceSamples) const noexcept
{
    if (ratio == 1.0)
        return juce::jmax (0, numSourceSamples);
    if (ratio <= 0.0)
        return 0;
    auto pos = position;
    int taken = 0, made = 0;
    if (! started)
    {
        // The start takes the look-ahead of the first destination sample.
        if (numSourceSamples < lookAhead)
            return 0;
        taken = lookAhead;
    }
    for (;;)
    {
        while (pos >= 1.0)
        {
            if (taken == numSourceSamples)
                return made;
            ++taken;
            pos -= 1.0;
        }
        ++made;
        pos += ratio;
    }
}

void VSampleTypeConverter::processFinal (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    // Only the samples the source makes without reading past its end.
    const int count = getNumDestinationSamplesFor (source.getNumSamples());
    jassert (count <= destination.getNumSamples());
    if (count <= 0)
        return;
    juce::AudioBuffer<float> part (destination.getArrayOfWritePointers(), destination.getNumChannels(), 0,
                                   juce::jmin (count, destination.getNumSamples()));
    process (source, part);
}

int VSampleTypeConverter::convertChannel (const juce::AudioBuffer<float>& source, int channel, int n)
{
    scratch.clear();
    const float* input = source.getReadPointer (channel);
    int available = source.getNumSamples();

    if (ratio == 1.0)
    {
        // The same rate: every destination sample is its source sample.
        scratch.copyFrom (0, 0, input, juce::jmin (n, available));
        return juce::jmax (0, available - n);
    }

    auto& interpolator = *interpolators[(size_t) channel];
    if (! started)
    {
        if (available <= 0)
            return 0;
        // The history before the stream holds its first sample, and the interpolator's delay is
        // taken now: the first destination sample is the first source sample.
        const float first = input[0];
        const float warmUp[] = { first, first, first, available > 1 ? input[1] : first };
        float discarded[4];
        interpolator.process (1.0, warmUp, discarded, 4);
        const int skipped = juce::jmin (lookAhead, available);
        input += skipped;
        available -= skipped;
    }

    static const float silence = 0.0f;
    if (available <= 0)
    {
        // Nothing left to read: the stream goes on with zeros.
        interpolator.process (ratio, &silence, scratch.getWritePointer (0), n, 1, 0);
        return 0;
    }

    // With wrap-around 0 the interpolator feeds zeros rather than reading past the source.
    const int used = interpolator.process (ratio, input, scratch.getWritePointer (0), n, available, 0);
    return juce::jmax (0, available - used);
}

void VSampleTypeConverter::reset()
{
    for (auto& interpolator : interpolators)
        interpolator->reset();
    position = 1.0;
    started = false;
}
