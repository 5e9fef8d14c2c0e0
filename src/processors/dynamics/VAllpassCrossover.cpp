/*
 * Splits a signal into a low and a high band from the half sum and half difference of two all-pass
 * lattices. The two bands add up to the first branch's output times the gain, which is why a
 * Compensator runs that branch's coefficients alone to give another path the same phase.
 * setFrequency only sets targets; the per-sample calls then move the coefficients, refresh the
 * cosines and raise a version number that compensators watch. The PairRun classes do the same work
 * for two objects in step, holding their states from construction to destruction.
 */
#include "processors/dynamics/VAllpassCrossover.h"

#include "dsp/IirDesign.h"
#include "dsp/SecondOrderSections.h"
#include "processors/core/DoublePair.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// The share of a coefficient's distance to its target that is left after glideTime.
constexpr double remainingAfterGlide = 0.05;
// Once the remaining share has fallen to this, the glide ends on the exact target.
constexpr double negligibleStep = 1.0e-13;

Orbalune::SignalProcessing::AllpassPairCoefficients design (double frequency, double sampleRate)
{
    Orbalune::SignalProcessing::IirDesignSpec<double> spec;
    spec.transitionRatio = 0.499;
    // This is about -3.01 dB, the half-power point, so both bands are equally strong at the
    // crossover frequency.
    spec.passRippleDecibels = -10.0 * std::log10 (2.0);
    spec.stopAttenuationDecibels = -60.0;
    spec.referenceGainDecibels = 0.0;
    spec.stopGainDecibels = -std::numeric_limits<double>::infinity();
    spec.order = VAllpassCrossover::order;
    // The design takes the frequency as a fraction of half the sample rate: 1000 Hz at 48000 Hz
    // becomes about 0.0417.
    return Orbalune::SignalProcessing::zpkToAllpassPair (Orbalune::SignalProcessing::designButterworthLowPass (frequency / (sampleRate * 0.5), spec));
}

/** sqrt (1 - k^2) of each coefficient, two at a time where SSE2 is there (the same correctly
    rounded square roots): a gliding crossover takes them every few samples. */
void setCosines (const std::vector<double>& k, std::vector<double>& cosines) noexcept
{
    const size_t n = std::min (k.size(), cosines.size());
    size_t i = 0;
#if KLANGORN_DOUBLE_PAIR_SSE2
    const __m128d one = _mm_set1_pd (1.0);
    // Four coefficients go through as two pairs; of three, the last is left to the scalar loop
    // below. The unaligned load and store are needed because a vector of doubles promises no
    // 16-byte alignment.
    for (; i + 1 < n; i += 2)
    {
        const __m128d ki = _mm_loadu_pd (k.data() + i);
        _mm_storeu_pd (cosines.data() + i, _mm_sqrt_pd (_mm_sub_pd (one, _mm_mul_pd (ki, ki))));
    }
#endif
    for (; i < n; ++i)
        cosines[i] = std::sqrt (1.0 - k[i] * k[i]);
}

// Keeps the share s of each distance: from 0.2 toward 0.6 with s = 0.5 gives 0.4. Since s lies
// between 0 and 1, the result stays between the old value and the target, so coefficients within
// -1 and 1 remain there and their cosines stay real.
void glideToward (std::vector<double>& k, const std::vector<double>& target, double s) noexcept
{
    const size_t n = std::min (k.size(), target.size());
    for (size_t i = 0; i < n; ++i)
        k[i] = (1.0 - s) * target[i] + s * k[i];
}
} // namespace

VAllpassCrossover::VAllpassCrossover (double frequencyToUse, double rate)
    : frequency (frequencyToUse), sampleRate (rate)
{
    // At least one sample, so that the exponent below never divides by zero.
    const int glideSamples = std::max (1, (int) (sampleRate * glideTime));
    const double perSample = std::pow (remainingAfterGlide, 1.0 / glideSamples);
    // Steps are taken only every glideStride samples, so each has to cover that many samples of
    // decay. At 48000 Hz, 480 glide samples give about 0.9938 per sample and 0.9753 per step.
    smoothing = std::pow (perSample, (double) glideStride);
    // Solves perSample^n = negligibleStep for n: at 48000 Hz about 4797 samples, a tenth of a
    // second.
    glideLength = (int) std::ceil (std::log (negligibleStep) / std::log (perSample));
    targets = design (frequency, sampleRate);
    pair = Orbalune::SignalProcessing::AllpassLatticePair (targets);
    cosines1.resize (pair.branch1.k.size());
    cosines2.resize (pair.branch2.k.size());
    updateCosines();
}

