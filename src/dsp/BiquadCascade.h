#pragma once

#include <vector>

/** One second-order section b0 b1 b2 / a0 a1 a2. Every section the library builds has a0 = 1. */
template <typename T>
struct BiquadT
{
    T b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};

using Biquad = BiquadT<double>;
using BiquadFloat = BiquadT<float>;

/** A cascade of second-order sections in direct form II, run first to last. The compensated
    step feeds the rounding error of each section's state back through its feedback
    coefficients. Real-time safe: processing allocates nothing. Instantiated for float and double.
*/
template <typename T>
class BiquadCascadeT
{
public:
    BiquadCascadeT() = default;
    explicit BiquadCascadeT (std::vector<BiquadT<T>> sections);

    T processSample (T x) noexcept;
    T processSampleCompensated (T x) noexcept;

    /** Zeroes the states and error terms; coefficients and gains stay. */
    void reset() noexcept;

    const std::vector<BiquadT<T>>& getSections() const noexcept { return sections; }
    int getNumSections() const noexcept { return (int) sections.size(); }

    T inputGain = 1;
    T outputGain = 1;

private:
    std::vector<BiquadT<T>> sections;
    std::vector<T> state;   // w[n-1], w[n-2] per section
    std::vector<T> error;   // rounding errors of those two values per section
};

using BiquadCascade = BiquadCascadeT<double>;
using BiquadCascadeFloat = BiquadCascadeT<float>;
