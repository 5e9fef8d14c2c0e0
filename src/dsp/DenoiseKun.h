/*
 * Learns a noise spectrum from frames of noise and removes such a spectrum from a signal. The
 * estimator's processBlock windows a frame, smooths its magnitudes first across neighbouring bins
 * and then through the cepstrum, and appends the result to a history; its queries later take a
 * quantile over that history for each bin. The subtractor's processBlock turns bin power and noise
 * power into a real gain, then windows and overlap-adds the inverse transform. The link between
 * them is a power value per bin, so both need the same block size.
 */
#pragma once

#include "dsp/BlockwiseFilter.h"
#include "dsp/RealFft.h"
#include "dsp/RunningQuantile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** The two engines of spectral noise reduction, on frames of blockSize samples every hopSize
    samples with a blockSize-point real transform: NoiseProfileEstimator learns a noise power
    spectrum from a stretch of noise, SpectralSubtractor removes a given one from a signal. */
template <typename T, typename Traits = SignalTraits<T>>
struct DenoiseKun
{
    using RealVector = typename Traits::RealVector;

    /** Keeps one cepstrally smoothed magnitude spectrum per hop; the quantile queries read them. */
    class NoiseProfileEstimator : public BlockwiseFilter<T, Traits>
    {
    public:
        NoiseProfileEstimator (std::int64_t hop, std::uint64_t block, RealVector analysisWindow)
            : BlockwiseFilter<T, Traits> (hop, block, 1, 0, 0),
              window (std::move (analysisWindow)),
              fft (block),
              numBins (block / 2 + 1),
              smoother (std::make_unique<RunningQuantile> ((std::uint64_t) quantileWindow))
        {
            frame.assign (block, T (0));
            cepstrum.assign (block, T (0));
            spectrum.assign (numBins, {});
            magnitudes = RealVector::Zero ((Eigen::Index) numBins);
            smoothed = RealVector::Zero ((Eigen::Index) numBins);
        }

        void reset() override
        {
            // Only the history and the base class state go; the quantile and lifter settings
            // survive a reset.
            BlockwiseFilter<T, Traits>::reset();
            history.clear();
        }

        void processBlock() override
        {
            const auto N = (std::uint64_t) this->blockSize;
            this->getInputBlock (frame.data());
            for (std::uint64_t i = 0; i < N; ++i)
                frame[i] *= window[(Eigen::Index) i];

            fft.forward (frame.data(), N, spectrum.data());
            for (std::uint64_t k = 0; k < numBins; ++k)
                magnitudes[(Eigen::Index) k] = std::abs (spectrum[k]);

            // A low quantile over neighbouring bins ignores narrow peaks that a plain average
            // would smear. It also sits below the mean, so the next line scales it back up: with
            // 20 bins and quantile 0.3 the rank is 6 and the factor about 1.41.
            smoother->filter (magnitudes, smoothingQuantile, smoothed);
            smoothed *= meanScale (rankOf (quantileWindow, smoothingQuantile), (std::int64_t) quantileWindow);

            // Cepstral smoothing: drop the quefrencies from lifterLength on.
            for (std::uint64_t k = 0; k < numBins; ++k)
                spectrum[k] = { std::log (smoothed[(Eigen::Index) k] + tiny), T (0) };
            // The log spectrum is real, so its inverse transform has its slow variation at both
            // ends of the buffer and its fine ripple in the middle. That is why the loop below
            // clears a middle range only.
            fft.inverse (spectrum.data(), cepstrum.data());
            const auto L = (std::int64_t) lifterLength;
            // With L = 20 and N = 2048, entries 20 and 2027 are halved to soften the cut, 21 to
            // 2026 become zero and the rest stay. When 2 L reaches N the loop does not run and
            // nothing is smoothed; the signed types keep N - L from wrapping there.
            for (auto i = L; i < (std::int64_t) N - L; ++i)
                cepstrum[(std::size_t) i] = (i == L || i == (std::int64_t) N - L - 1) ? cepstrum[(std::size_t) i] * T (0.5) : T (0);
            fft.forward (cepstrum.data(), N, spectrum.data());

            // Each hop allocates a new vector and the history grows until reset, so memory use
            // follows the length of the analysed noise.
            std::vector<T> profile (numBins);
            // The exponential undoes the logarithm taken before the cepstrum, so the history holds
            // magnitudes, not powers.
            for (std::uint64_t k = 0; k < numBins; ++k)
                profile[k] = std::exp (spectrum[k].real());
            history.push_back (std::move (profile));
        }

        /** Per bin the quantile of the stored frames, squared; q outside [0, 1] means the profile
            quantile. K zeros without frames. */
        std::vector<T> getQuantileSpectrum (T q) const
        {
            // Written as a negation so that NaN also selects the profile quantile.
            if (! (q >= T (0) && q <= T (1)))
                q = profileQuantile;
            auto result = quantileOfHistory (q);
            for (auto& v : result)
                v = v * v;
            return result;
        }