void VAllpassCrossover::updateCosines() noexcept
{
    setCosines (pair.branch1.k, cosines1);
    setCosines (pair.branch2.k, cosines2);
    // Compensators test this only for inequality, so wrapping round does no harm.
    ++version;
}

// Each stage rotates the forward value and its stored state by k and c, where c * c + k * k = 1,
// so changing coefficients don't add energy to the states. One stage with k = 0.6, c = 0.8 and an
// empty state answers 1 with 0.6 and stores 0.8; a following 0 gives 0.64 and stores -0.48.
double VAllpassCrossover::runLattice (Orbalune::SignalProcessing::AllpassLattice& lattice, const std::vector<double>& c, double x) noexcept
{
    const size_t m = std::min (lattice.k.size(), c.size());
    if (m == 0)
        return x;

    const double* k = lattice.k.data();
    double* state = lattice.state.data();
    const double y = state[0] * c[0] + k[0] * x;
    double f = c[0] * x - k[0] * state[0];

    for (size_t i = 1; i < m; ++i)
    {
        // Stage i's state is read here before the next round overwrites it, while the new value
        // goes one place down.
        const double old = state[i];
        state[i - 1] = old * c[i] + k[i] * f;
        f = c[i] * f - k[i] * old;
    }

    state[m - 1] = f;
    return y;
}

namespace
{
/** runLattice's operations in the same order, one lane per lattice, for m (at least 1) stages
    whose states are interleaved; a compile-time m gives a loop the compiler unrolls. */
template <typename Size>
DoublePair runInterleaved (Size m, const double* k, const double* c, double* s, DoublePair x) noexcept
{
    const auto k0 = DoublePair::both (k[0]), c0 = DoublePair::both (c[0]);
    // Stage i of both lattices sits at s[2i] and s[2i + 1], so one load fetches the pair.
    const auto s0 = DoublePair::load (s);
    const auto y = s0 * c0 + k0 * x;
    auto f = c0 * x - k0 * s0;

    for (size_t i = 1; i < m; ++i)
    {
        const auto ki = DoublePair::both (k[i]), ci = DoublePair::both (c[i]);
        const auto old = DoublePair::load (s + 2 * i);
        (old * ci + ki * f).store (s + 2 * (i - 1));
        f = ci * f - ki * old;
    }

    f.store (s + 2 * (m - 1));
    return y;
}
} // namespace

void VAllpassCrossover::InterleavedStates::take (const Orbalune::SignalProcessing::AllpassLattice& a,
                                                 const Orbalune::SignalProcessing::AllpassLattice& b) noexcept
{
    // The stage count is the smallest of the sizes involved, so neither the states nor the fixed
    // array are overrun. The coefficients of b aren't consulted, because both lattices must have
    // the same ones.
    stages = (int) std::min ({ a.k.size(), a.state.size(), b.state.size(), (size_t) maxStages });
    for (int i = 0; i < stages; ++i)
    {
        lanes[2 * i] = a.state[(size_t) i];
        lanes[2 * i + 1] = b.state[(size_t) i];
    }
}

// Until this is called the lattices still hold their states from before the run.
void VAllpassCrossover::InterleavedStates::giveBack (Orbalune::SignalProcessing::AllpassLattice& a,
                                                     Orbalune::SignalProcessing::AllpassLattice& b) const noexcept
{
    for (int i = 0; i < stages; ++i)
    {
        a.state[(size_t) i] = lanes[2 * i];
        b.state[(size_t) i] = lanes[2 * i + 1];
    }
}

