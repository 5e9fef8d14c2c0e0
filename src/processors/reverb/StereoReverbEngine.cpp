/*
 * Sums a stereo input to mono, runs it through parallel combs and then serial all-passes for each
 * channel, mixes the two results by width, filters the wet signal and adds the dry. The smoothed
 * values advance once per frame and are shared by both channels. setSampleRate rebuilds the delay
 * lines and glides but leaves the filters alone; updateFilterSampleRate handles those, so a rate
 * change needs both calls. setParameters moves glide targets, while the input gain switches at
 * once.
 */
#include "processors/reverb/StereoReverbEngine.h"

#include "processors/filters/VCascadeFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int combTunings[StereoReverbEngine::numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allpassTunings[StereoReverbEngine::numAllpasses] = { 556, 441, 341, 225 };
constexpr float fixedInputGain = 0.015f;
constexpr double rampSeconds = 0.01;
constexpr int highPassType = 1, lowPassType = 0;
constexpr double highPassCutoff = 160.0, lowPassCutoff = 4400.0, sectionQ = 0.7071;

/** Adding and removing 0.1 in single precision flushes values too small to matter to zero. */
inline float flushTiny (float x) noexcept
{
    // volatile keeps the compiler from cancelling the two steps. Floats near 0.1 lie about 7.5e-9
    // apart, so 1e-9 vanishes in the sum and comes back as 0, and a fading tail ends instead of
    // lingering in slow denormal numbers.
    volatile float shifted = x + 0.1f;
    return shifted - 0.1f;
}
} // namespace

float StereoReverbEngine::Comb::process (float x, float dampingValue, float feedbackValue) noexcept
{
    const float out = buffer[(size_t) index];
    // The repeat is low-passed before it is fed back. With damping 0.2 and feedback 0.84, a sample
    // of 1 takes an empty state to 0.8 and stores 0.672 for the next pass.
    state = flushTiny (dampingValue * state + (1.0f - dampingValue) * out);
    buffer[(size_t) index] = flushTiny (x + feedbackValue * state);
    if (++index >= length)
        index = 0;
    return out;
}

float StereoReverbEngine::Allpass::process (float x) noexcept
{
    // An impulse of 1 gives -1 at once, 1 a line length later, then 0.5, 0.25 and so on.
    const float v = buffer[(size_t) index];
    buffer[(size_t) index] = flushTiny (x + 0.5f * v);
    if (++index >= length)
        index = 0;
    return v - x;
}

StereoReverbEngine::StereoReverbEngine()
{
    // The constructor's scaling differs from setParameters': the first glide starts from these.
    damping.reset (0.4f * parameters.damping, 0);
    feedback.reset (0.28f * parameters.roomSize + 0.7f, 0);
    dryGain.reset (2.0f * parameters.dryLevel, 0);
    wetGain1.reset (1.5f * parameters.wetLevel * (1.0f + parameters.width), 0);
    wetGain2.reset (1.5f * parameters.wetLevel * (1.0f - parameters.width), 0);
    // Comes after the resets above because it settles each glide at its current target; it also
    // gives the lines their first buffers.
    setSampleRate (tuningRate);

    for (int channel = 0; channel < 2; ++channel)
    {
        const int types[2] = { highPassType, lowPassType };
        const double cutoffs[2] = { highPassCutoff, lowPassCutoff };
        for (int i = 0; i < 2; ++i)
        {
            auto filter = std::make_unique<VCascadeFilter>();
            filter->setType (types[i]);
            filter->rebuildSections();
            filter->setParameters (cutoffs[i], cutoffs[i], 1.0, sectionQ, tuningRate, VCascadeFilter::all);
            filterCutoffs[channel][i] = cutoffs[i];
            filters[channel].push_back (std::move (filter));
        }
    }
}

// Defined here, where VCascadeFilter is complete, as the unique_ptr members need that to delete
// it.
StereoReverbEngine::~StereoReverbEngine() = default;

const VCascadeFilter& StereoReverbEngine::getFilter (int channel, int index) const noexcept
{
    return *filters[channel][(size_t) index];
}

