/*
 * Fills blocks with random noise, overwriting what they held. One random source feeds both
 * colours: nextWhite shapes its draws into a normal distribution, while pink runs nextUniform
 * through pinkingFilter, and outputGain scales the result. parameterChanged keeps the colour, the
 * duration and that gain in step with the parameters, so processBlock only reads members.
 */
#include "processors/effects/VNoiseGenerator.h"

#include "document/VAudioFile.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr int pinkWarmUpSamples = 1430;
constexpr double whiteScale = 0.2;
constexpr double pinkScale = 5.0;
const NoiseColourFilter::Coefficients pinkNumerator { 0.049922034f, -0.095993534f, 0.0506127f, -0.004408786f };
const NoiseColourFilter::Coefficients pinkDenominator { 1.0f, -2.494956f, 2.0172658f, -0.5221894f };
} // namespace

VNoiseGenerator::VNoiseGenerator()
    : VInternalAudioProcessor ("Noise Generator", VProcessorIds::noiseGenerator)
{
    // The coefficients go in before the seed, because setSeed already runs the filter to warm it
    // up.
    pinkingFilter.setCoefficients (pinkNumerator, pinkDenominator);
    setSeed ((std::uint64_t) juce::Time::currentTimeMillis());

    addQMParameter (new QMParameter ("Noise_Type_SelectedID", 1.0f, 2.0f, 1.0f, this, false, 2, false, false, 1.0f));
    addQMParameter (new QMParameter ("Duration", 0.0f, 3600.0f, 5.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Amplitude", 0.0f, 1.0f, 0.5f, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VNoiseGenerator::~VNoiseGenerator() = default;

void VNoiseGenerator::setSeed (std::uint64_t seed)
{
    const juce::ScopedLock sl (lock);
    random.setSeed (seed);
    // The pink filter starts in its steady state.
    pinkingFilter.reset();
    for (int i = 0; i < pinkWarmUpSamples; ++i)
        pinkingFilter.process (nextUniform());
}

juce::int64 VNoiseGenerator::getGeneratedLength() const
{
    const juce::ScopedLock sl (lock);
    if (audioFile == nullptr)
        return 0;
    return (juce::int64) ((float) audioFile->getSampleRate() * duration);
}

void VNoiseGenerator::updateGain()
{
    const double amplitude = getParameterAt (amplitudeParameter) != nullptr
                                 ? (double) getParameterAt (amplitudeParameter)->getPlainValue() : 0.5;
    outputGain = (float) (amplitude * (noiseType == pink ? pinkScale : whiteScale));
}

void VNoiseGenerator::parameterChanged (int index, double plainValue)
{
    const auto value = (float) plainValue;
    switch (index)
    {
        case typeParameter:
            // The parameter counts from 1 and the enum from 0; any other value keeps the present
            // colour.
            if (value == 1.0f)
                noiseType = white;
            else if (value == 2.0f)
                noiseType = pink;
            updateGain();
            break;
        case durationParameter:
            duration = value;
            break;
        case amplitudeParameter:
            updateGain();
            break;
        default:
            break;
    }
}

void VNoiseGenerator::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);
    currentSampleRate = sampleRate;
    currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
}

float VNoiseGenerator::nextUniform() noexcept
{
    // Maps a draw of 0 to -1 and one of 32767 to exactly 1.
    return (float) random.next() / 16383.5f - 1.0f;
}

float VNoiseGenerator::nextWhite() noexcept
{
    // Polar method; the second value of each pair is not used.
    constexpr float top = (float) Orbalune::SignalProcessing::Random15::maximum;
    float u = 0.0f, s = 0.0f;
    // Draws again until the point (u, w) lies inside the unit circle but not at its centre, where
    // the logarithm would be infinite. u = w = 0.5 gives s = 0.5 and a result of about 0.83.
    do
    {
        u = (float) random.next() / top * 2.0f - 1.0f;
        const float w = (float) random.next() / top * 2.0f - 1.0f;
        s = u * u + w * w;
    } while (s >= 1.0f || s == 0.0f);
    return (float) (u * std::sqrt (-2.0 * std::log ((double) s) / (double) s));
}

void VNoiseGenerator::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    channelCount = buffer.getNumChannels();
    const int numFrames = buffer.getNumSamples();
    // The channels draw in turn from the same source and filter, so each gets its own stretch of
    // noise. With more than one channel, a repeated seed therefore gives the same output only with
    // the same block sizes.
    for (int c = 0; c < channelCount; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numFrames; ++i)
            samples[i] = (noiseType == pink ? pinkingFilter.process (nextUniform()) : nextWhite()) * outputGain;
    }
}
