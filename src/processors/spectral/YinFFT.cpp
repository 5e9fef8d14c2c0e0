/*
 * Estimates the pitch of the last bufferSize samples with the YIN difference function, computed by
 * FFT. Samples enter a ring one at a time; an analysis copies them out oldest first and compares
 * the first half of the window with itself shifted by each lag below half the window. getPitch
 * picks the lag from the normalised difference, and getRefinedPitch runs it first, then sharpens
 * the result on the unnormalised difference it left behind. Both share the member buffers, so each
 * analysis overwrites the previous one.
 */
#include "processors/spectral/YinFFT.h"

#include <algorithm>
#include <cmath>

// The plans get a length of at least 1 even for an empty buffer, for which pushSample and getPitch
// return early.
YinFFT::YinFFT (std::uint64_t bufferSize, std::uint64_t sampleRate, double yinThreshold)
    : size (bufferSize),
      rate (sampleRate),
      threshold (yinThreshold),
      numLags (bufferSize / 2),
      ring (bufferSize, 0.0),
      difference (bufferSize / 2, 0.0),
      plainDifference (bufferSize / 2, 0.0),
      energy (bufferSize / 2, 0.0),
      signal (bufferSize),
      signalSpectrum (bufferSize),
      firstHalf (bufferSize),
      firstHalfSpectrum (bufferSize),
      product (bufferSize),
      forwardPlan (std::max<std::uint64_t> (bufferSize, 1), false),
      inversePlan (std::max<std::uint64_t> (bufferSize, 1), true)
{
    reset();
}

void YinFFT::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0);
    std::fill (difference.begin(), difference.end(), 0.0);
    std::fill (plainDifference.begin(), plainDifference.end(), 0.0);
    std::fill (energy.begin(), energy.end(), 0.0);
    for (auto* v : { &signal, &signalSpectrum, &firstHalf, &firstHalfSpectrum, &product })
        std::fill (v->begin(), v->end(), std::complex<double>());
}

void YinFFT::pushSample (float x) noexcept
{
    if (size == 0)
        return;
    ring[(std::size_t) writeIndex] = (double) x;
    if ((std::uint64_t) ++writeIndex >= size)
        writeIndex = 0;
}

// After a push writeIndex is the oldest sample's slot, so i counts forward in time from there; i
// must be below size, as only one wrap is undone.
float YinFFT::getSample (std::uint64_t i) const noexcept
{
    auto index = (std::uint64_t) writeIndex + i;
    if (index >= size)
        index -= size;
    return (float) ring[(std::size_t) index];
}

