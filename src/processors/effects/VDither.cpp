/*
 * Runs each block through one noise generator, channel after channel, and guards the generator's
 * settings with the processor lock so that depth, shape or seed cannot change in the middle of a
 * block.
 */
#include "processors/effects/VDither.h"

#include "processors/core/VProcessorIds.h"

VDither::VDither()
    : VInternalAudioProcessor ("Dither", VProcessorIds::dither)
{
}

VDither::~VDither() = default;

void VDither::setBitDepth (int bits)
{
    const juce::ScopedLock sl (lock);
    noise.setBitDepth (bits);
}

int VDither::getBitDepth() const
{
    const juce::ScopedLock sl (lock);
    return noise.getBitDepth();
}

void VDither::setNoiseShape (int shape)
{
    const juce::ScopedLock sl (lock);
    noise.setNoiseShape (shape);
}

int VDither::getNoiseShape() const
{
    const juce::ScopedLock sl (lock);
    return noise.getNoiseShape();
}

void VDither::setSeed (std::uint64_t seed)
{
    const juce::ScopedLock sl (lock);
    noise.setSeed (seed);
}

void VDither::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    channelCount = buffer.getNumChannels();
    // The channels share the generator and take from it in turn, so with a fixed seed the noise a
    // channel gets also depends on the block length and on the channels before it.
    for (int channel = 0; channel < channelCount; ++channel)
        noise.process (buffer.getWritePointer (channel), buffer.getNumSamples());
}

void VDither::numChannelsChanged()
{
    channelCount = getTotalNumInputChannels();
}
