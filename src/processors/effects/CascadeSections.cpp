/*
 * Filters whole runs of samples through a cascade of second-order sections, for one channel or for
 * two at once. Each run loads the coefficients and histories from the filters into Section values,
 * loops over the samples, and writes the histories back at the end. The filters therefore hold a
 * stale state during a run and must not be used elsewhere until it returns. Filters that canRun
 * refuses go through their own processSample instead, and a pair that cannot share its
 * coefficients is run one channel after the other.
 */
#include "processors/effects/CascadeSections.h"

#include "processors/core/DoublePair.h"

namespace
{
// One section's coefficients and history: in1 and out1 belong to the previous sample, in2 and out2
// to the one before it.
template <typename Value>
struct Section
{
    Value b0, b1, b2, a1, a2;
    Value in1, in2, out1, out2;
};

/** One value per lane: a double, or a DoublePair of two channels. */
template <typename Value, int numSections, typename Load, typename Store>
void runSections (Section<Value>* sections, int numSamples, Load load, Store store) noexcept
{
    // The sample stores cannot alias this local copy, so the compiler is free to keep it in
    // registers. The new histories reach the caller's sections only through the copy after the
    // loop.
    Section<Value> s[numSections];
    for (int k = 0; k < numSections; ++k)
        s[k] = sections[k];

    for (int i = 0; i < numSamples; ++i)
    {
        Value x = load (i);
        for (int k = 0; k < numSections; ++k)
        {
            auto& q = s[k];
            // DirectFormFilter::processSample's second-order path, operation for operation.
            Value y = q.b0 * x;
            // With b0 = 0.5, b1 = 0.25, a1 = -0.5 and the rest 0, an input of 1 from rest gives y
            // = 0.5. An input of 0 then gives 0.25 * 1 + 0.5 * 0.5 = 0.5. Regrouping the terms
            // could change the rounding and break the match with processSample.
            y = y + (q.b1 * q.in1 - q.a1 * q.out1);
            y = y + (q.b2 * q.in2 - q.a2 * q.out2);
            q.in2 = q.in1;
            q.in1 = x;
            q.out2 = q.out1;
            q.out1 = y;
            // Only the value handed to the next section, or to the output, is rounded; out1 keeps
            // y at full precision for the feedback.
            x = roundedToFloat (y);
        }
        store (i, x);
    }

    for (int k = 0; k < numSections; ++k)
        sections[k] = s[k];
}

template <typename Value, typename Load, typename Store>
void runSections (int numSections, Section<Value>* sections, int numSamples, Load load, Store store) noexcept
{
    // Turns the section count into a template argument, so the inner loop has a constant length.
    // Any count outside 1 to 4 would leave the samples untouched, which is why run checks canRun
    // first.
    switch (numSections)
    {
        case 1: runSections<Value, 1> (sections, numSamples, load, store); break;
        case 2: runSections<Value, 2> (sections, numSamples, load, store); break;
        case 3: runSections<Value, 3> (sections, numSamples, load, store); break;
        case 4: runSections<Value, 4> (sections, numSamples, load, store); break;
        default: break;
    }
}

Section<double> readSection (Orbalune::SignalProcessing::DirectFormFilter& f) noexcept
{
    // Index 1 of a history is the latest sample and index 2 the one before; index 0 is not read.
    const double* in = f.getInputHistory();
    const double* out = f.getOutputHistory();
    return { f.b[0], f.b[1], f.b[2], f.a[1], f.a[2], in[1], in[2], out[1], out[2] };
}

void writeState (Orbalune::SignalProcessing::DirectFormFilter& f, double in1, double in2, double out1, double out2) noexcept
{
    double* in = f.getInputHistory();
    double* out = f.getOutputHistory();
    in[0] = in1;   // the scratch slot holds the last input, as after processSample
    in[1] = in1;
    in[2] = in2;
    out[1] = out1;
    out[2] = out2;
}
} // namespace

bool CascadeSections::canRun (const VCascadeFilter& filter) noexcept
{
    const int n = filter.getNumSections();
    if (n < 1 || n > maxSections)
        return false;

    for (int k = 0; k < n; ++k)
    {
        const auto& section = filter.getSection (k);
        // readSection and haveSameCoefficients index b and a up to 2 unchecked, so both arrays
        // need at least three entries.
        if (section.getOrder() != 2 || section.b.size() < 3 || section.a.size() < 3)
            return false;
    }
    return true;
}

bool CascadeSections::haveSameCoefficients (const VCascadeFilter& a, const VCascadeFilter& b) noexcept
{
    if (a.getNumSections() != b.getNumSections())
        return false;

    for (int k = 0; k < a.getNumSections(); ++k)
    {
        const auto& x = a.getSection (k);
        const auto& y = b.getSection (k);
        // a[0] is compared too, although the section arithmetic does not use it.
        for (size_t i = 0; i < 3; ++i)
            if (x.b[i] != y.b[i] || x.a[i] != y.a[i])
                return false;
    }
    return true;
}

void CascadeSections::run (VCascadeFilter& filter, double* samples, int numSamples) noexcept
{
    if (! canRun (filter))
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = filter.processSample (samples[i]);
        return;
    }

    const int n = filter.getNumSections();
    Section<double> sections[maxSections];
    for (int k = 0; k < n; ++k)
        sections[k] = readSection (filter.getSection (k));

    runSections (n, sections, numSamples,
                 [samples] (int i) { return samples[i]; },
                 [samples] (int i, double x) { samples[i] = x; });

    for (int k = 0; k < n; ++k)
        writeState (filter.getSection (k), sections[k].in1, sections[k].in2, sections[k].out1, sections[k].out2);
}

void CascadeSections::run (VCascadeFilter& filter0, VCascadeFilter& filter1, double* samples0, double* samples1,
                           int numSamples) noexcept
{
    // The order of the tests matters: coefficients are compared only after both filters are known
    // to have three of each per section.
    if (! canRun (filter0) || ! canRun (filter1) || ! haveSameCoefficients (filter0, filter1))
    {
        run (filter0, samples0, numSamples);
        run (filter1, samples1, numSamples);
        return;
    }

    const int n = filter0.getNumSections();
    Section<DoublePair> sections[maxSections];
    for (int k = 0; k < n; ++k)
    {
        const auto s0 = readSection (filter0.getSection (k));
        const auto s1 = readSection (filter1.getSection (k));
        // filter0's coefficients serve both lanes, as the comparison above found them equal; only
        // the histories differ per lane.
        sections[k] = { DoublePair::both (s0.b0), DoublePair::both (s0.b1), DoublePair::both (s0.b2),
                        DoublePair::both (s0.a1), DoublePair::both (s0.a2),
                        DoublePair::of (s0.in1, s1.in1), DoublePair::of (s0.in2, s1.in2),
                        DoublePair::of (s0.out1, s1.out1), DoublePair::of (s0.out2, s1.out2) };
    }

    runSections (n, sections, numSamples,
                 [samples0, samples1] (int i) { return DoublePair::of (samples0[i], samples1[i]); },
                 [samples0, samples1] (int i, DoublePair x) { x.store (samples0[i], samples1[i]); });

    for (int k = 0; k < n; ++k)
    {
        const auto& s = sections[k];
        writeState (filter0.getSection (k), s.in1.lane0(), s.in2.lane0(), s.out1.lane0(), s.out2.lane0());
        writeState (filter1.getSection (k), s.in1.lane1(), s.in2.lane1(), s.out1.lane1(), s.out2.lane1());
    }
}
