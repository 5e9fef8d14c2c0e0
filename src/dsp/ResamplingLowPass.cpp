/*
 * Changes the length of a fixed-size frame by a given ratio, reading between samples with a
 * three-point interpolation and low-passing on the side with the higher rate. Shrinking filters
 * the input before reading, stretching reads first and then filters, and ratio 1 skips the filter.
 * The design depends on the ratio alone, so it is renewed when the ratio changes. Filtered frames
 * pass through the shared work buffer, which has room for the filter's tail.
 */
#include "dsp/ResamplingLowPass.h"

#include "dsp/IirDesign.h"
#include "dsp/InfinityAccessWrapper.h"
#include "dsp/LagrangeInterpolator.h"
#include "dsp/MirrorIndex.h"

#include <cmath>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr int designOrder = 4;
constexpr int chebyshev2LowPassDesign = 15;
constexpr float passRippleDb = 30.0f;
constexpr float stopAttenuationDb = -75.0f;

// Rounds up so that a partial last step still yields a sample: 10 samples at ratio 0.75 are 7.5,
// hence 8.
uint64_t outputLengthFor (uint64_t length, float ratio)
{
    return (uint64_t) std::ceil ((double) length * (double) ratio);
}

/** Three-point readings of y (n samples, mirrored ends) at s0, s0 + step, ... into output: where
    all three points lie inside, straight from memory, else through the mirroring wrapper; the same
    interpolation either way. */
template <typename Vector>
void readThreePoint (const Vector& y, int n, float s0, float step, float* output, uint64_t count) noexcept
{
    const float* const data = y.data();
    const InfinityAccessWrapper<float, Vector> mirrored (y, n);
    const LagrangeInterpolator<InfinityAccessWrapper<float, Vector>, float, -1, 1> atEdges (mirrored);
    const LagrangeInterpolator<const float*, float, -1, 1> inside (data);
    float position = s0;
    // The position accumulates in float; computing it as s0 + i * step would round differently and
    // could change the output slightly.
    for (uint64_t i = 0; i < count; ++i, position += step)
    {
        const auto index = static_cast<int> (std::floor (position));
        // With n = 8, indices 1 to 6 read memory directly, while 0 and 7 need a neighbour beyond
        // an end.
        output[i] = index >= 1 && index + 1 < n ? inside.interpolateAt (position) : atEdges.interpolateAt (position);
    }
}
} // namespace

ResamplingLowPass::ResamplingLowPass (uint64_t length, float rateRatio)
    : inputLength (length),
      outputLength (outputLengthFor (length, rateRatio)),
      ratio (rateRatio)
{
    designResult.reserve (2 * designOrder);
    designScratch.reserve (2 * designOrder);
    sectionWork.reserve (2 * designOrder);
    sections.reserve (designOrder);
    cascade.reserve ((size_t) designOrder);

    // Sized for the largest ratio up front: 1024 input samples need 16 * 1024 + 24 = 16408 values.
    const auto longest = std::max (outputLengthFor (length, std::max (rateRatio, maximumRateRatio)), length);
    work.resize ((Eigen::Index) (longest + filterTail));
    design();
}

void ResamplingLowPass::setRateRatio (float rateRatio)
{
    if (rateRatio == ratio)
        return;

    ratio = rateRatio;
    outputLength = outputLengthFor (inputLength, ratio);
    if ((uint64_t) work.size() < outputLength + filterTail)
        work.resize ((Eigen::Index) (outputLength + filterTail));
    design();
}

void ResamplingLowPass::design()
{
    if (ratio == 1.0f)
    {
        cutoff = 1.0f;
        // Without this an earlier ratio's filter would stay in the cascade.
        sections.clear();
        cascade.setSections (sections);
        return;
    }

    // The band limit of the lower rate: ratio 2 and ratio 0.5 both give a cutoff of 0.5.
    cutoff = ratio > 1.0f ? 1.0f / ratio : ratio;

    IirDesignSpec<float> spec;
    spec.transitionRatio = 1.0f;
    spec.passRippleDecibels = passRippleDb;
    spec.stopAttenuationDecibels = stopAttenuationDb;
    spec.referenceGainDecibels = 0.0f;
    spec.order = designOrder;

    designIirFilter (chebyshev2LowPassDesign, cutoff, 0.0f, spec, designResult, designScratch);
    zpkToSecondOrderSections (designResult, sectionWork, sections);
    cascade.setSections (sections);
}