void StereoReverbEngine::setSampleRate (double rate)
{
    const double wholeRate = std::trunc (rate);
    auto resize = [wholeRate] (std::vector<float>& buffer, std::int32_t& length, std::int32_t& index, int tuning)
    {
        // At least one sample, so a line can always be indexed.
        const auto newLength = (std::int32_t) std::max (1.0, std::floor (wholeRate * tuning / tuningRate));
        // At 48000 Hz the first comb gets 1214 samples on the left and 1239 on the right. An
        // unchanged length keeps its buffer and index; reset() below still zeroes the contents.
        if (newLength != length)
        {
            buffer.assign ((size_t) newLength, 0.0f);
            length = newLength;
            index = 0;
        }
    };

    for (int channel = 0; channel < 2; ++channel)
    {
        const int spread = channel == 0 ? 0 : stereoSpread;
        for (int i = 0; i < numCombs; ++i)
            resize (combs[channel][i].buffer, combs[channel][i].length, combs[channel][i].index, combTunings[i] + spread);
        for (int i = 0; i < numAllpasses; ++i)
            resize (allpasses[channel][i].buffer, allpasses[channel][i].length, allpasses[channel][i].index,
                    allpassTunings[i] + spread);
    }
    reset();

    const int ramp = (int) std::floor (rampSeconds * rate);
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (value->target, ramp);
}

void StereoReverbEngine::updateFilterSampleRate (double rate)
{
    // A rate of 0 would zero the cutoffs and make the next call divide by zero.
    if (rate <= 0.0)
        return;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < 2; ++i)
        {
            auto& cutoff = filterCutoffs[channel][i];
            // Going from 44100 to 88200 Hz moves 160 to 320 Hz and 4400 to 8800 Hz.
            cutoff *= rate / filterRate;
            filters[channel][(size_t) i]->setParameters (cutoff, cutoff, 1.0, sectionQ, rate, VCascadeFilter::all);
        }
    }
    filterRate = rate;
}

void StereoReverbEngine::setParameters (const Parameters& newParameters)
{
    parameters = newParameters;
    // Freezing shuts off new input and steers damping to 0 and feedback to 1, where each comb
    // writes back what it reads and the tail holds.
    const bool frozen = parameters.freezeMode >= 0.5f;
    const float wet = 0.75f * parameters.wetLevel;
    dryGain.setTarget (parameters.dryLevel);
    // Width 1 puts wetGain2 at 0 and keeps the channels apart; width 0 makes both gains equal, so
    // both sides get the same wet mix.
    wetGain1.setTarget (wet * (1.0f + parameters.width));
    wetGain2.setTarget (wet * (1.0f - parameters.width));
    inputGain = frozen ? 0.0f : fixedInputGain;
    damping.setTarget (frozen ? 0.0f : 0.4f * parameters.damping);
    feedback.setTarget (frozen ? 1.0f : 0.28f * parameters.roomSize + 0.7f);
}

void StereoReverbEngine::reset()
{
    for (auto& channel : combs)
        for (auto& comb : channel)
        {
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.state = 0.0f;
        }
    for (auto& channel : allpasses)
        for (auto& allpass : channel)
            std::fill (allpass.buffer.begin(), allpass.buffer.end(), 0.0f);
}

float StereoReverbEngine::runChannel (int channel, float input, float d, float f) noexcept
{
    float out = 0.0f;
    for (auto& comb : combs[channel])
        out += comb.process (input, d, f);
    for (auto& allpass : allpasses[channel])
        out = allpass.process (out);
    return out;
}

float StereoReverbEngine::runFilters (int channel, float x) noexcept
{
    double value = x;
    for (auto& filter : filters[channel])
        value = filter->processSample (value);
    return (float) value;
}

void StereoReverbEngine::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float d = damping.next(), f = feedback.next();
        const float input = (left[i] + right[i]) * inputGain;
        // Both channels get the same input and differ through the longer right lines. Both must
        // finish before mixing, as each wet output uses the two results.
        const float outL = runChannel (0, input, d, f);
        const float outR = runChannel (1, input, d, f);
        const float dry = dryGain.next(), wet1 = wetGain1.next(), wet2 = wetGain2.next();
        const float wetL = runFilters (0, wet1 * outL + wet2 * outR);
        const float wetR = runFilters (1, wet1 * outR + wet2 * outL);
        left[i] = dry * left[i] + wetL;
        right[i] = dry * right[i] + wetR;
    }
}

// The right channel's lines and filters are not run, so they keep what they held for a later
// stereo call.
void StereoReverbEngine::processMono (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float d = damping.next(), f = feedback.next();
        const float out = runChannel (0, samples[i] * inputGain, d, f);
        const float dry = dryGain.next(), wet1 = wetGain1.next();
        samples[i] = dry * samples[i] + runFilters (0, wet1 * out);
    }
}
