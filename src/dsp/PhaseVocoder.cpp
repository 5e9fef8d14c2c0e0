/*
 * Each hop turns the latest windowed block into magnitudes, phases and peaks, either here or
 * through a supplied analysis, then moves the synthesis phases forward and builds one or more
 * output frames from them. Every frame is resampled and added to one accumulator while the equally
 * resampled window product goes to a second; their quotient is the finished output, which passes
 * through the queue even when it ends in the output ring. previousPhases, synthesisPhases,
 * previousPeaks and outputPosition carry the state from hop to hop. Analysis must be complete
 * before synthesis starts, because both use the same frame buffer.
 */
#include "dsp/PhaseVocoder.h"

#include "dsp/GaussianSmooth.h"
#include "dsp/PolarConversion.h"

#include <cmath>
#include <stdexcept>

namespace Orbalune::SignalProcessing
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr float peakSmoothingSigma = 2.0f;
constexpr float envelopeSigma = 10.0f;
constexpr std::uint64_t envelopeWindow = 69;
// After a peak at bin k the search resumes at k + 3, so a local maximum at k + 2 is passed over
// and peaks lie at least three bins apart.
constexpr std::int32_t peakSkip = 3;

/** Maps a phase into (-pi, pi]: wrap (-pi) = pi. */
inline double wrap (double x) noexcept
{
    // For x = 4 the quotient is about 0.14, its ceiling 1 and the result 4 - 2 pi, about -2.28.
    return x - twoPi * std::ceil ((x - pi) / twoPi);
}

