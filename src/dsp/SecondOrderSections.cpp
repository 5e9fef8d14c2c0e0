#include "dsp/SecondOrderSections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr double realRootRatio = 1e-5;
constexpr double normTolerance = 1e-5;
constexpr int64_t maxNormLength = int64_t (1) << 24;   // guards poles a hair inside the unit circle

template <typename T> T pi() { return T (3.14159265358979323846); }

template <typename T> T distanceToUnitCircle (std::complex<T> r) { return std::abs (std::abs (r) - T (1)); }

template <typename T>
using RootGroup = SectionRootGroup<T>;

/** Insertion sort: the order std::stable_sort gives, without the buffer it allocates. */
template <typename Item, typename Less>
void stableSortInPlace (std::vector<Item>& items, Less less)
{
    for (size_t i = 1; i < items.size(); ++i)
    {
        const Item item = items[i];
        size_t j = i;

        for (; j > 0 && less (item, items[j - 1]); --j)
            items[j] = items[j - 1];

        items[j] = item;
    }
}

template <typename T>
void makeGroups (const ConjugatePairSplit<T>& split, bool pairRealRoots, std::vector<RootGroup<T>>& groups)
{
    groups.clear();

    for (auto& c : split.complexRoots)
        groups.push_back ({ { c, std::conj (c) }, 2 });

    const auto& reals = split.realRoots;

    for (size_t i = 0; i < reals.size(); i += pairRealRoots ? 2 : 1)
    {
        RootGroup<T> group { { std::complex<T> (reals[i]) }, 1 };

        if (pairRealRoots && i + 1 < reals.size())
            group.roots[group.size++] = std::complex<T> (reals[i + 1]);

        groups.push_back (group);
    }
}

template <typename T>
void sortByUnitCircleDistance (std::vector<RootGroup<T>>& groups)
{
    stableSortInPlace (groups, [] (const RootGroup<T>& a, const RootGroup<T>& b)
                       { return distanceToUnitCircle (a.front()) < distanceToUnitCircle (b.front()); });
}

/** The roots of a section's denominator: none, one or two. */
template <typename T>
struct PoleList
{
    std::complex<T> roots[2];
    int size = 0;
};

template <typename T>
PoleList<T> findSectionPoles (const Biquad<T>& section)
{
    using Complex = std::complex<T>;
    const T tiny = T (1e-16);
    const Complex nudge (T (0), T (1e-24));
    const T a0 = section.a0, a1 = section.a1, a2 = section.a2;

    if (std::abs (a2) <= tiny)
    {
        if (std::abs (a1) <= tiny)
            return {};

        return { { Complex (-a1 / a0) }, 1 };
    }

    auto value = [&] (Complex x) { return a0 * x * x + a1 * x + a2; };

    auto polish = [&] (Complex x)
    {
        const Complex refined = x - value (x) / (a1 + T (2) * a0 * x + nudge);
        return std::abs (value (refined)) < std::abs (value (x)) ? refined : x;
    };

    const Complex s = std::sqrt (Complex (a1 * a1 - T (4) * a0 * a2));
    const Complex q = T (2) * a0 + nudge;
    return { { polish ((-a1 - s) / q), polish ((-a1 + s) / q) }, 2 };
}

/** b (scaled by factor) and a from up to two zeros and up to two poles. */
template <typename T>
Biquad<T> sectionFromRootArrays (const std::complex<T>* zeros, size_t numZeros,
                                  const std::complex<T>* poles, size_t numPoles, T factor)
{
    auto coefficients = [] (const std::complex<T>* roots, size_t count, T f, T& c0, T& c1, T& c2)
    {
        c0 = f;
        c1 = 0;
        c2 = 0;

        if (count == 1)
        {
            c1 = -f * roots[0].real();
        }
        else if (count >= 2)
        {
            c1 = -f * (roots[0].real() + roots[1].real());
            c2 = f * (roots[0].real() * roots[1].real() - roots[0].imag() * roots[1].imag());
        }
    };

    Biquad<T> section;
    coefficients (zeros, numZeros, factor, section.b0, section.b1, section.b2);
    coefficients (poles, numPoles, T (1), section.a0, section.a1, section.a2);
    return section;
}

using Polynomial = std::vector<double>;

Polynomial multiply (const Polynomial& a, const Polynomial& b)
{
    Polynomial result (a.size() + b.size() - 1, 0.0);

    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            result[i + j] += a[i] * b[j];

    return result;
}

Polynomial withoutLeadingZeros (Polynomial p)
{
    const auto first = std::find_if (p.begin(), p.end(), [] (double c) { return c != 0.0; });
    p.erase (p.begin(), first);
    return p;
}
} // namespace