DoublePair VAllpassCrossover::InterleavedStates::run (const std::vector<double>& k, const std::vector<double>& c,
                                                      DoublePair x) noexcept
{
    // With no stages at all the input passes through unchanged, as in runLattice.
    const size_t m = std::min ({ (size_t) stages, k.size(), c.size() });
    // The crossover's branches have 3 and 4 stages: those sizes get loops the compiler unrolls.
    switch (m)
    {
        case 0:  return x;
        case 3:  return runInterleaved (std::integral_constant<size_t, 3>(), k.data(), c.data(), lanes, x);
        case 4:  return runInterleaved (std::integral_constant<size_t, 4>(), k.data(), c.data(), lanes, x);
        default: return runInterleaved (m, k.data(), c.data(), lanes, x);
    }
}

// Both crossovers must be in step and must outlive the run. The gains are read once here, so a
// setFrequency call during the run would leave halfGains behind.
VAllpassCrossover::PairRun::PairRun (VAllpassCrossover& first, VAllpassCrossover& second) noexcept
    : a (first), b (second),
      output1 (DoublePair::of (first.pair.output1, second.pair.output1)),
      output2 (DoublePair::of (first.pair.output2, second.pair.output2)),
      halfGains (DoublePair::of (first.pair.gain * 0.5, second.pair.gain * 0.5))
{
    states1.take (a.pair.branch1, b.pair.branch1);
    states2.take (a.pair.branch2, b.pair.branch2);
}

// Only now do the crossovers' own getLowPass and getHighPass reflect the run's last sample.
VAllpassCrossover::PairRun::~PairRun()
{
    states1.giveBack (a.pair.branch1, b.pair.branch1);
    states2.giveBack (a.pair.branch2, b.pair.branch2);
    output1.store (a.pair.output1, b.pair.output1);
    output2.store (a.pair.output2, b.pair.output2);
}

void VAllpassCrossover::PairRun::processSample (DoublePair x) noexcept
{
    // Crossovers in step take the same glide steps: b copies what a computes.
    const bool stepA = a.isGlideStepDue(), stepB = b.isGlideStepDue();
    // Both counters have already been advanced above, whether or not a step is due, and a has to
    // step first because b copies its finished coefficients.
    if (stepA)
        a.glideStep();
    if (stepB)
    {
        if (stepA)
            b.copyGlideStep (a);
        else
            b.glideStep();
    }
    // Both lanes use a's coefficients, which is right only while the two crossovers are in step.
    output1 = states1.run (a.pair.branch1.k, a.cosines1, x);
    output2 = states2.run (a.pair.branch2.k, a.cosines2, x);
}

// The values have to be exactly equal, since one set of coefficients will serve both. The states
// may differ in value, as each crossover filters its own signal; only their sizes have to match.
bool VAllpassCrossover::isInStepWith (const VAllpassCrossover& other) const noexcept
{
    return glideSamplesLeft == other.glideSamplesLeft && strideCount == other.strideCount
        && smoothing == other.smoothing && pair.gain == other.pair.gain
        && pair.branch1.k == other.pair.branch1.k && pair.branch2.k == other.pair.branch2.k
        && pair.branch1.state.size() == other.pair.branch1.state.size()
        && pair.branch2.state.size() == other.pair.branch2.state.size()
        && cosines1 == other.cosines1 && cosines2 == other.cosines2
        && targets.branch1Coefficients == other.targets.branch1Coefficients
        && targets.branch2Coefficients == other.targets.branch2Coefficients;
}

void VAllpassCrossover::setFrequency (double newFrequency)
{
    frequency = newFrequency;
    targets = design (frequency, sampleRate);

    // The order is fixed, so the branches keep their sizes and their state.
    if (targets.branch1Coefficients.size() != pair.branch1.k.size()
        || targets.branch2Coefficients.size() != pair.branch2.k.size())
    {
        // New sizes leave nothing to glide between, so the branches are rebuilt on the target and
        // any running glide is dropped.
        pair = Orbalune::SignalProcessing::AllpassLatticePair (targets);
        cosines1.resize (pair.branch1.k.size());
        cosines2.resize (pair.branch2.k.size());
        updateCosines();
        glideSamplesLeft = 0;
        return;
    }

    // The gain changes at once; only the reflection coefficients glide, starting from wherever an
    // unfinished glide had brought them.
    pair.gain = targets.gain;
    glideSamplesLeft = glideLength;
    // A count of 1 makes the very next sample take a step, with further steps every glideStride
    // samples. A glide of 4797 samples thus takes 1200 steps, the last one landing on the target.
    strideCount = 1;
}

