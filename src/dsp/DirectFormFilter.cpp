/*
 * Runs the difference equation for sections that the inline second-order path does not take, and
 * sizes and clears the histories both paths share.
 */
#include "dsp/DirectFormFilter.h"

#include <algorithm>
#include <cassert>

namespace Orbalune::SignalProcessing
{
DirectFormFilter::DirectFormFilter()
{
    setOrder (2);
}

void DirectFormFilter::setOrder (int newOrder)
{
    order = std::max (0, newOrder);
    numCoefficients = order + 1;
    inputHistory.assign ((size_t) numCoefficients, 0.0);
    outputHistory.assign ((size_t) numCoefficients, 0.0);
}

double DirectFormFilter::processSampleGeneral (double x) noexcept
{
    if (b.empty())
        return x;

    const int n = numCoefficients;
    assert ((int) b.size() >= n && (int) a.size() >= n);

    double y = b[0] * x;

    for (int i = 1; i < n; ++i)
        y += b[(size_t) i] * inputHistory[(size_t) i] - a[(size_t) i] * outputHistory[(size_t) i];

    // The new input enters scratch slot 0 so that the shift below carries it into slot 1. Both
    // shifts run from the oldest slot down; the other direction would copy one value everywhere.
    inputHistory[0] = x;

    for (int i = n - 1; i >= 1; --i)
        inputHistory[(size_t) i] = inputHistory[(size_t) i - 1];

    for (int i = n - 1; i >= 2; --i)
        outputHistory[(size_t) i] = outputHistory[(size_t) i - 1];

    // An order of 0 has no slot 1 to write.
    if (n > 1)
        outputHistory[1] = y;

    return (double) (float) y;
}

void DirectFormFilter::clearHistory() noexcept
{
    std::fill (inputHistory.begin(), inputHistory.end(), 0.0);
    std::fill (outputHistory.begin(), outputHistory.end(), 0.0);
}
} // namespace Orbalune::SignalProcessing
