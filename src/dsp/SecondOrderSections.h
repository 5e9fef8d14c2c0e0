#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/ZeroPoleGain.h"

#include <cstdint>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** Turning a digital design into something that runs: second-order sections, each scaled so
    that the magnitudes of its impulse response sum to one with the overall gain in the last
    section, or, for an odd-order low-pass, two all-pass branches whose half-sum and
    half-difference are complementary low-pass and high-pass outputs.
*/
template <typename T>
struct ConjugatePairSplit
{
    std::vector<std::complex<T>> complexRoots;   // one root per conjugate pair (negative imaginary part)
    std::vector<T> realRoots;
};

/** One or two roots that go into one section; the first is the key by which groups are sorted
    and matched. */
template <typename T>
struct SectionRootGroup
{
    std::complex<T> roots[2];
    int size = 0;

    const std::complex<T>& front() const noexcept { return roots[0]; }
};

/** Work storage of zpkToSecondOrderSections. A real-time caller reserves it once for its largest
    design (reserve: the number of zeros or poles) and reuses it, so that pairing allocates nothing.
*/
template <typename T>
struct SecondOrderSectionWorkspace
{
    ConjugatePairSplit<T> zeroSplit, poleSplit;
    std::vector<SectionRootGroup<T>> zeroGroups, poleGroups;

    void reserve (size_t roots)
    {
        for (auto* split : { &zeroSplit, &poleSplit })
        {
            split->complexRoots.reserve (roots);
            split->realRoots.reserve (roots);
        }

        zeroGroups.reserve (roots);
        poleGroups.reserve (roots);
    }
};

/** Reflection coefficients of the two lattice branches (outermost stage first) and the gain. */
struct AllpassPairCoefficients
{
    std::vector<double> branch1Coefficients;
    std::vector<double> branch2Coefficients;
    double gain = 1.0;
};

template <typename T>
ConjugatePairSplit<T> splitConjugatePairs (const std::vector<std::complex<T>>& roots, T unusedTolerance = T (0));

template <typename T>
void splitConjugatePairs (const std::vector<std::complex<T>>& roots, ConjugatePairSplit<T>& split);

/** Sections in running order; an empty record gives an empty list. */
template <typename T>
std::vector<Biquad<T>> zpkToSecondOrderSections (const ZeroPoleGain<T>& design, double unused = 0.0);

/** The same into sections (cleared first). Allocates nothing when work and sections have room
    for the design's roots. */
template <typename T>
void zpkToSecondOrderSections (const ZeroPoleGain<T>& design, SecondOrderSectionWorkspace<T>& work,
                               std::vector<Biquad<T>>& sections);

/** Splits an odd-order low-pass into an all-pass pair. */
AllpassPairCoefficients zpkToAllpassPair (const ZeroPoleGain<double>& lowPass, double unused = 0.0);

/** A section from up to two zeros and up to two poles; b is multiplied by numeratorFactor. */
template <typename T>
Biquad<T> sectionFromRoots (const std::vector<std::complex<T>>& zeros,
                             const std::vector<std::complex<T>>& poles, T numeratorFactor);

template <typename T> T impulseResponseL1Norm (const Biquad<T>& section, T tolerance);
template <typename T> std::vector<std::complex<T>> sectionPoles (const Biquad<T>& section);

/** Samples per turn of the section's slowest-turning pole; 0 for none or a real pole. */
template <typename T> int64_t oscillationPeriod (const Biquad<T>& section);

/** Reflection coefficients of an all-pass denominator A0 .. An (highest order first out). */
std::vector<double> reflectionCoefficients (std::vector<double> polynomial);
} // namespace Orbalune::SignalProcessing
