#pragma once

#include <cstddef>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** One second-order section b0 b1 b2 / a0 a1 a2. Every section the library builds has a0 = 1. */
template <typename T>
struct Biquad
{
    T b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};


/** One compensated direct-form II step of a single section: state w1 w2 (w[n-1], w[n-2]) and
    the rounding errors e1 e2 of those values, all updated. Allocates nothing. */
template <typename T>
inline T compensatedSectionStep (const Biquad<T>& s, T v, T& w1, T& w2, T& e1, T& e2) noexcept
{
    const T u = s.a0 * v;
    const T g = s.a1 * e1 - (s.a2 * w2 + s.a1 * w1) + s.a2 * e2;
    const T w = u + g;
    e2 = e1;
    e1 = (w - u) - g;
    v = s.b1 * w1 + s.b0 * w + s.b2 * w2;
    w2 = w1;
    w1 = w;
    return v;
}

/** A cascade of second-order sections in direct form II, run first to last. The compensated
    step feeds the rounding error of each section's state back through its feedback
    coefficients. Real-time safe: processing allocates nothing. Instantiated for float and double.
*/
template <typename T>
class BiquadCascade
{
public:
    BiquadCascade() = default;
    explicit BiquadCascade (std::vector<Biquad<T>> sections);

    T processSample (T x) noexcept;
    T processSampleCompensated (T x) noexcept;

    /** Replaces the sections and zeroes the states, reusing the storage when it has room. */
    void setSections (const std::vector<Biquad<T>>& newSections);
    /** Makes room for this many sections, so that setSections allocates nothing up to it. */
    void reserve (std::size_t numSections);

    /** Zeroes the states and error terms; coefficients and gains stay. */
    void reset() noexcept;

    const std::vector<Biquad<T>>& getSections() const noexcept { return sections; }
    int getNumSections() const noexcept { return (int) sections.size(); }

    T inputGain = 1;
    T outputGain = 1;

private:
    std::vector<Biquad<T>> sections;
    std::vector<T> state;   // w[n-1], w[n-2] per section
    std::vector<T> error;   // rounding errors of those two values per section
};
} // namespace Orbalune::SignalProcessing
