/*
 * Measures peaks and K-weighted loudness from blocks of audio. updatePeaks interpolates the input
 * and holds the maxima of a 30 ms window until publishPeaks hands them to readers. For loudness,
 * weightSubBlockPart then adds filtered energy to the current 50 ms slot of a ring; a full slot
 * goes to finishSubBlock, which forms the momentary and short-term values and passes every second
 * result to updateGating for integrated loudness and range. The setup calls must not overlap
 * processing: they rewrite filters, window lengths and state, and the engine's lock covers just
 * the peak arrays.
 */
#include "processors/meters/VMeterEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double referenceRate = 48000.0;
constexpr double loudnessOffset = -0.691;
constexpr double integratedRelativeGateLu = -10.0;
constexpr double rangeRelativeGateLu = -20.0;
constexpr double rangeLowPercentile = 0.10;
constexpr double rangeHighPercentile = 0.05;   // counted down from the top
constexpr double peakWindowSeconds = 0.03;
constexpr double surroundWeight = 1.41;

// BS.1770-4 K-weighting at 48 kHz.
constexpr VMeterEngine::Biquad preFilter48k { 1.53512485958697, -2.69169618940638, 1.19839281085285,
                                              -1.69065929318241, 0.73248077421585 };
constexpr VMeterEngine::Biquad highPass48k { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

// BS.1770-4 Annex 2: the four phases of the 48-tap true-peak interpolator, taps in the
// standard's order; phase 0 first.
constexpr double firPhases[VMeterEngine::oversampling][VMeterEngine::firTaps] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625,
      0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250,
      0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500,
      0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500,
      0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 }
};

/** The interpolator's taps by tap, the four phases side by side, so that one sample's four
    oversampled outputs are computed together. */
struct TransposedTaps
{
    // One row is four floats, 16 bytes, so with this alignment a tap's four phases fit one SIMD
    // register.
    alignas (16) float taps[VMeterEngine::firTaps][VMeterEngine::oversampling];

    constexpr TransposedTaps() : taps()
    {
        for (int t = 0; t < VMeterEngine::firTaps; ++t)
            for (int p = 0; p < VMeterEngine::oversampling; ++p)
                taps[t][p] = (float) firPhases[p][t];
    }
};
constexpr TransposedTaps transposedTaps;

/** Re-derives a 48 kHz section for another rate through its analogue prototype (gain at DC,
    at the band centre and at Nyquist, Q and the warped frequency). */
VMeterEngine::Biquad rederive (const VMeterEngine::Biquad& s, double sampleRate, bool highPass)
{
    // With the warped frequency K and a0 = 1 + K/Q + K², h equals 4/a0 and l equals 4K²/a0, so r
    // recovers K and the next line recovers Q. For the 48 kHz high pass, r is about 0.0025, which
    // is a corner near 38 Hz, and q is about 0.5.
    const double h = s.a2 - s.a1 + 1.0;
    const double l = s.a1 + s.a2 + 1.0;
    const double r = std::sqrt (l / h);
    const double q = r * h / (2.0 - 2.0 * s.a2);
    // vh, vb and vl are the gains at Nyquist, band centre and DC; they and Q carry over to the new
    // rate unchanged.
    const double vh = (s.b0 - s.b1 + s.b2) / h;
    const double vb = highPass ? 0.0 : (s.b0 - s.b2) / (1.0 - s.a2);
    const double vl = (s.b0 + s.b1 + s.b2) / l;
    // atan (r) is pi times the corner frequency over 48000. Scaling that angle and taking the
    // tangent again keeps the corner at the same frequency in Hz; at 96 kHz the angle halves.
    const double k = std::tan (std::atan (r) * referenceRate / sampleRate);
    const double k2 = k * k;
    const double a0 = 1.0 + k / q + k2;

    VMeterEngine::Biquad d;
    d.b0 = (vh + vb * k / q + vl * k2) / a0;
    d.b1 = 2.0 * (vl * k2 - vh) / a0;
    d.b2 = (vh - vb * k / q + vl * k2) / a0;
    d.a1 = 2.0 * (k2 - 1.0) / a0;
    d.a2 = (1.0 - k / q + k2) / a0;
    return d;
}

