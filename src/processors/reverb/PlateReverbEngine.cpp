/*
 * Renders a plate reverb frame by frame: the band-limited input feeds two early tap lines and,
 * summed to mono, runs through pre-delay and diffusers into a tank whose halves feed each other
 * one frame late. setParameter stores values for process() to pick up, many through short glides;
 * a new size, modulation depth or modulation rate is applied at once. Tap offsets depend on the
 * line lengths, so both are recomputed together. setSampleRate only stores the rate, so reset()
 * must follow it.
 */
#include "processors/reverb/PlateReverbEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr double smoothingSeconds = 0.01;
constexpr float bandQ = 0.7071f;
constexpr float cutoffRateLimit = 0.48f;

// Line lengths in seconds.
constexpr double diffuserSeconds[4] = { 0.0048, 0.0036, 0.0127, 0.0093 };
constexpr double tankAllpassSeconds[4] = { 0.02, 0.06, 0.03, 0.089 };   // modulated L, plain L, modulated R, plain R
constexpr double tankLineSeconds[4] = { 0.15, 0.12, 0.14, 0.11 };        // A, B, C, D
constexpr double earlySeconds[2] = { 0.089, 0.069 };

// Tap tables in seconds; entry 0 of the tank tables is never read.
constexpr double plainLeftTapSeconds[3] = { 0, 0.006, 0.041 };
constexpr double plainRightTapSeconds[3] = { 0, 0.031, 0.011 };
// A tap offset counts forward from the oldest slot, so a larger time here means a shorter delay.
// At 44100 Hz and size 1, line A has 6615 slots and 0.067 s becomes offset 2954; read after the
// step, that slot holds the input of 6615 - 1 - 2954 = 3660 frames earlier.
constexpr double tapASeconds[4] = { 0, 0.067, 0.011, 0.121 };
constexpr double tapBSeconds[3] = { 0, 0.036, 0.089 };
constexpr double tapCSeconds[4] = { 0, 0.0089, 0.099, 0 };
constexpr double tapDSeconds[3] = { 0, 0.067, 0.0041 };
constexpr double tapE1Seconds[6] = { 0.0219, 0.0354, 0.0389, 0.0414, 0.0692, 0 };
constexpr double tapE2Seconds[6] = { 0.011, 0.0182, 0.0189, 0.0213, 0.0431, 0 };

int samplesFor (double seconds, double rate, double scale)
{
    // Rounds down: 0.0048 s at 44100 Hz is 211.68, so 211. The cap is tested on the double because
    // converting an out-of-range value to int is undefined; a negative product gives 0, which
    // setLength() raises to 1.
    const double samples = std::floor (rate * seconds * scale);
    return samples >= (double) PlateReverbEngine::maxLineLength ? PlateReverbEngine::maxLineLength
                                                                : (int) std::max (0.0, samples);
}

template <size_t N>
void fillTaps (int (&taps)[N], const double (&seconds)[N], const PlateReverbEngine::DelayLine& line,
               double rate, double scale)
{
    // The line must already have its final length. Wrapping matters once that length is capped
    // while the tap times keep growing, or is down to 1, where each offset becomes 0.
    for (size_t i = 0; i < N; ++i)
    {
        const double samples = std::floor (seconds[i] * rate * scale);
        taps[i] = line.reduce (samples >= 2147483647.0 ? 2147483647 : (int) std::max (0.0, samples));
    }
}

void glide (float& current, float& increment, float target, int frames)
{
    increment = frames > 0 ? (target - current) / (float) frames : 0.0f;
}
} // namespace

PlateReverbEngine::DelayLine::DelayLine() : buffer ((size_t) maxLineLength, 0.0f) {}

void PlateReverbEngine::DelayLine::setLength (int requested) noexcept
{
    // A line of length 0 would make every tap a division by zero.
    length = std::clamp (requested, 1, maxLineLength);
    // The contents stay, but a position outside the shortened ring must restart, since step() and
    // tap() index with it directly.
    if (position >= length)
        position = 0;
}

void PlateReverbEngine::DelayLine::clear() noexcept
{
    // Reaches only the slots in use, so callers set the new length first.
    std::fill (buffer.begin(), buffer.begin() + length, 0.0f);
    position = 0;
}