        /** Per bin the profile quantile of the stored frames, scaled to a mean, as a noise power. */
        std::vector<T> getNoiseProfile() const
        {
            auto result = quantileOfHistory (profileQuantile);
            // Without frames the scale below would divide by zero.
            if (history.empty())
                return result;
            const auto F = (std::int64_t) history.size();
            const T g = meanScale (rankOf ((std::int32_t) F, profileQuantile), F);
            // The factor corrects a magnitude, so it is applied before squaring; applied to the
            // power it would have to be squared itself.
            for (auto& v : result)
                v = (g * v) * (g * v);
            return result;
        }

        std::size_t getNumFrames() const noexcept { return history.size(); }
        std::uint64_t getNumBins() const noexcept { return numBins; }
        std::int64_t getSamplesSinceBlock() const noexcept { return this->sampleCounter; }

        std::int32_t getQuantileWindow() const noexcept { return quantileWindow; }
        T getSmoothingQuantile() const noexcept { return smoothingQuantile; }
        T getProfileQuantile() const noexcept { return profileQuantile; }
        std::int32_t getLifterLength() const noexcept { return lifterLength; }

        /** Width of the spectral quantile filter in bins (at least 1); allocates its new blocks. */
        void setQuantileWindow (std::int32_t bins)
        {
            bins = std::max (bins, 1);
            // The filter is rebuilt only when the width changes. processBlock derives its rank and
            // scale from quantileWindow, so the field and the filter must always change together.
            if (bins != quantileWindow)
                smoother = std::make_unique<RunningQuantile> ((std::uint64_t) bins);
            quantileWindow = bins;
        }
        void setSmoothingQuantile (T q) noexcept { smoothingQuantile = q; }
        void setProfileQuantile (T q) noexcept { profileQuantile = q; }
        void setLifterLength (std::int32_t bins) noexcept { lifterLength = std::max (bins, 0); }

        /** The rank a quantile picks among n values: floor (n q), lowered to n - 1 when it is n. */
        static std::int64_t rankOf (std::int32_t n, T q)
        {
            // For n = 20, a quantile of 0.3 gives rank 6, while 1 gives 20 and is lowered to 19,
            // the last valid index. The caller keeps q within 0 to 1 and n above 0.
            auto r = (std::int64_t) ((T) n * q);
            if (r == n)
                --r;
            return r;
        }

        /** Factor from the value of rank r among n to the mean of a Rayleigh-like distribution. */
        static T meanScale (std::int64_t rank, std::int64_t n)
        {
            // h is the share of values above the rank, taken at the middle of its step so that it
            // stays above 0 even for the top rank. A Rayleigh quantile is sigma sqrt (-2 ln h) and
            // the mean sigma sqrt (pi / 2); their ratio is the value returned. Rank 0 of 1 gives h
            // = 0.5 and a factor of about 1.06.
            const T h = T (1) - ((T) rank + T (0.5)) / (T) n;
            return std::sqrt (-(T) (M_PI / 2.0) / std::log (h * h));
        }

    private:
        std::vector<T> quantileOfHistory (T q) const
        {
            std::vector<T> result (numBins, T (0));
            const auto F = (std::int32_t) history.size();
            if (F == 0)
                return result;

            const auto j = (std::size_t) rankOf (F, q);
            std::vector<T> column ((std::size_t) F);
            for (std::uint64_t k = 0; k < numBins; ++k)
            {
                for (std::int32_t f = 0; f < F; ++f)
                    column[(std::size_t) f] = history[(std::size_t) f][k];
                // Only the element at j has to be in its sorted place, which is cheaper than a
                // full sort. The call reorders column, so the column is filled afresh for each
                // bin.
                std::nth_element (column.begin(), column.begin() + (std::ptrdiff_t) j, column.end());
                result[k] = column[j];
            }
            return result;
        }

        // Keeps the logarithm of a zero magnitude finite.
        static constexpr T tiny = T (1e-16f);

        RealVector window;
        RealFft<T> fft;
        std::uint64_t numBins;
        // One vector of numBins smoothed magnitudes per processed hop, oldest first.
        std::vector<std::vector<T>> history;
        std::int32_t quantileWindow = 20;
        T smoothingQuantile = T (0.3);
        T profileQuantile = T (0.5);
        std::int32_t lifterLength = 20;

        // Must stay declared after quantileWindow: the constructor sizes the filter from that
        // field's default, and members are initialised in declaration order.
        std::unique_ptr<RunningQuantile> smoother;
        std::vector<T> frame, cepstrum;
        std::vector<std::complex<T>> spectrum;
        RealVector magnitudes, smoothed;
    };

    /** Subtracts a noise power spectrum in a few passes, weights the rest Wiener-like and
        overlap-adds the result; the output lags the input by blockSize - 1. With a zero profile
        it passes the signal unchanged. Processing allocates nothing. */
    class SpectralSubtractor : public BlockwiseFilter<T, Traits>
    {
    public:
        SpectralSubtractor (std::int64_t hop, std::uint64_t block, RealVector analysis, const RealVector& synthesis)
            : BlockwiseFilter<T, Traits> (hop, block, 1, 1, 0),
              analysisWindow (std::move (analysis)),
              fft (block),
              numBins (block / 2 + 1)
        {
            noiseProfile.assign (numBins, T (0));
            frame.assign (block, T (0));
            spectrum.assign (numBins, {});
            power.assign (numBins, T (0));
            // Needs analysisWindow and the base class's hopSize, both set by now. The two windows
            // must have the same length as the block.
            normaliseSynthesisWindow (synthesis);
        }