double discreteWeight (int channel)
{
    // Indices count from zero, so these are the fourth and fifth channels.
    return channel == 3 || channel == 4 ? surroundWeight : 1.0;
}

double powerToLoudness (double power)
{
    // The test keeps log10 away from zero, which would give minus infinity; a NaN power fails it
    // too and reads as the floor. A power of 0.1 gives -10.691.
    return power > 0.0 ? std::max (10.0 * std::log10 (power) + loudnessOffset, VMeterEngine::floorLoudness)
                       : VMeterEngine::floorLoudness;
}
} // namespace

VMeterEngine::KWeighting VMeterEngine::designKWeighting (double rate)
{
    // The published coefficients are used as they stand, without the rounding a trip through
    // rederive would add.
    if (rate == referenceRate)
        return { preFilter48k, highPass48k };

    return { rederive (preFilter48k, rate, false), rederive (highPass48k, rate, true) };
}

double VMeterEngine::getChannelWeight (const juce::AudioChannelSet& layout, int channel)
{
    using CS = juce::AudioChannelSet;
    switch (layout.getTypeOfChannel (channel))
    {
        case CS::left: case CS::right: case CS::centre:
            return 1.0;
        case CS::LFE: case CS::LFE2:
            return 0.0;
        case CS::leftSurround: case CS::rightSurround: case CS::centreSurround:
        case CS::leftSurroundSide: case CS::rightSurroundSide:
        case CS::leftSurroundRear: case CS::rightSurroundRear:
            return surroundWeight;
        case CS::unknown:
            return discreteWeight (channel);
        // Channel types not named above, discrete ones among them, go on to the positional test
        // below.
        default:
            break;
    }

    // Discrete channels (and a layout shorter than the channel index) count by position.
    if (layout.isDiscreteLayout() || channel >= layout.size())
        return discreteWeight (channel);

    return 1.0;
}

VMeterEngine::VMeterEngine()
{
    setup (referenceRate, 2);
}

void VMeterEngine::setup (double rate, int channels)
{
    sampleRate = rate;
    numChannels = juce::jlimit (0, maximumChannels, channels);
    // All 32 weights are filled, not just those of the channels in use, so no entry keeps a value
    // from an earlier layout.
    for (int c = 0; c < maximumChannels; ++c)
        channelWeights[(size_t) c] = discreteWeight (c);
    configure();
}

void VMeterEngine::setup (double rate, const juce::AudioChannelSet& layout)
{
    sampleRate = rate;
    numChannels = juce::jlimit (0, maximumChannels, layout.size());
    for (int c = 0; c < maximumChannels; ++c)
        channelWeights[(size_t) c] = getChannelWeight (layout, c);
    configure();
}

void VMeterEngine::configure()
{
    // Needs sampleRate, numChannels and the weights already set, since it ends by restarting the
    // measurement. At 44100 Hz the lengths are 2205 and 1323 samples. The minimum of 1 matters:
    // with a length of 0 the processing loops would take steps of 0 samples and not end.
    kWeighting = designKWeighting (sampleRate);
    subBlockLength = std::max (1, (int) (sampleRate / 20.0));
    peakWindow = std::max (1, (int) (sampleRate * peakWindowSeconds));
    reset();
}

void VMeterEngine::setNumChannels (int channels) noexcept
{
    channels = juce::jlimit (0, maximumChannels, channels);
    // This runs for every block, so an unchanged count must leave the measurement alone; it also
    // keeps the layout weights that setup chose.
    if (channels == numChannels)
        return;

    numChannels = channels;
    for (int c = 0; c < maximumChannels; ++c)
        channelWeights[(size_t) c] = discreteWeight (c);
    reset();
}

double VMeterEngine::getChannelWeight (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, maximumChannels) ? channelWeights[(size_t) channel] : 0.0;
}

void VMeterEngine::Histogram::clear() noexcept
{
    counts.fill (0);
    powers.fill (0.0);
    highestBin = -1;
    sum = 0.0;
    count = 0;
    relativeGate = absoluteGate;
}

