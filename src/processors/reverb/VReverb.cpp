/*
 * Renders a block in place through a plate engine, using two scratch buffers as its outputs and
 * copying them back piece by piece. The scratch size set by prepareToPlay is therefore a piece
 * length and not a limit on the block. parameterChanged turns plain values into what the engine
 * takes. A new rate clears the engine under the processor lock, then pushes the parameters again.
 */
#include "processors/reverb/VReverb.h"

#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
// Highest cutoff passed on, as a fraction of the sample rate: 21168 Hz at 44100, above the
// parameters' maximum of 20000, but 15360 Hz at 32000, where the default 18000 is skipped.
constexpr double cutoffRateLimit = 0.48;
constexpr int initialBlockSize = 512;
} // namespace

VReverb::VReverb()
    : VInternalAudioProcessor ("Reverb", VProcessorIds::reverb)
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        sizeOutputs (initialBlockSize);
        engine.setSampleRate (currentSampleRate);
        engine.reset();
        engine.reset();
    }

    struct Definition { const char* name; float minimum, maximum, defaultValue; };
    // The rows stand in the order of the Parameter enum, whose values parameterChanged switches
    // on, so a new row needs its enumerator at the same place.
    const Definition definitions[] = {
        { "DAMPINGFREQ", 0.0f, 1.0f, 0.5f }, { "DENSITY", 0.0f, 1.0f, 0.5f },
        { "BANDWIDTHFREQ", 20.0f, 20000.0f, 18000.0f }, { "DECAY", 0.0f, 1.0f, 0.5f },
        { "PREDELAY", 0.0f, 200.0f, 100.0f }, { "SIZE", 0.0f, 1.0f, 0.75f }, { "GAIN", -6.0f, 6.0f, 0.0f },
        { "MIX", 0.0f, 1.0f, 0.5f }, { "EARLYMIX", 0.0f, 1.0f, 0.5f }, { "MODDEPTH", 0.0f, 1.0f, 0.32f },
        { "MODRATE", 0.0f, 10.0f, 2.0f }, { "DIFFUSER1", 0.0f, 1.0f, 0.75f }, { "DIFFUSER2", 0.0f, 1.0f, 0.63f },
        { "BANDWIDTHFREQHIGHPASS", 20.0f, 20000.0f, 20.0f },
    };
    for (const auto& d : definitions)
        addQMParameter (new QMParameter (d.name, d.minimum, d.maximum, d.defaultValue, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VReverb::~VReverb() = default;

void VReverb::sizeOutputs (int frames)
{
    // At least one sample: processBlock advances by this size and would loop forever on zero.
    const auto size = (size_t) juce::jmax (1, frames);
    if (outputLeft.size() != size)
    {
        outputLeft.assign (size, 0.0f);
        outputRight.assign (size, 0.0f);
    }
}

void VReverb::resetEngineForRate()
{
    {
        const juce::ScopedLock sl (lock);
        engine.setSampleRate (currentSampleRate);
        engine.reset();
        engine.reset();
    }
    pushAllParameters();
}

void VReverb::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    bool rateChanged = false;
    {
        const juce::ScopedLock sl (lock);
        currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
        sizeOutputs (maximumExpectedSamplesPerBlock);
        const double wanted = getReadyDocumentRateOr (sampleRate);
        if (wanted != currentSampleRate)
        {
            currentSampleRate = wanted;
            rateChanged = true;
        }
    }
    // Called after the scope above has released the lock, since resetEngineForRate takes it
    // itself.
    if (rateChanged)
        resetEngineForRate();
}

void VReverb::parameterChanged (int index, double v)
{
    switch (index)
    {
        case bandwidthFrequency:
        case bandwidthHighPass:
            // A cutoff the engine's filters cannot reach at this rate leaves the previous one.
            if (v <= cutoffRateLimit * currentSampleRate)
                engine.setParameter (index, (float) v);
            break;
        // The range 0 to 200 becomes 0 to 1: 100 gives 0.5.
        case preDelay: engine.setParameter (index, (float) (v / 200.0)); break;
        // Decibels to a linear factor, 0.05 being 1/20: 6 gives about 1.995, -6 about 0.501 and 0
        // gives 1.
        case gain:     engine.setParameter (index, std::pow (10.0f, (float) v * 0.05f)); break;
        default:
            if (index < PlateReverbEngine::numParameters)
                engine.setParameter (index, (float) v);
            break;
    }
}

void VReverb::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    const int numChannels = buffer.getNumChannels();
    if (numChannels == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    // A block longer than the scratch goes in pieces: 1200 samples with a capacity of 512 run as
    // 512, 512 and 176.
    const int capacity = (int) outputLeft.size();
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
    {
        const int n = juce::jmin (capacity, buffer.getNumSamples() - start);
        engine.process (left + start, (right != nullptr ? right : left) + start, outputLeft.data(), outputRight.data(), n);
        std::copy (outputLeft.begin(), outputLeft.begin() + n, left + start);
        if (right != nullptr)
            std::copy (outputRight.begin(), outputRight.begin() + n, right + start);
    }
}