double YinFFT::getPitch()
{
    const auto N = size, W = numLags;
    if (W < 3)
        return 0.0;

    for (std::uint64_t k = 0; k < N; ++k)
    {
        const double x = (double) getSample (k);
        signal[k] = { x, 0.0 };
        // With the second half zeroed, j + tau stays below N for lags under W, so the circular
        // correlation never wraps round.
        firstHalf[k] = { k < W ? x : 0.0, 0.0 };
    }

    energy[0] = 0.0;
    for (std::uint64_t k = 0; k < W; ++k)
        energy[0] += signal[k].real() * signal[k].real();
    // Slides the W-sample energy window by one lag: one square leaves and one enters. This must
    // precede the inverse transform, which overwrites signal.
    for (std::uint64_t tau = 1; tau < W; ++tau)
    {
        const double leaving = signal[tau - 1].real(), entering = signal[tau - 1 + W].real();
        energy[tau] = energy[tau - 1] - leaving * leaving + entering * entering;
    }

    // r[tau] = sum x[j] x[j + tau] over the first half, from X conj(Y).
    forwardPlan.transform (signal.data(), signalSpectrum.data());
    forwardPlan.transform (firstHalf.data(), firstHalfSpectrum.data());
    for (std::uint64_t k = 0; k < N; ++k)
        product[k] = signalSpectrum[k] * std::conj (firstHalfSpectrum[k]);
    inversePlan.transform (product.data(), signal.data());

    // Dividing by N undoes the scale of the unnormalised forward and inverse transforms.
    for (std::uint64_t tau = 0; tau < W; ++tau)
        difference[tau] = energy[tau] + energy[0] - 2.0 * (signal[tau].real() / (double) N);

    std::copy (difference.begin(), difference.end(), plainDifference.begin());
    difference[0] = 1.0;
    double runningSum = 0.0;
    for (std::uint64_t tau = 1; tau < W; ++tau)
    {
        runningSum += difference[tau];
        // Divides by the mean difference up to this lag: differences 4 and 2 at lags 1 and 2
        // become 1 and 2 * 2 / 6 = 0.67.
        difference[tau] = runningSum != 0.0 ? (double) tau * difference[tau] / runningSum : 1.0;
    }

    std::int64_t candidate = -1;
    bool global = false;
    double smallest = 1000.0;
    std::int64_t smallestLag = -1;
    for (std::uint64_t tau = 2; tau < W; ++tau)
    {
        if (difference[tau] < threshold)
        {
            // The first lag under the threshold may lie on a slope, so walk down to the local
            // minimum.
            while (tau + 1 < W && difference[tau] > difference[tau + 1])
                ++tau;
            candidate = (std::int64_t) tau;
            break;
        }
        if (difference[tau] < smallest)
        {
            smallest = difference[tau];
            smallestLag = (std::int64_t) tau;
        }
    }

    if (candidate < 0)
    {
        if (smallestLag < 0)
            return 0.0;
        candidate = smallestLag;
        global = true;
    }

    double lag = (double) candidate;
    if (candidate > 0 && (std::uint64_t) candidate < W - 1)
    {
        const float a = (float) difference[(std::size_t) candidate - 1];
        const float b = (float) difference[(std::size_t) candidate];
        const float e = (float) difference[(std::size_t) candidate + 1];
        const float shift = (e - a) / ((2.0f * b - e - a) * 2.0f);
        if (! (std::abs (shift) > 1.0f))
            lag += (double) shift;
    }

    const double frequency = (double) rate / lag;
    // A negative sign marks a fallback estimate, where no lag fell below the threshold.
    return global ? -frequency : frequency;
}

double YinFFT::getRefinedPitch()
{
    const double pitch = getPitch();
    if (! (pitch > 0.0) || ! std::isfinite (pitch))
        return pitch;

    // A multiple m of the period is searched within half a period of m times the estimate: the
    // estimate's error, doubled, stays well inside that.
    double period = (double) rate / pitch;
    // Stopping at numLags - 2 keeps the right neighbour, best + 1, inside the array.
    const auto lastLag = (double) numLags - 2.0;
    // Locating a multiple divides the lag error by it. With 1024 lags and a period of 100,
    // multiples 2, 4 and 8 are searched; 16 would need lag 1650.
    for (double multiple = 2.0; (multiple + 0.5) * period <= lastLag; multiple *= 2.0)
    {
        const double centre = multiple * period;
        const auto low = (std::size_t) std::max (1.0, std::ceil (centre - 0.5 * period));
        const auto high = (std::size_t) std::min (lastLag, std::floor (centre + 0.5 * period));
        if (high <= low)
            break;
        std::size_t best = low;
        for (auto tau = low + 1; tau <= high; ++tau)
            if (plainDifference[tau] < plainDifference[best])
                best = tau;

        double lag = (double) best;
        const double a = plainDifference[best - 1], b = plainDifference[best], e = plainDifference[best + 1];
        const double curvature = a - 2.0 * b + e;
        if (curvature > 0.0)
        {
            const double shift = (a - e) / (2.0 * curvature);
            if (std::abs (shift) <= 1.0)
                lag += shift;
        }
        // The next, doubled multiple is centred on this better period: a minimum at 200.6 gives
        // 100.3, then a centre of 401.2.
        period = lag / multiple;
    }
    return (double) rate / period;
}