int VMeterEngine::Histogram::admit (double power, double relativeGateLu) noexcept
{
    // The power must be above zero, which updateGating checks before calling.
    const double loudness = 10.0 * std::log10 (power) + loudnessOffset;
    if (loudness > absoluteGate)
    {
        // The mean covers every block above the absolute gate, including those the relative gate
        // later leaves out. One block at -20 LUFS with a relative gate of -10 LU puts the gate at
        // -30.
        sum += power;
        ++count;
        relativeGate = 10.0 * std::log10 (sum / (double) count) + loudnessOffset + relativeGateLu;
        add (loudness, power);
    }

    // A block rejected above still gets an answer here, based on the blocks admitted earlier.
    if (highestBin < 0 || relativeGate >= (highestBin + histogramBottomBin) * 0.1)
        return -1;
    // The cast drops the fraction, which for a negative gate moves up to the next bin: -30.47
    // becomes -304 and so index 696, the bin at -30.4.
    return std::max (0, (int) (relativeGate * 10.0) - histogramBottomBin);
}

void VMeterEngine::Histogram::add (double loudness, double power) noexcept
{
    // Index 0 stands for -100.0 LUFS, so -23.0 lands at 770. Values beyond either end share the
    // outermost bin, while powers keeps their true power.
    const int index = juce::jlimit (0, numBins - 1, binFor (loudness) - histogramBottomBin);
    ++counts[(size_t) index];
    powers[(size_t) index] += power;
    highestBin = std::max (highestBin, index);
}

int VMeterEngine::binFor (double loudness) noexcept
{
    const double v = loudness * 10.0;
    // Rounds to the nearest tenth. A bare cast would cut towards zero and put -23.06 at -230
    // instead of -231.
    return v > 0.0 ? (int) (v + 0.5) : (int) (v - 0.5);
}

void VMeterEngine::reset() noexcept
{
    for (auto& s : preState)
        s = {};
    for (auto& s : highPassState)
        s = {};
    for (auto& ring : subBlockEnergy)
        ring.fill (0.0);
    for (auto& history : firHistory)
        history.fill (0.0);

    currentSubBlock = 0;
    samplesInSubBlock = 0;
    subBlocksSeen = 0;
    updateCounter = 1;
    integratedHistogram.clear();
    rangeHistogram.clear();
    firPosition = 0;
    peakCount = 0;

    momentaryLoudness = floorLoudness;
    shortTermLoudness = floorLoudness;
    integratedLoudness = floorLoudness;
    rangeLow = floorLoudness;
    rangeHigh = floorLoudness;

    // Peaks are plain doubles read from other threads, hence the lock; the loudness values above
    // are atomics and need none.
    const juce::ScopedLock sl (lock);
    truePeak.fill (0.0);
    truePeakHold.fill (0.0);
    samplePeak.fill (0.0);
    samplePeakHold.fill (0.0);
}

double VMeterEngine::getTruePeak (int channel) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, maximumChannels) ? truePeak[(size_t) channel] : 0.0;
}

double VMeterEngine::getSamplePeak (int channel) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (channel, maximumChannels) ? samplePeak[(size_t) channel] : 0.0;
}

double VMeterEngine::getLoudnessRange() const noexcept
{
    const double low = getRangeLow(), high = getRangeHigh();
    // updateGating stores rangeLow before rangeHigh. Between the first two stores the difference
    // would be about -300 minus a real value, so both must have left the floor.
    return low > floorLoudness && high > floorLoudness ? high - low : 0.0;
}

void VMeterEngine::publishPeaks (bool withSamplePeak) noexcept
{
    // Audio thread: never waits for a reader. While one holds the lock the window's peaks stay in
    // the holds and are published with the next window.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;
    // Channels past numChannels still hold the zeros from reset, because a changed count clears
    // the peaks.
    for (int c = 0; c < numChannels; ++c)
    {
        truePeak[(size_t) c] = truePeakHold[(size_t) c];
        // Clearing the hold starts the next window afresh. After a skipped publication the hold
        // was kept, so the value published here can cover several windows.
        truePeakHold[(size_t) c] = 0.0;

        if (withSamplePeak)
        {
            samplePeak[(size_t) c] = samplePeakHold[(size_t) c];
            samplePeakHold[(size_t) c] = 0.0;
        }
    }
}

