#pragma once

#include <kissfft.hh>

#include <complex>
#include <cstdint>
#include <vector>

/** YIN fundamental-frequency estimate of the most recent window of a mono signal: difference
    function through FFT correlation, cumulative mean normalisation, absolute threshold and
    parabolic refinement. Samples go into a ring one at a time; getPitch analyses the ring.
    The transform plans and every array are built once by the constructor, so neither
    pushSample nor getPitch allocates. */
class YinFFT
{
public:
    YinFFT (std::uint64_t bufferSize, std::uint64_t sampleRate, double threshold);
    virtual ~YinFFT() = default;

    /** Zeroes the ring and the work arrays; the write position stays. */
    void reset();
    void pushSample (float x) noexcept;
    /** Ring value i samples after the oldest one (i = 0 is the oldest). */
    float getSample (std::uint64_t i) const noexcept;

    /** The pitch in Hz; 0 without a candidate; minus the frequency when no lag fell below the
        threshold and the lowest normalised difference was taken instead; not a number for
        silence. */
    double getPitch();
    /** getPitch with the period then refined at its multiples in the plain difference function,
        each step doubling the multiple: the parabola's error shrinks by the multiple reached, so
        a short period is found to a small fraction of a sample. Same signs as getPitch. */
    double getRefinedPitch();

    std::uint64_t getBufferSize() const noexcept { return size; }
    std::uint64_t getSampleRate() const noexcept { return rate; }

private:
    std::uint64_t size;
    std::uint64_t rate;
    double threshold;
    std::uint64_t numLags;
    std::vector<double> ring;
    std::int32_t writeIndex = 0;
    std::vector<double> difference, plainDifference, energy;
    std::vector<std::complex<double>> signal, signalSpectrum, firstHalf, firstHalfSpectrum, product;
    kissfft<double> forwardPlan, inversePlan;
};
