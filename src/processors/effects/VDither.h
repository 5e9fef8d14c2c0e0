#pragma once

#include "dsp/DitherNoise.h"
#include "processors/core/VInternalAudioProcessor.h"

/** Adds dither noise to every sample before the samples are reduced to fewer bits ("Dither").
    The sample-type conversion runs it over the converted samples; it is not offered to the user.
    It has no parameters: the target bit depth and the noise shape are set through its own setters,
    and the noise comes from a generator of its own (seeded with the time, or with setSeed). */
class VDither : public VInternalAudioProcessor
{
public:
    VDither();
    ~VDither() override;

    /** The target depth in bits; the noise is scaled to it. 16 at construction. */
    void setBitDepth (int bits);
    int getBitDepth() const;

    /** 0 uniform, 1 triangular (the default), 2 Gaussian-like, anything else no noise. */
    void setNoiseShape (int shape);
    int getNoiseShape() const;

    /** Restarts the noise sequence, for reproducible runs. */
    void setSeed (std::uint64_t seed);

    int getChannelCount() const noexcept { return channelCount; }

    void prepareToPlay (double, int) override {}
    /** Audio thread: adds fresh noise to every sample of every channel; takes the processor lock,
        allocates nothing. Every frame is processed; there is no preview gate. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setParameter (int, float) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

private:
    Orbalune::SignalProcessing::DitherNoise noise;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDither)
};