void VMeterEngine::updatePeaks (const juce::AudioBuffer<float>& buffer, int channels, bool withSamplePeak) noexcept
{
    const int n = buffer.getNumSamples();
    int done = 0;

    while (done < n)
    {
        // Stops at the window's end, so publication doesn't depend on block length. With a window
        // of 1440 and 1200 samples counted, a block of 512 is taken as 240 samples, a publication,
        // then 272.
        const int k = std::min (n - done, peakWindow - peakCount);
        int position = firPosition;

        for (int c = 0; c < channels; ++c)
        {
            const float* x = buffer.getReadPointer (c, done);
            float* history = firHistory[(size_t) c].data();
            // The maximum held so far seeds phase 0 and the other phases start at zero; the
            // largest of the four becomes the new hold after the loop.
            float peaks[oversampling] = { (float) truePeakHold[(size_t) c], 0.0f, 0.0f, 0.0f };
            float samplePeakValue = (float) samplePeakHold[(size_t) c];
            // Every channel writes to the same ring positions, so each starts from the stored one;
            // firPosition moves on after the last channel.
            position = firPosition;

            for (int i = 0; i < k; ++i)
            {
                // Stepping backwards puts the newest sample first, so h[t] is the input t samples
                // ago. Writing it twice, 12 apart, lets 12 values be read from any position
                // without wrapping: from position 11 the loop reads 11 to 22, where 12 to 22
                // mirror 0 to 10.
                position = position == 0 ? firTaps - 1 : position - 1;
                history[position] = history[position + firTaps] = x[i];
                const float* h = history + position;

                float y[oversampling] = {};
                // Each y[p] is one of the four interpolated points for this input sample. A lone
                // sample of 1.0 peaks at 0.972, the largest tap, so the true peak can lie below
                // the sample peak.
                for (int t = 0; t < firTaps; ++t)
                    for (int p = 0; p < oversampling; ++p)
                        y[p] += transposedTaps.taps[t][p] * h[t];
                for (int p = 0; p < oversampling; ++p)
                    peaks[p] = std::max (peaks[p], std::abs (y[p]));

                samplePeakValue = std::max (samplePeakValue, std::abs (x[i]));
            }

            truePeakHold[(size_t) c] = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
            if (withSamplePeak)
                samplePeakHold[(size_t) c] = samplePeakValue;
        }

        firPosition = position;
        peakCount += k;
        done += k;

        if (peakCount >= peakWindow)
        {
            publishPeaks (withSamplePeak);
            // The count restarts even when publishPeaks found the lock taken; the kept holds then
            // grow through the next window.
            peakCount = 0;
        }
    }
}

void VMeterEngine::processTruePeak (const juce::AudioBuffer<float>& buffer) noexcept
{
    // getReadPointer must not be asked for a channel the buffer lacks, so the smaller count
    // applies.
    updatePeaks (buffer, std::min (numChannels, buffer.getNumChannels()), false);
}

void VMeterEngine::processLoudness (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (numChannels, buffer.getNumChannels());
    updatePeaks (buffer, channels, true);

    const int n = buffer.getNumSamples();
    int done = 0;

    while (done < n)
    {
        // A sub-block may span several buffers. At 48 kHz, after four blocks of 512, the fifth
        // gives 352 samples to finish the 2400 and 160 to the next sub-block.
        const int k = std::min (n - done, subBlockLength - samplesInSubBlock);
        weightSubBlockPart (buffer, channels, done, k);
        samplesInSubBlock += k;
        done += k;

        if (samplesInSubBlock >= subBlockLength)
        {
            finishSubBlock();
            // finishSubBlock takes currentSubBlock as the newest slot, so the index moves on after
            // it. The slot entered holds energy from 3 s ago and must be zeroed, because
            // weightSubBlockPart adds to what is there.
            currentSubBlock = (currentSubBlock + 1) % numSubBlocks;
            for (int c = 0; c < maximumChannels; ++c)
                subBlockEnergy[(size_t) c][(size_t) currentSubBlock] = 0.0;
            samplesInSubBlock = 0;
        }
    }
}