template <typename T>
void splitConjugatePairs (const std::vector<std::complex<T>>& roots, ConjugatePairSplit<T>& split)
{
    split.complexRoots.clear();
    split.realRoots.clear();

    for (auto& r : roots)
    {
        if (std::abs (r.imag()) > T (realRootRatio) * std::abs (r))
            split.complexRoots.push_back (r);
        else
            split.realRoots.push_back (r.real());
    }

    auto& complexRoots = split.complexRoots;

    if (complexRoots.size() % 2 != 0)
    {
        size_t flattest = 0;
        T smallest = std::numeric_limits<T>::infinity();

        for (size_t i = 0; i < complexRoots.size(); ++i)
        {
            const T flatness = std::abs (complexRoots[i].imag()) / (std::abs (complexRoots[i]) + T (1e-16));

            if (flatness < smallest)
            {
                smallest = flatness;
                flattest = i;
            }
        }

        split.realRoots.push_back (complexRoots[flattest].real());
        complexRoots[flattest] = complexRoots.back();
        complexRoots.pop_back();
    }

    stableSortInPlace (complexRoots, [] (const std::complex<T>& a, const std::complex<T>& b) { return a.imag() < b.imag(); });
    complexRoots.resize (complexRoots.size() / 2);
}

template <typename T>
ConjugatePairSplit<T> splitConjugatePairs (const std::vector<std::complex<T>>& roots, T)
{
    ConjugatePairSplit<T> split;
    splitConjugatePairs (roots, split);
    return split;
}

template <typename T>
Biquad<T> sectionFromRoots (const std::vector<std::complex<T>>& zeros,
                             const std::vector<std::complex<T>>& poles, T factor)
{
    return sectionFromRootArrays (zeros.data(), zeros.size(), poles.data(), poles.size(), factor);
}

template <typename T>
std::vector<std::complex<T>> sectionPoles (const Biquad<T>& section)
{
    const auto poles = findSectionPoles (section);
    return { poles.roots, poles.roots + poles.size };
}

template <typename T>
int64_t oscillationPeriod (const Biquad<T>& section)
{
    const auto found = findSectionPoles (section);
    const auto* poles = found.roots;
    const T flat = T (1e-24);

    if (found.size == 0 || std::abs (std::arg (poles[0])) < flat)
        return 0;

    const T twoPi = T (2) * pi<T>();

    if (found.size == 1)
        return (int64_t) std::trunc (twoPi / (std::abs (std::arg (poles[0])) + T (1e-8)));

    if (std::abs (std::arg (poles[1])) < flat)
        return 0;

    const T slowest = std::min (std::abs (std::arg (poles[0])), std::abs (std::arg (poles[1])));
    return (int64_t) std::trunc (twoPi / (slowest + T (1e-8)));
}

template <typename T>
T impulseResponseL1Norm (const Biquad<T>& section, T tolerance)
{
    const int64_t period = oscillationPeriod (section);
    int64_t length = 8 * period + 10;

    if (period == 0)
    {
        const auto poles = findSectionPoles (section);

        if (poles.size > 0)
        {
            T radius = 0;
            for (int i = 0; i < poles.size; ++i)
                radius = std::max (radius, std::abs (poles.roots[i]));

            const T decay = std::trunc (std::log (tolerance) / (std::log (radius + T (1e-8)) + T (1e-4)));
            length = std::max (length, (int64_t) std::min (decay, T (maxNormLength)));
        }
    }

    length = std::min (length, maxNormLength);

    T w1 = 0, w2 = 0, e1 = 0, e2 = 0;
    T sum = std::abs (compensatedSectionStep (section, T (1), w1, w2, e1, e2));
    T compensation = 0;

    for (int64_t n = 0; n < length; ++n)
    {
        const T term = std::abs (compensatedSectionStep (section, T (0), w1, w2, e1, e2)) - compensation;
        const T next = sum + term;
        compensation = (next - sum) - term;
        sum = next;
    }

    return sum;
}