// Gives the smallest power of two not below n, and 1 for n = 0.
std::uint64_t nextPowerOfTwo (std::uint64_t n)
{
    std::uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

PhaseVocoderAnalyser::PhaseVocoderAnalyser (std::uint64_t block, std::uint64_t padLength, Eigen::VectorXf analysisWindow)
    : window (std::move (analysisWindow)),
      blockSize (block),
      fftSize (block + padLength),
      numBins ((block + padLength) / 2 + 1),
      fft (block + padLength),
      envelopeQuantile (envelopeWindow)
{
    const auto K = (Eigen::Index) numBins;
    smoothed = medians = envelope = excess = Eigen::VectorXf::Zero (K);
    frame.assign (block, 0.0f);
    padded.assign (fftSize, 0.0f);
    spectrum.assign (numBins, {});
}

void PhaseVocoderAnalyser::analyse (const float* block, PhaseVocoderAnalysis& result)
{
    const auto G = blockSize;
    const auto upperHalf = (G + 1) / 2, lowerHalf = G / 2;
    const auto K = (Eigen::Index) numBins;
    // Only a result of another size is resized, which keeps repeated calls free of allocation; the
    // peaks' reserve covers one entry per bin, more than the search can find.
    if (result.magnitudes.size() != K)
    {
        result.magnitudes.resize (K);
        result.phases.resize (K);
        result.peaks.reserve (numBins);
    }

    // Windowed frame in zero-phase arrangement: its centre moves to sample 0. The zeros between
    // the halves are never overwritten.
    for (std::uint64_t i = 0; i < G; ++i)
        frame[i] = block[i] * window[(Eigen::Index) i];
    // With G = 4 and fftSize = 8, frame[2] and frame[3] go to padded[0] and padded[1], frame[0]
    // and frame[1] to padded[6] and padded[7], and 2 to 5 stay zero.
    for (std::uint64_t i = 0; i < lowerHalf; ++i)
        padded[i] = frame[upperHalf + i];
    for (std::uint64_t i = 0; i < upperHalf; ++i)
        padded[fftSize - upperHalf + i] = frame[i];

    fft.forward (padded.data(), fftSize, spectrum.data());
    toPolar (spectrum.data(), numBins, result.magnitudes.data(), result.phases.data());
    findPeaks (result);
}

void PhaseVocoderAnalyser::findPeaks (PhaseVocoderAnalysis& result)
{
    // excess serves as the smoother's scratch until it is computed.
    gaussianSmooth (result.magnitudes, peakSmoothingSigma, smoothed, excess);
    // A median over 69 bins hardly reacts to narrow peaks, so the envelope follows the level
    // around them; the second smoothing removes the median's steps. Where the spectrum lies below
    // the envelope, excess becomes exactly 0.
    envelopeQuantile.filter (smoothed, 0.5f, medians);
    gaussianSmooth (medians, envelopeSigma, envelope, excess);
    for (Eigen::Index k = 0; k < smoothed.size(); ++k)
        excess[k] = smoothed[k] - std::min (envelope[k], smoothed[k]);

    auto& peaks = result.peaks;
    peaks.clear();
    const auto K = (std::int32_t) numBins;
    // The comparisons are strict, so flat stretches, including those where excess is 0, give no
    // peak. The bounds are signed: with fewer than five bins the loop does not run at all.
    for (std::int32_t k = 2; k < K - 2;)
    {
        if (excess[k] > excess[k - 1] && excess[k] > excess[k + 1])
        {
            peaks.push_back (k);
            k += peakSkip;
        }
        else
        {
            ++k;
        }
    }
}

// Members are initialised in the order of their declaration, so the windows are moved in first and
// windowProduct and analyser read the members, not the emptied parameters. The frame limit uses
// integer division: block 1024 and hop 256 give 512 / 256 + 1 = 3.
PhaseVocoder::PhaseVocoder (std::int64_t hop, std::uint64_t block, std::uint64_t padLength,
                            Eigen::VectorXf analysis, Eigen::VectorXf synthesis,
                            float t, float p, float frameGrowthLimit)
    : BlockwiseFilter<float> (hop, block, 1, 1, padLength),
      analysisWindow (std::move (analysis)),
      synthesisWindow (std::move (synthesis)),
      windowProduct (analysisWindow.cwiseProduct (synthesisWindow)),
      analyser (block, padLength, analysisWindow),
      frameAccumulator (block, padLength, (std::uint64_t) std::floor (frameGrowthLimit * (float) block)),
      normAccumulator (block, padLength, (std::uint64_t) std::floor (frameGrowthLimit * (float) block)),
      fft (block + padLength),
      frameResampler (block, 1.0f / p),
      timeRatio (t),
      pitchRatio (p),
      maxFramesPerHop ((float) ((std::int64_t) (block / 2) / hop + 1)),
      fftSize (block + padLength),
      numBins ((block + padLength) / 2 + 1)
{
    const auto K = (Eigen::Index) numBins;
    previousPhases = Eigen::VectorXf::Zero (K);
    synthesisPhases = Eigen::VectorXf::Zero (K);
    ownAnalysis.magnitudes = ownAnalysis.phases = Eigen::VectorXf::Zero (K);
    ownAnalysis.peaks.reserve (numBins);
    advance = Eigen::VectorXd::Zero (K);
    binFrequencies.resize (K);
    for (Eigen::Index k = 0; k < K; ++k)
        binFrequencies[k] = twoPi * (double) k / (double) fftSize;

    frame.assign (block, 0.0f);
    synthesised.assign (fftSize, 0.0f);
    spectrum.assign (numBins, {});
    resampled.assign ((std::size_t) std::ceil ((double) block * ResamplingLowPass::maximumRateRatio) + 1, 0.0f);
    resampledWindow.assign (resampled.size(), 0.0f);
    previousPeaks.reserve (numBins);
    rotationBase.reserve (numBins);
    rotationStep.reserve (numBins);
    // The length must be a power of two because queue indices wrap by masking with size - 1; block
    // 1024 gives 16384 slots.
    queue.assign (nextPowerOfTwo (std::max<std::uint64_t> (16 * block, 1024)), 0.0f);

    synthesisHop = computeSynthesisHop (hopSize, timeRatio, pitchRatio, maxFramesPerHop);
}

// The resampler takes the inverse of the pitch ratio: P = 2 halves a frame's length, which doubles
// its frequencies. The cached window needs no clearing here, since synthesizeFrame compares the
// pitch ratio it was made for.
void PhaseVocoder::setTimeAndPitchRatio (float t, float p)
{
    timeRatio = t;
    pitchRatio = p;
    frameResampler.setRateRatio (1.0f / p);
    synthesisHop = computeSynthesisHop (hopSize, timeRatio, pitchRatio, maxFramesPerHop);
    outputPosition = { 0, 1 };
}

void PhaseVocoder::reset()
{
    BlockwiseFilter<float>::reset();
    frameAccumulator.reset();
    normAccumulator.reset();
    previousPhases.setZero();
    synthesisPhases.setZero();
    // The next hop then adopts its analysed phases instead of measuring an advance against the
    // zeroed ones.
    resetPhasesPending = true;
    previousPeaks.clear();
    outputPosition = { 0, 1 };
    queueHead = 0;
    queueSize = 0;
}

// Call this only while getNumOutputSamples() is above zero; the count is unsigned and is not
// checked here.
float PhaseVocoder::popOutput()
{
    if (outputToInternalBuffer)
        throw std::runtime_error ("You should not use this output buffer, since you choose to output to the internal buffer");

    const float value = queue[queueHead];
    queueHead = (queueHead + 1) & (queue.size() - 1);
    --queueSize;
    return value;
}

void PhaseVocoder::pushQueue (float value)
{
    if (queueSize == queue.size())
    {
        // Full: unroll into a ring twice as long (only when the consumer lags far behind).
        std::vector<float> larger (queue.size() * 2, 0.0f);
        // Copying from the oldest sample on puts the queue in order from index 0, and doubling
        // keeps the length a power of two.
        for (std::uint64_t i = 0; i < queueSize; ++i)
            larger[i] = queue[(queueHead + i) & (queue.size() - 1)];
        queue.swap (larger);
        queueHead = 0;
    }

    // With 1024 slots, head 1020 and 6 samples queued, the new one goes to 1026 & 1023 = 2.
    queue[(queueHead + queueSize) & (queue.size() - 1)] = value;
    ++queueSize;
}

void PhaseVocoder::flushToInternalBuffer() noexcept
{
    auto& ring = outputs[0];
    for (std::uint64_t k = 0; k < queueSize; ++k)
        ring[static_cast<std::uint32_t> (ring.readIndex + k)] += queue[(queueHead + k) & (queue.size() - 1)];
    queueHead = 0;
    queueSize = 0;
}

void PhaseVocoder::getRecentInput (float* destination) const noexcept
{
    // Between samples the ring's read position is where the next input goes.
    const auto& ring = inputs[0];
    // The subtraction may pass below zero; the cast keeps the position modulo 2^32.
    const auto first = static_cast<std::uint32_t> (ring.readIndex - (blockSize - 1));
    for (std::uint64_t i = 0; i + 1 < blockSize; ++i)
        destination[i] = ring[static_cast<std::uint32_t> (first + i)];
}

std::unique_ptr<PhaseVocoderAnalyser> PhaseVocoder::createAnalyser() const
{
    // The difference recovers the pad length given to the constructor. The window is copied, so
    // the new analyser shares no storage with this vocoder.
    return std::make_unique<PhaseVocoderAnalyser> (blockSize, fftSize - blockSize, analysisWindow);
}

void PhaseVocoder::processBlock()
{
    const PhaseVocoderAnalysis* supplied = analysisSource != nullptr ? analysisSource->nextAnalysis() : nullptr;
    if (supplied == nullptr)
    {
        getInputBlock (frame.data());
        analyser.analyse (frame.data(), ownAnalysis);
    }
    const auto& current = supplied != nullptr ? *supplied : ownAnalysis;
    const auto& magnitudes = current.magnitudes;
    const auto& phases = current.phases;
    const auto& peaks = current.peaks;

    // This count must agree with the one in computeSynthesisHop, or the frames' spacing would no
    // longer add up to the hop. T = 4, P = 1.5 and a limit of 3 give 2 frames, each with step 3:
    // frames lie H T / c output samples apart, which is P times as many before resampling.
    const auto framesPerHop = std::max (1, (int) std::ceil (timeRatio * pitchRatio / maxFramesPerHop));
    const float step = timeRatio * pitchRatio / (float) framesPerHop;
    const auto K = (Eigen::Index) numBins;
    const double H = (double) hopSize;

    if (resetPhasesPending)
    {
        resetPhasesPending = false;
        // There is no earlier frame to measure from, so every frame of this hop uses the analysed
        // phases; the full number is still synthesised to keep the output count right.
        synthesisPhases = phases;
        for (int j = 0; j < framesPerHop; ++j)
            synthesizeFrame (magnitudes);
    }
    else if (peaks.empty() || previousPeaks.empty())
    {
        for (Eigen::Index k = 0; k < K; ++k)
        {
            // The measured difference is known only modulo 2 pi, so the bin's own frequency
            // supplies the whole turns. For bin 10 of 2048 and H = 256, 7.854 is expected; a
            // difference of 1.7 deviates by -6.154, wrapped 0.129, and the advance is 7.983.
            const double expected = binFrequencies[k] * H;
            advance[k] = expected + wrap ((double) phases[k] - (double) previousPhases[k] - expected);
        }

        for (int j = 0; j < framesPerHop; ++j)
        {
            // Without peaks in both frames each bin advances on its own. Wrapping at every step
            // keeps the stored float small and therefore precise.
            for (Eigen::Index k = 0; k < K; ++k)
                synthesisPhases[k] = (float) wrap ((double) synthesisPhases[k] + (double) step * advance[k]);
            synthesizeFrame (magnitudes);
        }
    }
    else
    {
        // Each peak's rotation for frame j is the phase the peak reaches after j steps of its own
        // advance from the last synthesised phase, relative to its analysed phase.
        rotationBase.clear();
        rotationStep.clear();
        std::size_t cursor = 0;
        for (const auto p : peaks)
        {
            // Both lists ascend, so the cursor moves only forward to the nearest previous peak. A
            // match within one bin uses that peak up, which can leave the cursor past the end; an
            // unmatched peak is compared with its own bin in the previous frame.
            while (cursor + 1 < previousPeaks.size()
                   && std::abs (previousPeaks[cursor + 1] - p) < std::abs (previousPeaks[cursor] - p))
                ++cursor;

            std::int32_t q = p;
            if (cursor < previousPeaks.size() && std::abs (previousPeaks[cursor] - p) <= 1)
                q = previousPeaks[cursor++];

            // This is the expected advance at the mean of the two bins: p = 30, q = 31, H = 256
            // and fftSize = 2048 give 61 pi / 8, about 23.95.
            const double a = (double) (p + q) * pi * H / (double) fftSize;
            const double d = wrap ((double) phases[p] - (double) previousPhases[q] - a);
            // From the matched peak's own last synthesis phase: a peak that moved a bin keeps its rotation.
            rotationBase.push_back ((double) synthesisPhases[q] - (double) phases[p]);
            rotationStep.push_back ((d + a) * (double) step);
        }

        // The bases were taken from synthesisPhases before this loop overwrites them, so each
        // frame is computed from the hop's start rather than from the frame before.
        for (int j = 1; j <= framesPerHop; ++j)
        {
            for (std::size_t i = 0; i < peaks.size(); ++i)
            {
                const auto p = peaks[i];
                // Regions meet halfway: for peaks 10 and 17 the border is 14, so bin 13 follows 10
                // and bin 14 follows 17. A bin at equal distance goes to the upper peak. One
                // rotation for the whole region preserves the phase differences between its bins.
                const auto from = i == 0 ? 0 : (peaks[i - 1] + p + 1) / 2;
                const auto to = i + 1 == peaks.size() ? (std::int32_t) K : (peaks[i + 1] + p + 1) / 2;
                const float rotation = (float) wrap (rotationBase[i] + (double) j * rotationStep[i]);
                for (auto k = from; k < to; ++k)
                    synthesisPhases[k] = phases[k] + rotation;
            }
            synthesizeFrame (magnitudes);
        }
    }

    // These are copies, since a supplied analysis is valid only until the next request, and they
    // come last because the branches above still read the old values.
    previousPhases = phases;
    previousPeaks.assign (peaks.begin(), peaks.end());

    if (outputToInternalBuffer)
    {
        // At T = 1 the frames of a hop advance by exactly hopSize samples together, so the ring
        // receives as much as it gives out.
        if (timeRatio != 1.0f)
            throw std::runtime_error ("output the the internal buffer requires time shift ratio 1");
        flushToInternalBuffer();
    }
}

void PhaseVocoder::synthesizeFrame (const Eigen::VectorXf& magnitudes)
{
    const auto G = (std::uint64_t) blockSize;
    const auto upperHalf = (G + 1) / 2, lowerHalf = G / 2;

    fromPolar (magnitudes.data(), synthesisPhases.data(), numBins, spectrum.data());
    fft.inverse (spectrum.data(), synthesised.data());

    // Undoes the analyser's zero-phase arrangement; samples that fall in the padding are dropped.
    for (std::uint64_t i = 0; i < upperHalf; ++i)
        frame[i] = synthesised[fftSize - upperHalf + i] * synthesisWindow[(Eigen::Index) i];
    for (std::uint64_t i = 0; i < lowerHalf; ++i)
        frame[upperHalf + i] = synthesised[i] * synthesisWindow[(Eigen::Index) (upperHalf + i)];

    // v is read before the position advances because it places this frame, while whole counts the
    // slots up to the next one. A hop of 256 / 3 gives v = 0, 1/3, 2/3 and whole = 85, 85, 86,
    // which sum to 256 without drift.
    const float v = (float) outputPosition.numerator / (float) outputPosition.denominator;
    outputPosition = addRational (synthesisHop, outputPosition);
    const auto whole = outputPosition.numerator / outputPosition.denominator;
    outputPosition = subtractRational (outputPosition, { whole, 1 });

    // The frame starts v output samples into the current slot: v P input samples before the
    // first output sample.
    const float start = -v * pitchRatio;
    const auto length = frameResampler.getOutputLength();
    if (length > resampled.size())
        resampled.resize (length); // only for P below 1/16, which no user sets
    frameResampler.resample (frame.data(), start, resampled.data());
    frameAccumulator.addFrame (resampled.data(), length);
    // With a whole-number hop v stays 0 and the window is resampled once; the initial fraction of
    // -1 matches no v and forces the first computation. Using the same start as the frame puts
    // each weight in the slot of its sample.
    if (v != resampledWindowFraction || pitchRatio != resampledWindowPitch || resampledWindow.size() < length)
    {
        if (resampledWindow.size() < length)
            resampledWindow.resize (std::max<std::size_t> (length, resampled.size()));
        frameResampler.resample (windowProduct.data(), start, resampledWindow.data());
        resampledWindowFraction = v;
        resampledWindowPitch = pitchRatio;
    }
    normAccumulator.addFrame (resampledWindow.data(), length);

    // The next frame starts whole slots later, so these slots can receive nothing more. Both
    // accumulators must step together, after reading, to keep sums and weights aligned. A slot
    // without weight yields silence instead of a division by zero.
    for (std::int64_t i = 0; i < whole; ++i)
    {
        const float norm = normAccumulator.readOutput (0);
        pushQueue (norm != 0.0f ? frameAccumulator.readOutput (0) / norm : 0.0f);
        frameAccumulator.processSample();
        normAccumulator.processSample();
    }
}
} // namespace Orbalune::SignalProcessing