namespace
{
/** Both K-weighting stages over one or two channels' samples, adding each channel's squared
    outputs to its energy. Two channels run together so that their recursions overlap. */
struct KWeightingRun
{
    const VMeterEngine::Biquad& pre;
    const VMeterEngine::Biquad& hp;

    // The channel count is a template argument so that the inner loop has a fixed length the
    // compiler can unroll.
    template <int numChannels>
    void run (const float* const* x, int length, double* s1, double* s2, double* energy) const noexcept
    {
        // s1, s2: per channel x1 x2 y1 y2 of each stage.
        for (int i = 0; i < length; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                double* a = s1 + 4 * c;
                double* b = s2 + 4 * c;
                const double in = x[c][i];
                const double u = pre.b0 * in + pre.b1 * a[0] + pre.b2 * a[1] - pre.a1 * a[2] - pre.a2 * a[3];
                // Older values shift before the new one is stored; the other order would lose the
                // previous sample. u, the first stage's output, is the second stage's input.
                a[1] = a[0]; a[0] = in; a[3] = a[2]; a[2] = u;
                const double w = hp.b0 * u + hp.b1 * b[0] + hp.b2 * b[1] - hp.a1 * b[2] - hp.a2 * b[3];
                b[1] = b[0]; b[0] = u; b[3] = b[2]; b[2] = w;
                energy[c] += w * w;
            }
        }
    }
};
} // namespace

void VMeterEngine::weightSubBlockPart (const juce::AudioBuffer<float>& buffer, int channels, int start, int length) noexcept
{
    const KWeightingRun weighting { kWeighting.preFilter, kWeighting.highPass };

    // Five channels run as 0 with 1, 2 with 3, then 4 alone.
    for (int c = 0; c < channels; c += 2)
    {
        const int count = std::min (2, channels - c);
        // For a single last channel both pointers name that channel, which avoids asking for one
        // past the end; run<1> reads the first.
        const float* x[2] = { buffer.getReadPointer (c, start), buffer.getReadPointer (c + count - 1, start) };
        double s1[8], s2[8], energy[2] = {};
        for (int j = 0; j < count; ++j)
        {
            const auto& p = preState[(size_t) (c + j)];
            const auto& h = highPassState[(size_t) (c + j)];
            double a[4] = { p.x1, p.x2, p.y1, p.y2 }, b[4] = { h.x1, h.x2, h.y1, h.y2 };
            std::copy (a, a + 4, s1 + 4 * j);
            std::copy (b, b + 4, s2 + 4 * j);
        }

        if (count == 2)
            weighting.run<2> (x, length, s1, s2, energy);
        else
            weighting.run<1> (x, length, s1, s2, energy);

        for (int j = 0; j < count; ++j)
        {
            // Keep denormals out of the recursions during long silences.
            for (int v = 0; v < 4; ++v)
            {
                if (std::abs (s1[4 * j + v]) < 1.0e-30) s1[4 * j + v] = 0.0;
                if (std::abs (s2[4 * j + v]) < 1.0e-30) s2[4 * j + v] = 0.0;
            }
            preState[(size_t) (c + j)] = { s1[4 * j], s1[4 * j + 1], s1[4 * j + 2], s1[4 * j + 3] };
            highPassState[(size_t) (c + j)] = { s2[4 * j], s2[4 * j + 1], s2[4 * j + 2], s2[4 * j + 3] };
            // Adds rather than assigns, since earlier buffers may already have filled part of this
            // sub-block.
            subBlockEnergy[(size_t) (c + j)][(size_t) currentSubBlock] += energy[j];
        }
    }
}