float PlateReverbEngine::Allpass::process (float x) noexcept
{
    float delayed = line.buffer[(size_t) line.position];
    if (depth > 0)
    {
        // beta is the delay in samples that the first-order all-pass below adds at low
        // frequencies. The sine sweeps it between 0 and twice the depth, so depth 16 gives 0 to
        // 32; without an increment it rests at the depth. It is never negative, which keeps 1 +
        // beta away from zero.
        float beta = (float) depth;
        if (increment > 0.0f)
        {
            beta = (std::sin (phase) + 1.0f) * (float) depth;
            phase += increment;
            if (phase > twoPi)
                phase -= twoPi;
        }
        const float interpolated = ((1.0f - beta) / (1.0f + beta)) * (delayed - previousInterpolated) + previousDelayed;
        previousDelayed = delayed;
        previousInterpolated = interpolated;
        delayed = interpolated;
    }
    // Without modulation this has equal gain at all frequencies and dies away for g between -1 and
    // 1. With g 0.5 an impulse of 1 leaves as -0.5 and stores 0.75, which comes out one line
    // length later.
    const float out = delayed - g * x;
    line.step (x + g * out);
    return out;
}

void PlateReverbEngine::Allpass::clearState() noexcept
{
    line.clear();
    previousDelayed = previousInterpolated = 0.0f;
}

void PlateReverbEngine::Biquad::design (float newCutoff, std::vector<float>& scratch) noexcept
{
    // The clamped value is kept, and reset() designs from it again. The floor is needed because
    // the cutoff glides start at 0.
    cutoff = std::max (1.0f, std::min (newCutoff, cutoffRateLimit * sampleRate));
    namespace sp = Orbalune::SignalProcessing;
    sp::BiquadCoefficientRecord record;
    sp::computeBiquadCoefficients (record, scratch, kind == 0 ? sp::biquadLowPass : sp::biquadHighPass,
                                         cutoff, sampleRate, bandQ, 0.0, false);
    b0 = record.b0; b1 = record.b1; b2 = record.b2; a1 = record.a1; a2 = record.a2;
}

PlateReverbEngine::PlateReverbEngine()
{
    coefficientScratch.reserve (8);
    for (auto f : { highPassLeft, highPassRight })
        filters[f].kind = 1;
    // Built at 1000 Hz whatever the kind, until the first update.
    for (auto& f : filters)
        f.design (1000.0f, coefficientScratch);
    reset();
}

float PlateReverbEngine::getDecayDiffusion2() const noexcept
{
    // Follows the gliding decay, not its target: 0.25 up to 0.1, then rising to 0.5 at 0.35.
    // process() repeats the formula, so change both together.
    return std::clamp (smoothDecay.current + 0.15f, 0.25f, 0.5f);
}

// Setting the size empties the reverb even when the value is unchanged. Output gain and decay
// diffusion 1 have no glide and jump at the next rendered frame.
void PlateReverbEngine::setParameter (int index, float value) noexcept
{
    switch (index)
    {
        case damping:         dampingValue = value; break;
        case decayDiffusion1: decayDiffusion1Value = value; break;
        case inputLowPass:    inputLowPassCutoff = value; break;
        case decay:           decayValue = value; break;
        case preDelay:        preDelayValue = value; break;
        case size:            sizeValue = value; resizeTank(); clearInputLines(); break;
        case outputGain:      gain = value; break;
        case mix:             mixValue = value; break;
        case balance:         balanceValue = value; break;
        case modulationDepth: depthSource = std::floor (50.0f * value); updateTankAllpasses(); break;
        case modulationRate:  modulationRateHz = value; updateTankAllpasses(); break;
        // Holds the coefficient below 1 for settings up to 1, so the all-pass recursion dies away.
        case inputDiffusion1: inputDiffusion1Target = 0.98f * value; break;
        case inputDiffusion2: inputDiffusion2Target = 0.98f * value; break;
        case inputHighPass:   inputHighPassCutoff = value; break;
        default: break;
    }
}

void PlateReverbEngine::resizeTank() noexcept
{
    const double scale = std::max (0.0f, sizeValue);
    for (int i = 0; i < 4; ++i)
    {
        tankAllpasses[i].line.setLength (samplesFor (tankAllpassSeconds[i], rate, scale));
        tankAllpasses[i].clearState();
        tank[i].setLength (samplesFor (tankLineSeconds[i], rate, scale));
        tank[i].clear();
    }
    fillTaps (tapsPlainLeft, plainLeftTapSeconds, tankAllpasses[plainLeft].line, rate, scale);
    fillTaps (tapsPlainRight, plainRightTapSeconds, tankAllpasses[plainRight].line, rate, scale);
    fillTaps (tapsA, tapASeconds, tank[lineA], rate, scale);
    fillTaps (tapsB, tapBSeconds, tank[lineB], rate, scale);
    fillTaps (tapsC, tapCSeconds, tank[lineC], rate, scale);
    fillTaps (tapsD, tapDSeconds, tank[lineD], rate, scale);
    // These two samples live outside the lines and would carry the old tail into the emptied tank.
    feedbackLeft = feedbackRight = 0.0f;
}

