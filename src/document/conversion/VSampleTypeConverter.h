#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** Real-time channel mapping and sample-rate change of audio blocks, cheap enough for the audio
    device's callback. Mixes any layout down to mono, spreads mono to every destination channel and
    passes other layouts channel by channel; the rate changes with one Lagrange interpolator per
    source channel. The destination is added to, never cleared. */
class VSampleTypeConverter
{
public:
    VSampleTypeConverter (double sourceRate, double destinationRate, int numChannels);
    virtual ~VSampleTypeConverter();

    /** Converts the source into the destination (added to its contents) and returns how many
        source samples the last converted channel did not consume; 0 when no channel was
        converted. Called on the audio thread: allocates only when the destination block size
        changes. Source channels beyond the count given to the constructor are ignored. */
    virtual int process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** Forgets the history of every interpolator, for a break in the source stream. */
    virtual void reset();

    /** How many destination samples the next process can make from that many source samples
        without reading past them: the interpolator only looks back, so these samples are exactly
        the ones a longer source would give. Used to convert the last, partial block of a stream. */
    int getNumDestinationSamplesFor (int numSourceSamples) const noexcept;

    /** Source samples per destination sample. */
    double getRatio() const noexcept { return ratio; }

private:
    int convertChannel (const juce::AudioBuffer<float>& source, int channel, int numDestinationSamples);

    /** Advances position over n destination samples, as every interpolator advances its own. */
    void advancePosition (int numDestinationSamples) noexcept;

    double ratio;
    // The interpolators' position between source samples (the same for all of them), followed
    // with their own arithmetic so that getNumDestinationSamplesFor matches them exactly.
    double position = 1.0;
    juce::AudioBuffer<float> scratch;
    std::vector<std::unique_ptr<juce::LagrangeInterpolator>> interpolators;

    JUCE_DECLARE_NON_COPYABLE (VSampleTypeConverter)
};