void VMeterEngine::finishSubBlock() noexcept
{
    // Stops at 60, when the whole ring holds measured audio.
    subBlocksSeen = std::min (subBlocksSeen + 1, numSubBlocks);

    double shortTermPower = 0.0, momentaryPower = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& ring = subBlockEnergy[(size_t) c];
        double all = 0.0, recent = 0.0;
        for (int i = 0; i < numSubBlocks; ++i)
            all += ring[(size_t) i];
        // Walks back from the newest slot. With currentSubBlock at 3 it reads 3, 2, 1, 0, 59, 58,
        // 57, 56; adding numSubBlocks keeps the remainder from going negative.
        for (int i = 0; i < momentarySubBlocks; ++i)
            recent += ring[(size_t) ((currentSubBlock - i + numSubBlocks) % numSubBlocks)];

        // The divisor is the full window even while the ring is still filling. For a steady signal
        // the first momentary value has an eighth of the power, about 9 LU too low, and it climbs
        // as slots fill.
        shortTermPower += channelWeights[(size_t) c] * all / (numSubBlocks * (double) subBlockLength);
        momentaryPower += channelWeights[(size_t) c] * recent / (momentarySubBlocks * (double) subBlockLength);
    }

    shortTermLoudness = powerToLoudness (shortTermPower);
    momentaryLoudness = powerToLoudness (momentaryPower);

    // Starting from 1, the first sub-block raises the counter and the second runs the gating.
    // Momentary windows of 400 ms thus enter every 100 ms and overlap by 75 percent.
    if (updateCounter < subBlocksPerUpdate)
    {
        ++updateCounter;
        return;
    }

    updateCounter = 1;
    updateGating (momentaryPower, shortTermPower);
}

void VMeterEngine::updateGating (double momentaryPower, double shortTermPower) noexcept
{
    // A window enters the gating only once it is filled with measured audio; the displayed values
    // above include the silence before the start.
    if (subBlocksSeen >= momentarySubBlocks && momentaryPower > 0.0)
    {
        const auto& h = integratedHistogram;
        // A result of -1 leaves the last published value standing.
        if (const int first = integratedHistogram.admit (momentaryPower, integratedRelativeGateLu); first >= 0)
        {
            double count = 0.0, power = 0.0;
            // The gate moves with every admitted block, so the bins above it are summed anew.
            // Dividing summed power by the count keeps the result finer than the 0.1 LU bins; they
            // decide just which blocks take part.
            for (int b = first; b <= h.highestBin; ++b)
            {
                count += h.counts[(size_t) b];
                power += h.powers[(size_t) b];
            }

            integratedLoudness = count < 1.0 ? floorLoudness
                                             : (double) (float) (10.0 * std::log10 (power / count) + loudnessOffset);
        }
    }

    if (subBlocksSeen >= numSubBlocks && shortTermPower > 0.0)
    {
        const auto& h = rangeHistogram;
        if (const int first = rangeHistogram.admit (shortTermPower, rangeRelativeGateLu); first >= 0)
        {
            // The range counts values and ignores their power: it needs percentiles of the
            // short-term loudness, not a mean.
            double total = 0.0;
            for (int b = first; b <= h.highestBin; ++b)
                total += h.counts[(size_t) b];

            double running = 0.0;
            for (int b = first; b <= h.highestBin; ++b)
            {
                running += h.counts[(size_t) b];
                // With 100 values the low end is the bin where the running count reaches 10.
                // Asking for running > 0 stops an empty bin from matching when the total is zero.
                if (running > 0.0 && running >= rangeLowPercentile * total)
                {
                    // Turns the index back into LUFS: bin 770 gives -23.0.
                    rangeLow = (b + histogramBottomBin) * 0.1;
                    break;
                }
            }

            running = 0.0;
            // Counts down from the loudest bin, so of 100 values the 5th from the top sets the
            // high end, the 95th percentile.
            for (int b = h.highestBin; b >= first; --b)
            {
                running += h.counts[(size_t) b];
                if (running > 0.0 && running >= rangeHighPercentile * total)
                {
                    rangeHigh = (b + histogramBottomBin) * 0.1;
                    break;
                }
            }
        }
    }
}