        void setNoiseProfile (const std::vector<T>& profile)
        {
            // Zeroing first means that bins beyond the end of a shorter profile count as free of
            // noise; surplus values of a longer one are ignored.
            std::fill (noiseProfile.begin(), noiseProfile.end(), T (0));
            std::copy_n (profile.begin(), std::min<std::size_t> (profile.size(), noiseProfile.size()), noiseProfile.begin());
        }
        const std::vector<T>& getNoiseProfile() const noexcept { return noiseProfile; }

        void setNoiseWeight (T w) noexcept { noiseWeight = w; }
        // With 0 passes only the Wiener-like weighting in binGain remains.
        void setIterations (std::int32_t n) noexcept { iterations = std::max (n, 0); }
        void setFloorFactor (T f) noexcept { floorFactor = f; }
        void setSubtractionFactor (T f) noexcept { subtractionFactor = f; }
        T getNoiseWeight() const noexcept { return noiseWeight; }
        std::int32_t getIterations() const noexcept { return iterations; }
        T getFloorFactor() const noexcept { return floorFactor; }
        T getSubtractionFactor() const noexcept { return subtractionFactor; }

        /** The gain of one bin: the share of power kept, applied to the complex amplitude. */
        T binGain (T P, T noise) const noexcept
        {
            const T subtracted = subtractionFactor * noise;
            T S = P;
            // A pass that would go below zero shrinks S by the floor factor instead, so S stays
            // non-negative with the default factors. For P = 3 and noise 1 the defaults subtract
            // 2: S goes 3, 1, 0.9376, 0.879.
            for (std::int32_t i = 0; i < iterations; ++i)
                S = subtracted > S ? floorFactor * S : S - subtracted;
            // The weighting lowers bins near the noise level further: the 0.879 above becomes
            // 0.879 * 3 / 7 = 0.377, for a final gain of about 0.126. With noise 0 the gain is
            // practically 1.
            S = S * P / (tiny + P + noiseWeight * noise);
            // The tiny term makes a silent bin return 0 instead of dividing 0 by 0.
            return S / (tiny + P);
        }

        void processBlock() override
        {
            const auto N = (std::uint64_t) this->blockSize;
            this->getInputBlock (frame.data());
            for (std::uint64_t i = 0; i < N; ++i)
                frame[i] *= analysisWindow[(Eigen::Index) i];

            fft.forward (frame.data(), N, spectrum.data());
            // The gain is real, so each bin keeps its phase. The norm is the squared magnitude,
            // the same measure the noise profile has to be given in.
            for (std::uint64_t k = 0; k < numBins; ++k)
                spectrum[k] *= binGain (std::norm (spectrum[k]), noiseProfile[k]);

            fft.inverse (spectrum.data(), frame.data());
            for (std::uint64_t i = 0; i < N; ++i)
                frame[i] *= normalisedSynthesisWindow[i];
            this->addToOutput (frame.data(), N);
        }

    private:
        void normaliseSynthesisWindow (const RealVector& synthesis)
        {
            const auto L = (std::uint64_t) synthesis.size();
            const auto hop = (std::uint64_t) this->hopSize;
            // Each output sample is the sum of frames shifted by hop, so window positions j, j +
            // hop, j + 2 hop and so on meet in it. Dividing by the sum of their window products
            // makes unmodified frames add up to the input; with a block of 1024 and a hop of 256,
            // four products share each sum. No sum may be zero.
            std::vector<T> sum (hop, T (0));
            for (std::uint64_t j = 0; j < hop; ++j)
                for (std::uint64_t i = j; i < L; i += hop)
                    sum[j] += analysisWindow[(Eigen::Index) i] * synthesis[(Eigen::Index) i];

            normalisedSynthesisWindow.assign (L, T (0));
            for (std::uint64_t i = 0; i < hop * (L / hop); ++i)
                normalisedSynthesisWindow[i] = synthesis[(Eigen::Index) i] / sum[i % hop];
        }

        static constexpr T tiny = T (1e-16f);

        RealVector analysisWindow;
        std::vector<T> normalisedSynthesisWindow;
        // Noise power per bin; all zeros until setNoiseProfile is called.
        std::vector<T> noiseProfile;
        RealFft<T> fft;
        std::uint64_t numBins;
        T noiseWeight = T (4.0);
        std::int32_t iterations = 3;
        T floorFactor = T (0.9376);
        T subtractionFactor = T (2.0);

        std::vector<T> frame, power;
        std::vector<std::complex<T>> spectrum;
    };
};
} // namespace Orbalune::SignalProcessing
