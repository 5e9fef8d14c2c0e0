/*
 * Runs samples through second-order sections in series, each feeding the next, between an input
 * and an output gain. The plain and compensated steps share the delay state, but only the
 * compensated one updates the error terms, so reset between them when switching.
 */
#include "dsp/BiquadCascade.h"

#include <algorithm>

namespace Orbalune::SignalProcessing
{
template <typename T>
BiquadCascade<T>::BiquadCascade (std::vector<Biquad<T>> s)
    : sections (std::move (s)),
      state (sections.size() * 2, T (0)),
      error (sections.size() * 2, T (0))
{
}

template <typename T>
T BiquadCascade<T>::processSample (T x) noexcept
{
    T v = x * inputGain;

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto& s = sections[i];
        T& w1 = state[2 * i];
        T& w2 = state[2 * i + 1];
        // a0 multiplies instead of dividing, so sections must come normalised to a0 = 1.
        const T w = s.a0 * v - s.a1 * w1 - s.a2 * w2;
        v = s.b1 * w1 + s.b0 * w + s.b2 * w2;
        // The shift follows the output sum, which still needs both old values, and w2 must take w1
        // before w1 is replaced.
        w2 = w1;
        w1 = w;
    }

    return v * outputGain;
}

template <typename T>
T BiquadCascade<T>::processSampleCompensated (T x) noexcept
{
    T v = x * inputGain;

    for (size_t i = 0; i < sections.size(); ++i)
        v = compensatedSectionStep (sections[i], v, state[2 * i], state[2 * i + 1], error[2 * i], error[2 * i + 1]);

    return v * outputGain;
}

template <typename T>
void BiquadCascade<T>::reset() noexcept
{
    std::fill (state.begin(), state.end(), T (0));
    std::fill (error.begin(), error.end(), T (0));
}

template <typename T>
void BiquadCascade<T>::setSections (const std::vector<Biquad<T>>& newSections)
{
    sections.assign (newSections.begin(), newSections.end());
    // Old delay values belong to the former coefficients, so they are dropped even when the
    // section count is unchanged.
    state.assign (sections.size() * 2, T (0));
    error.assign (sections.size() * 2, T (0));
}

template <typename T>
void BiquadCascade<T>::reserve (std::size_t numSections)
{
    sections.reserve (numSections);
    state.reserve (numSections * 2);
    error.reserve (numSections * 2);
}

template class BiquadCascade<float>;
template class BiquadCascade<double>;
} // namespace Orbalune::SignalProcessing
