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
    const bool interpolates = source.getNumSamples() != n;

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
        advancePosition (n);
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
    if (ratio <= 0.0)
        return 0;
    auto pos = position;
    int taken = 0, made = 0;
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

int VSampleTypeConverter::convertChannel (const juce::AudioBuffer<float>& source, int channel, int n)
{
    scratch.clear();
    const int available = source.getNumSamples();

    if (available == n)
    {
        // A block of the destination's length passes unchanged, whatever the ratio.
        scratch.copyFrom (0, 0, source, channel, 0, n);
        return 0;
    }

    // With wrap-around 0 the interpolator feeds zeros rather than reading past the source.
    const int used = interpolators[(size_t) channel]->process (ratio, source.getReadPointer (channel),
                                                                 scratch.getWritePointer (0), n, available, 0);
    return juce::jmax (0, available - used);
}

void VSampleTypeConverter::reset()
{
    for (auto& interpolator : interpolators)
        interpolator->reset();
    position = 1.0;
}