void VAllpassCrossover::glideStep() noexcept
{
    // Clamped because the glide length needn't be a multiple of the stride.
    glideSamplesLeft = std::max (0, glideSamplesLeft - glideStride);
    if (glideSamplesLeft == 0)
    {
        // What is left is below the coefficients' precision: land exactly on the design.
        std::copy (targets.branch1Coefficients.begin(), targets.branch1Coefficients.end(), pair.branch1.k.begin());
        std::copy (targets.branch2Coefficients.begin(), targets.branch2Coefficients.end(), pair.branch2.k.begin());
        updateCosines();
        return;
    }

    glideToward (pair.branch1.k, targets.branch1Coefficients, smoothing);
    glideToward (pair.branch2.k, targets.branch2Coefficients, smoothing);
    updateCosines();
}

// The stride counter isn't copied, since isGlideStepDue has already advanced this crossover's own.
void VAllpassCrossover::copyGlideStep (const VAllpassCrossover& inStep) noexcept
{
    glideSamplesLeft = inStep.glideSamplesLeft;
    std::copy (inStep.pair.branch1.k.begin(), inStep.pair.branch1.k.end(), pair.branch1.k.begin());
    std::copy (inStep.pair.branch2.k.begin(), inStep.pair.branch2.k.end(), pair.branch2.k.begin());
    std::copy (inStep.cosines1.begin(), inStep.cosines1.end(), cosines1.begin());
    std::copy (inStep.cosines2.begin(), inStep.cosines2.end(), cosines2.begin());
    // Counted here as well, so that compensators of this crossover notice the change.
    ++version;
}

// Keeps a reference to the crossover, which must therefore outlive it, but runs its own lattice
// with its own state.
VAllpassCrossover::Compensator::Compensator (const VAllpassCrossover& crossover)
    : source (crossover), lattice (crossover.getPair().branch1.k), cosines (crossover.cosines1),
      version (crossover.version)
{
}

// The version test spares the copying on samples without a glide step. The lattice state is left
// alone, so the sound continues without a restart.
void VAllpassCrossover::Compensator::follow() noexcept
{
    // Follows the present coefficients of the source's first branch as they glide.
    if (version != source.version && source.pair.branch1.k.size() == lattice.k.size())
    {
        std::copy (source.pair.branch1.k.begin(), source.pair.branch1.k.end(), lattice.k.begin());
        std::copy (source.cosines1.begin(), source.cosines1.end(), cosines.begin());
        version = source.version;
    }
}

double VAllpassCrossover::Compensator::processSample (double x) noexcept
{
    // Takes the coefficients the source holds at this moment, so the source should process a
    // sample first if both are to use the same step.
    follow();
    return runLattice (lattice, cosines, x);
}

// The two compensators' own states are out of date from here until the destructor returns them.
VAllpassCrossover::Compensator::PairRun::PairRun (Compensator& first, Compensator& second) noexcept
    : a (first), b (second)
{
    states.take (a.lattice, b.lattice);
}

VAllpassCrossover::Compensator::PairRun::~PairRun()
{
    states.giveBack (a.lattice, b.lattice);
}

DoublePair VAllpassCrossover::Compensator::PairRun::processSample (DoublePair x) noexcept
{
    a.follow();
    // Only a's coefficients are used below, but b has to follow too, so that its own copy and
    // version are current when the run ends.
    b.follow();
    return states.run (a.lattice.k, a.cosines, x);
}

// Version numbers of different crossovers aren't comparable, so each is checked against its own
// source: either both compensators are up to date or both still have a change to fetch.
bool VAllpassCrossover::Compensator::isInStepWith (const Compensator& other) const noexcept
{
    return lattice.k == other.lattice.k && cosines == other.cosines
        && lattice.state.size() == other.lattice.state.size()
        && source.isInStepWith (other.source)
        && (version == source.version) == (other.version == other.source.version);
}
