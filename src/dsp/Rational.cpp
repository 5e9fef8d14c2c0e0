/*
 * Finds small-term fractions for floating-point values and adds or subtracts fractions exactly.
 * Results carry their sign in the numerator, and sums and differences pass through one shared
 * reduction step.
 */
#include "dsp/Rational.h"

#include <cmath>
#include <cstdlib>

namespace Orbalune::SignalProcessing
{
// Truncation towards zero gives a negative x negative terms. For x = 2.5 the terms 2 and 2 give
// 2/1, then (2 * 2 + 1) / (2 * 1 + 0) = 5/2, where the remainder is 0 and the loop ends.
Rational approximateRational (double x, std::int64_t limit, int maxTerms)
{
    std::int64_t h2 = 0, h1 = 1, k2 = 1, k1 = 0;
    Rational best { 0, 1 };
    bool haveBest = false;
    double e = x;

    for (int term = 1;; ++term)
    {
        const auto a = (std::int64_t) e;
        const std::int64_t h = a * h1 + h2;
        if (std::llabs (h) > limit)
            break;

        const std::int64_t k = a * k1 + k2;
        if (std::llabs (k) > limit || (haveBest && h * best.denominator == best.numerator * k))
            break;

        best = { h, k };
        haveBest = true;

        if (std::abs (e - (double) a) < 1e-16 || term >= maxTerms)
            break;

        e = 1.0 / (e - (double) a);
        h2 = h1; h1 = h;
        k2 = k1; k1 = k;
    }

    // A negative x can leave the sign below: -0.5 yields 1/-2, which becomes -1/2.
    if (best.denominator < 0)
        best = { -best.numerator, -best.denominator };
    if (best.denominator == 0)
        best = { 0, 1 };
    return best;
}

namespace
{
Rational reduced (std::int64_t numerator, std::int64_t denominator) noexcept
{
    // Euclid's algorithm; a zero numerator leaves a = |denominator|, so 0/6 becomes 0/1.
    std::int64_t a = std::llabs (numerator), b = std::llabs (denominator);
    while (b != 0)
    {
        const auto t = a % b;
        a = b;
        b = t;
    }
    if (a > 1)
    {
        numerator /= a;
        denominator /= a;
    }
    if (denominator < 0)
    {
        numerator = -numerator;
        denominator = -denominator;
    }
    return { numerator, denominator };
}
} // namespace

Rational addRational (Rational a, Rational b) noexcept
{
    if (a.denominator == b.denominator)
        return reduced (a.numerator + b.numerator, a.denominator);
    // The cross products are plain 64-bit values, so the operands must be small enough for them to
    // fit.
    return reduced (a.numerator * b.denominator + b.numerator * a.denominator, a.denominator * b.denominator);
}

Rational subtractRational (Rational a, Rational b) noexcept
{
    if (a.denominator == b.denominator)
        return reduced (a.numerator - b.numerator, a.denominator);
    return reduced (a.numerator * b.denominator - b.numerator * a.denominator, a.denominator * b.denominator);
}
} // namespace Orbalune::SignalProcessing
