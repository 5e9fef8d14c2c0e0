#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** Real-time channel mapping and sample-rate change of audio blocks, cheap enough for the audio
    device's callback. Mixes any layout down to mono, spreads mono to every destination channel and
    passes other layouts channel by channel; the rate changes with one Lagrange interpolator per
    source channel. The destination is added to, never cleared.

    A stream's first destination sample is its first source sample: the interpolator's history
    before it holds that sample and its delay is taken up front, so each destination sample sits
    exactly at its own source position. That needs look-ahead: a destination sample is made from
    the source samples up to two past its position (getNumDestinationSamplesFor). A stream ends on
    its last destination sample that reads only the stream, never on one made from a guess beyond
    it: processFinal converts its last source samples into just those. */
class VSampleTypeConverter
{
public:
    /** Samples past a destination position that its interpolation reads. */
    static constexpr int lookAhead = 2;

    VSampleTypeConverter (double sourceRate, double destinationRate, int numChannels);
    virtual ~VSampleTypeConverter();

    /** Converts the source into the destination (added to its contents) and returns how many
        source samples the last converted channel did not consume; 0 when no channel was
        converted. Every block is converted, whatever its length; a source too short for the
        destination is continued with zeros. Called on the audio thread: allocates only when the
        destination block size changes. Source channels beyond the count given to the constructor
        are ignored. */
    virtual int process (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

    /** Forgets the stream: the next process starts a new one. */
    virtual void reset();

    /** How many destination samples the next process can make from that many source samples
        without reading past them: exactly the ones a longer source would give. */
    int getNumDestinationSamplesFor (int numSourceSamples) const noexcept;

    /** Converts the last samples of a stream into the first getNumDestinationSamplesFor (source
        length) samples of the destination (added to them), which must hold that many.
        Allocates: not for the audio thread. */
    void processFinal (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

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
    // The interpolators hold the stream's start in their history and read ahead by lookAhead.
    bool started = false;
    juce::AudioBuffer<float> scratch;
    std::vector<std::unique_ptr<juce::LagrangeInterpolator>> interpolators;

    JUCE_DECLARE_NON_COPYABLE (VSampleTypeConverter)
};