void PlateReverbEngine::clearInputLines() noexcept
{
    // What the filters, the pre-delay, the diffusers and the early lines still hold would refill
    // the cleared tank: a size change starts the whole reverb afresh.
    for (auto& filter : filters)
        filter.clearHistory();
    for (auto& diffuser : inputDiffusers)
        diffuser.clearState();
    for (auto& line : early)
        line.clear();
    preDelayLine.clear();
}

void PlateReverbEngine::resizeFixedLines() noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        inputDiffusers[i].line.setLength (samplesFor (diffuserSeconds[i], rate, 1.0));
        inputDiffusers[i].clearState();
    }
    for (int i = 0; i < 2; ++i)
    {
        early[i].setLength (samplesFor (earlySeconds[i], rate, 1.0));
        early[i].clear();
    }
    fillTaps (tapsE1, tapE1Seconds, early[0], rate, 1.0);
    fillTaps (tapsE2, tapE2Seconds, early[1], rate, 1.0);
    preDelayLine.setLength (samplesFor (preDelaySeconds(), rate, 1.0));
    preDelayLine.clear();
}

void PlateReverbEngine::updateTankAllpasses() noexcept
{
    // Radians per frame: 2 Hz at 44100 Hz is about 0.000285, a sweep every 22050 frames. The plain
    // all-passes keep depth 0 and read their lines directly.
    const float increment = twoPi * modulationRateHz / rate;
    for (auto i : { modulatedLeft, modulatedRight })
    {
        tankAllpasses[i].g = decayDiffusion1Value;
        tankAllpasses[i].depth = (std::int32_t) depthSource;
        tankAllpasses[i].increment = increment;
    }
    for (auto i : { plainLeft, plainRight })
        tankAllpasses[i].g = getDecayDiffusion2();
}

void PlateReverbEngine::reset() noexcept
{
    for (auto& f : filters)
    {
        f.sampleRate = rate;
        f.design (f.cutoff, coefficientScratch);
    }
    resizeFixedLines();
    resizeTank();
    updateTankAllpasses();
    filterCounter = 0;
}

void PlateReverbEngine::updateFilters() noexcept
{
    filters[lowPassLeft].design (smoothInputLowPass.current, coefficientScratch);
    filters[lowPassRight].design (smoothInputLowPass.current, coefficientScratch);
    filters[highPassLeft].design (smoothInputHighPass.current, coefficientScratch);
    filters[highPassRight].design (smoothInputHighPass.current, coefficientScratch);
    filters[dampingLeft].design (smoothDamping.current, coefficientScratch);
    filters[dampingRight].design (smoothDamping.current, coefficientScratch);
}

void PlateReverbEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept
{
    if (n <= 0)
        return;

    // A glide ends within its block: 441 frames at 44100 Hz, or 64 in a block of 64. The next
    // block therefore starts from settled values; the very first starts from 0.
    const int rampFrames = std::min (n, (int) std::floor (smoothingSeconds * rate));
    preDelayLine.setLength (samplesFor (preDelaySeconds(), rate, 1.0));

    struct Target { Smoothed* value; float target; };
    const Target targets[] = {
        { &smoothMix, mixValue }, { &smoothBalance, balanceValue }, { &smoothInputLowPass, inputLowPassCutoff },
        { &smoothInputHighPass, inputHighPassCutoff }, { &smoothDiffusion1, inputDiffusion1Target },
        { &smoothDiffusion2, inputDiffusion2Target }, { &smoothDamping, 100.0f + 18400.0f * dampingValue },
        { &smoothDecay, getDecayFeedbackTarget() }
    };
    for (const auto& t : targets)
    {
        glide (t.value->current, t.value->increment, t.target, rampFrames);
        if (rampFrames == 0)
            t.value->current = t.target;
    }

    for (int i = 0; i < n; ++i)
    {
        if (i < rampFrames)
            for (const auto& t : targets)
                t.value->current = i == rampFrames - 1 ? t.target : t.value->current + t.value->increment;

        // The frame that finds the counter at 44 does the update, so after a reset that is frames
        // 44, 89 and so on, counted from 0. The counter carries over between calls, so short
        // blocks get their updates too.
        if (filterCounter >= filterUpdateInterval)
        {
            updateFilters();
            filterCounter = 0;
        }
        else
        {
            ++filterCounter;
        }

        const float decayFeedback = smoothDecay.current;
        const float diffusion2 = std::clamp (decayFeedback + 0.15f, 0.25f, 0.5f);
        tankAllpasses[plainLeft].g = tankAllpasses[plainRight].g = diffusion2;
        tankAllpasses[modulatedLeft].g = tankAllpasses[modulatedRight].g = decayDiffusion1Value;
        inputDiffusers[0].g = inputDiffusers[2].g = smoothDiffusion1.current;
        inputDiffusers[1].g = inputDiffusers[3].g = smoothDiffusion2.current;

        const float l = inLeft[i];
        const float r = inRight[i];
        const float L = filters[highPassLeft].process (filters[lowPassLeft].process (l));
        const float R = filters[highPassRight].process (filters[lowPassRight].process (r));

        // The step has to come first, as the taps count from the advanced position.
        const float e0 = early[0].step (0.3f * R + 0.5f * L);
        const auto& e = early[0];
        const float earlyL = 0.5f * (0.4f * L + 0.2f * R) + e0 + 0.6f * e.tap (tapsE1[0]) + 0.4f * e.tap (tapsE1[1])
                             + 0.3f * e.tap (tapsE1[2]) + 0.3f * e.tap (tapsE1[3]) + 0.1f * e.tap (tapsE1[4])
                             + 0.1f * e.tap (tapsE1[5]);
        const float s0 = early[1].step (0.3f * L + 0.5f * R);
        const auto& s = early[1];
        const float earlyR = s0 + 0.6f * s.tap (tapsE2[0]) + 0.4f * s.tap (tapsE2[1]) + 0.3f * s.tap (tapsE2[2])
                             + 0.3f * s.tap (tapsE2[3]) + 0.1f * s.tap (tapsE2[4]) + 0.1f * s.tap (tapsE2[5])
                             + 0.5f * (0.4f * R + 0.2f * L);

        float z = preDelayLine.step (0.5f * (L + R));
        for (auto& diffuser : inputDiffusers)
            z = diffuser.process (z);

        // Each half takes the other's feedback from the previous frame; both values are rewritten
        // only after both halves have run, so the order of the halves makes no difference.
        float a = tank[lineA].step (tankAllpasses[modulatedLeft].process (z + feedbackRight));
        a = tankAllpasses[plainLeft].process (filters[dampingLeft].process (a));
        const float b = tank[lineB].step (a);

        float c = tank[lineC].step (tankAllpasses[modulatedRight].process (z + feedbackLeft));
        c = tankAllpasses[plainRight].process (filters[dampingRight].process (c));
        const float d = tank[lineD].step (c);

        // Decay settings from 0 to 1 give a factor of 0.005 to 0.8045, which stays below 1 so that
        // the tail fades.
        feedbackLeft = b * decayFeedback;
        feedbackRight = d * decayFeedback;

        const auto& apL = tankAllpasses[plainLeft].line;
        const auto& apR = tankAllpasses[plainRight].line;
        // The lines have stepped by now, so the taps belong to one frame. Each side mainly adds
        // the opposite half and subtracts its own, which sets left and right apart although the
        // tank input is mono.
        const float lateL = 0.6f * (tank[lineC].tap (tapsC[1]) + tank[lineC].tap (tapsC[2]) - apR.tap (tapsPlainRight[1])
                                    + tank[lineD].tap (tapsD[1]) - tank[lineA].tap (tapsA[1])
                                    - apL.tap (tapsPlainLeft[1]) - tank[lineB].tap (tapsB[1]));
        const float lateR = 0.6f * (tank[lineA].tap (tapsA[2]) + tank[lineA].tap (tapsA[3]) - apL.tap (tapsPlainLeft[2])
                                    + tank[lineB].tap (tapsB[2]) - tank[lineC].tap (tapsC[3])
                                    - apR.tap (tapsPlainRight[2]) - tank[lineD].tap (tapsD[2]));

        const float m = smoothMix.current;
        const float bal = smoothBalance.current;
        // Mix 0 gives the dry sample and mix 1 only the wet; balance 0 is early, 1 is late. l and
        // r were copied first, so the output may overwrite the input.
        outLeft[i] = gain * (l + m * ((1.0f - bal) * earlyL + bal * lateL - l));
        outRight[i] = gain * (r + m * ((1.0f - bal) * earlyR + bal * lateR - r));
    }
}