template <typename T>
void zpkToSecondOrderSections (const ZeroPoleGain<T>& design, SecondOrderSectionWorkspace<T>& work,
                               std::vector<Biquad<T>>& sections)
{
    splitConjugatePairs (design.zeros, work.zeroSplit);
    splitConjugatePairs (design.poles, work.poleSplit);

    for (auto* reals : { &work.zeroSplit.realRoots, &work.poleSplit.realRoots })
        stableSortInPlace (*reals, [] (T a, T b) { return std::abs (std::abs (a) - T (1)) < std::abs (std::abs (b) - T (1)); });

    auto& poleGroups = work.poleGroups;
    auto& zeroGroups = work.zeroGroups;
    makeGroups (work.poleSplit, true, poleGroups);
    makeGroups (work.zeroSplit, true, zeroGroups);
    sortByUnitCircleDistance (poleGroups);

    sections.clear();

    for (auto& poles : poleGroups)
    {
        if (zeroGroups.empty())
        {
            sections.push_back (sectionFromRootArrays<T> (nullptr, 0, poles.roots, (size_t) poles.size, T (1)));
            continue;
        }

        size_t nearest = 0;
        T nearestDistance = std::numeric_limits<T>::infinity();

        for (size_t i = 0; i < zeroGroups.size(); ++i)
        {
            const T distance = std::abs (zeroGroups[i].front() - poles.front());

            if (distance < nearestDistance)
            {
                nearestDistance = distance;
                nearest = i;
            }
        }

        const auto& zeros = zeroGroups[nearest];
        sections.push_back (sectionFromRootArrays (zeros.roots, (size_t) zeros.size, poles.roots, (size_t) poles.size, T (1)));
        zeroGroups[nearest] = zeroGroups.back();
        zeroGroups.pop_back();
    }

    for (auto& zeros : zeroGroups)
        sections.push_back (sectionFromRootArrays<T> (zeros.roots, (size_t) zeros.size, nullptr, 0, T (1)));

    double gainDecibels = (double) design.gainDecibels;

    for (auto& section : sections)
    {
        const T norm = impulseResponseL1Norm (section, T (normTolerance));
        section.b0 /= norm;
        section.b1 /= norm;
        section.b2 /= norm;
        gainDecibels += 20.0 * std::log10 ((double) norm);
    }

    std::reverse (sections.begin(), sections.end());

    if (! sections.empty())
    {
        const T factor = (T) std::pow (10.0, gainDecibels / 20.0);
        auto& last = sections.back();
        last.b0 *= factor;
        last.b1 *= factor;
        last.b2 *= factor;
    }
}

template <typename T>
std::vector<Biquad<T>> zpkToSecondOrderSections (const ZeroPoleGain<T>& design, double)
{
    SecondOrderSectionWorkspace<T> work;
    std::vector<Biquad<T>> sections;
    zpkToSecondOrderSections (design, work, sections);
    return sections;
}

std::vector<double> reflectionCoefficients (std::vector<double> a)
{
    std::vector<double> k;

    if (a.size() <= 1)
        return k;

    const double a0 = a[0];
    for (auto& c : a)
        c /= a0;

    for (size_t m = a.size() - 1; m >= 1; --m)
    {
        const double km = a[m];
        const auto old = a;

        for (size_t j = 0; j < m; ++j)
            a[j] = (old[j] - km * old[m - j]) / (1.0 - km * km);

        k.push_back (km);
    }

    return k;
}

AllpassPairCoefficients zpkToAllpassPair (const ZeroPoleGain<double>& lowPass, double)
{
    AllpassPairCoefficients result;
    result.gain = std::abs (lowPass.evaluate (1.0));

    std::vector<RootGroup<double>> groups;
    makeGroups (splitConjugatePairs (lowPass.poles), false, groups);
    sortByUnitCircleDistance (groups);

    Polynomial m { 1.0 }, n { 1.0 };

    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto& group = groups[i];
        const auto& key = group.front();
        const Polynomial factor = group.size == 1 ? Polynomial { 1.0, -key.real() }
                                                    : Polynomial { 1.0, -2.0 * key.real(), std::norm (key) };
        auto& target = i % 2 == 0 ? m : n;
        target = withoutLeadingZeros (multiply (target, factor));
    }

    if (m.size() < n.size())
        std::swap (m, n);

    result.branch1Coefficients = reflectionCoefficients (m);
    result.branch2Coefficients = reflectionCoefficients (n);
    return result;
}

#define ORBALUNE_INSTANTIATE_SECTIONS(T)                                                                      \
    template ConjugatePairSplit<T> splitConjugatePairs<T> (const std::vector<std::complex<T>>&, T);             \
    template void splitConjugatePairs<T> (const std::vector<std::complex<T>>&, ConjugatePairSplit<T>&);          \
    template std::vector<Biquad<T>> zpkToSecondOrderSections<T> (const ZeroPoleGain<T>&, double);             \
    template void zpkToSecondOrderSections<T> (const ZeroPoleGain<T>&, SecondOrderSectionWorkspace<T>&,        \
                                               std::vector<Biquad<T>>&);                                        \
    template Biquad<T> sectionFromRoots<T> (const std::vector<std::complex<T>>&, const std::vector<std::complex<T>>&, T); \
    template T impulseResponseL1Norm<T> (const Biquad<T>&, T);                                                 \
    template std::vector<std::complex<T>> sectionPoles<T> (const Biquad<T>&);                                  \
    template int64_t oscillationPeriod<T> (const Biquad<T>&);

ORBALUNE_INSTANTIATE_SECTIONS (float)
ORBALUNE_INSTANTIATE_SECTIONS (double)
#undef ORBALUNE_INSTANTIATE_SECTIONS
} // namespace Orbalune::SignalProcessing
