#pragma once

#include <cstdint>

namespace Orbalune::SignalProcessing
{
/** A fraction with a positive denominator. */
struct Rational
{
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    double toDouble() const noexcept { return (double) numerator / (double) denominator; }
};

/** The last continued-fraction convergent of x whose numerator and denominator both stay within
    limit (in magnitude), taking at most maxTerms terms. 0/1 when even the first one does not fit. */
Rational approximateRational (double x, std::int64_t limit, int maxTerms);

/** Exact sum and difference, reduced by the greatest common divisor. */
Rational addRational (Rational a, Rational b) noexcept;
Rational subtractRational (Rational a, Rational b) noexcept;
} // namespace Orbalune::SignalProcessing