// z must have room for length + filterTail values. The reverse pass cancels the phase shift of the
// first, and the magnitude response applies twice.
void ResamplingLowPass::runZeroPhase (float* z, uint64_t length)
{
    // Forwards over the values and filterTail zeros, then backwards over all of them without a reset.
    const auto& sections = cascade.getSections();
    if (sections.size() == 2)
    {
        // The design's two sections with their states in registers, operation for operation what
        // the cascade computes per sample.
        const auto a = sections[0], b = sections[1];
        const float inputGain = cascade.inputGain, outputGain = cascade.outputGain;
        float a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        auto step = [&] (float x) noexcept
        {
            float v = x * inputGain;
            // Direct form II: feedback makes the new state wa, and the output is formed from wa
            // and the two older states, so the states may shift only afterwards.
            const float wa = a.a0 * v - a.a1 * a1 - a.a2 * a2;
            v = a.b1 * a1 + a.b0 * wa + a.b2 * a2;
            a2 = a1;
            a1 = wa;
            const float wb = b.a0 * v - b.a1 * b1 - b.a2 * b2;
            v = b.b1 * b1 + b.b0 * wb + b.b2 * b2;
            b2 = b1;
            b1 = wb;
            return v * outputGain;
        };
        for (uint64_t j = 0; j < length; ++j)
            z[j] = step (z[j]);
        for (int j = 0; j < filterTail; ++j)
            z[length + (uint64_t) j] = step (0.0f);
        // The index is signed so that the test j >= 0 can end the loop.
        for (int64_t j = (int64_t) (length + filterTail) - 1; j >= 0; --j)
            z[j] = step (z[j]);
        return;
    }

    // The cascade keeps its state from sample to sample, so what an earlier frame left must be
    // cleared first.
    cascade.reset();
    for (uint64_t j = 0; j < length; ++j)
        z[j] = cascade.processSample (z[j]);
    for (int j = 0; j < filterTail; ++j)
        z[length + (uint64_t) j] = cascade.processSample (0.0f);
    for (int64_t j = (int64_t) (length + filterTail) - 1; j >= 0; --j)
        z[j] = cascade.processSample (z[j]);
}

void ResamplingLowPass::resample (const float* y, float s0, float* output)
{

    const float step = (float) (1.0 / (double) ratio);

    if (ratio < 1.0f)
    {
        std::copy (y, y + inputLength, work.data());
        runZeroPhase (work.data(), inputLength);

        // Reading is limited to the frame itself, so the ends mirror at inputLength and the tail
        // is left out.
        readThreePoint (work, (int) inputLength, s0, step, output, outputLength);
        return;
    }

    // y is read directly: map it without copying.
    const Eigen::Map<const Eigen::VectorXf> input (y, (Eigen::Index) inputLength);

    if (ratio == 1.0f)
    {
        // At whole positions the three-point reading is the sample itself (the phase vocoder's
        // frames at T = 1): copy, with the same mirrored ends.
        if (s0 == std::floor (s0))
        {
            const auto first = (std::int64_t) s0;
            for (uint64_t i = 0; i < outputLength; ++i)
                output[i] = y[mirrorIndex (first + (std::int64_t) i, (std::int64_t) inputLength)];
            return;
        }
        readThreePoint (input, (int) inputLength, s0, step, output, outputLength);
        return;
    }

    // The reading goes to work because the filter writes filterTail values past the frame, for
    // which output need not have room; the copy then drops them.
    readThreePoint (input, (int) inputLength, s0, step, work.data(), outputLength);
    runZeroPhase (work.data(), outputLength);
    std::copy (work.data(), work.data() + outputLength, output);
}

// y must hold at least inputLength samples; its own size is not consulted.
Eigen::VectorXf ResamplingLowPass::resample (const Eigen::VectorXf& y, float s0)
{
    Eigen::VectorXf output ((Eigen::Index) outputLength);
    resample (y.data(), s0, output.data());
    return output;
}
} // namespace Orbalune::SignalProcessing
