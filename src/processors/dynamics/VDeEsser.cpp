/*
 * Passes each channel through a ring buffer and has a per-channel engine reduce the delayed sample
 * while its detector hears the undelayed one. Settings are kept in members as well as sent to the
 * engines, so that a rebuild for a new rate or channel count starts fresh engines from them. The
 * ring buffers share one length and one write position. The lock guards engines, buffers and
 * settings during a block; the two meter values are atomics, stored at the end of the block and
 * read without it.
 */
#include "processors/dynamics/VDeEsser.h"

#include "document/VAudioFile.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr double silentDb = -100.0;
constexpr double noPowerDb = -300.0;

// Turns the reduction in dB into the engine's ratio: 0 dB gives 1, 6 dB gives about 2 and 30 dB
// about 31.6.
double ratioFor (double reductionDb)
{
    return reductionDb <= silentDb ? 0.0 : (double) std::pow (10.0f, (float) reductionDb * 0.05f);
}
} // namespace

VDeEsser::VDeEsser()
    : VInternalAudioProcessor ("DeEsser", VProcessorIds::deEsser)
{
    rebuildEngines();

    // The parameters are added in the order of ParameterIndex, by which parameterChanged tells
    // them apart.
    addQMParameter (new QMParameter ("Treshold", -50.0f, 0.0f, -36.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Reduction", 0.0f, 30.0f, 6.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("LookAhead", 0.0f, (float) maximumLookAheadMs, 0.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Low_Cutoff", 20.0f, 20000.0f, 7000.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("High_Cutoff", 20.0f, 20000.0f, 14000.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("WideBand_Toggle_State", 0.0f, 1.0f, 1.0f, this, true, 2, false, false, 1.0f));
    addQMParameter (new QMParameter ("SplitBand_Toggle_State", 0.0f, 1.0f, 0.0f, this, true, 2, false, false, 1.0f));

    pushAllParameters();
}

VDeEsser::~VDeEsser() = default;

void VDeEsser::rebuildEngines()
{
    const juce::ScopedLock sl (lock);

    channelCount = juce::jlimit (1, maximumChannelCount, getTotalNumInputChannels());
    engines.clear();
    delayLines.clear();

    // Cutoffs kept from a higher rate would put the crossover past Nyquist, where its design fails.
    lowCutoff = std::min (lowCutoff, cutoffRateLimit * currentSampleRate);
    highCutoff = std::min (highCutoff, cutoffRateLimit * currentSampleRate);

    // One slot more than the longest delay, because a delay of the full length would land on the
    // sample just written: 15 ms at 48000 Hz is 720 samples, so 721 slots.
    const int delayLength = (int) (maximumLookAheadMs / 1000.0 * currentSampleRate) + 1;
    for (int c = 0; c < channelCount; ++c)
    {
        auto engine = std::make_unique<VDeEsserEngine> (currentSampleRate, ratioFor (reductionDb), thresholdDb,
                                                        lookAheadMs, lowCutoff, highCutoff);
        engine->setWideBand (wideBand);
        engines.push_back (std::move (engine));
        delayLines.emplace_back ((size_t) delayLength, 0.0f);
    }

    delayPosition = 0;
    updateLookAhead();
    // Until the next block the meters read -300 dB of power and 0 dB of gain.
    publishedMeanSquare = 0.0;
    publishedGainDb = 0.0;
}

void VDeEsser::updateLookAhead()
{
    const int length = delayLines.empty() ? 1 : (int) delayLines.front().size();
    // The fraction of a sample is dropped: 5 ms at 44100 Hz is 220.5, so 220. The upper limit
    // keeps the read position within reach of a single wrap.
    lookAheadSamples = juce::jlimit (0, length - 1, (int) (lookAheadMs / 1000.0 * currentSampleRate));
    setLatencySamples (lookAheadSamples);
}

void VDeEsser::clearDelays() noexcept
{
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0f);
    delayPosition = 0;
}

const VDeEsserEngine* VDeEsser::getEngine (int channel) const
{
    return juce::isPositiveAndBelow (channel, (int) engines.size()) ? engines[(size_t) channel].get() : nullptr;
}

void VDeEsser::prepareToPlay (double sampleRate, int)
{
    const juce::ScopedLock sl (lock);

    double rate = sampleRate;
    // A ready file's own rate takes precedence over the one passed in.
    if (auto* file = getAudioFile(); file != nullptr && file->getStatus() == VFileStatus::statusReady)
        rate = file->getSampleRate();

    // Engines are replaced only when the rate or channel count differs; otherwise they are kept
    // and merely reset below.
    if (rate != currentSampleRate || (int) engines.size() != juce::jlimit (1, maximumChannelCount, getTotalNumInputChannels()))
    {
        currentSampleRate = rate;
        rebuildEngines();
        pushAllParameters();
    }

    for (auto& engine : engines)
        engine->reset();
    clearDelays();
}

void VDeEsser::parameterChanged (int index, double v)
{
    switch (index)
    {
        case thresholdIndex:
            thresholdDb = v;
            for (auto& e : engines)
                e->setParameter (VDeEsserEngine::thresholdParameter, v);
            break;
        case reductionIndex:
            reductionDb = v;
            for (auto& e : engines)
                e->setParameter (VDeEsserEngine::ratioParameter, ratioFor (v));
            break;
        case lookAheadIndex:
            // An unchanged value skips the latency update. The member is set before
            // updateLookAhead, which computes the delay from it.
            if (v != lookAheadMs)
            {
                lookAheadMs = v;
                for (auto& e : engines)
                    e->setParameter (VDeEsserEngine::lookAheadParameter, v);
                updateLookAhead();
            }
            break;
        case lowCutoffIndex:
        case highCutoffIndex:
            // A cutoff above the limit leaves the previous one in force, in the member and in the
            // engines: at 22050 Hz the limit is 10584 Hz, so 14000 is ignored.
            if (v > cutoffRateLimit * currentSampleRate)
                break;
            (index == lowCutoffIndex ? lowCutoff : highCutoff) = v;
            for (auto& e : engines)
                e->setParameter (index == lowCutoffIndex ? VDeEsserEngine::splitFrequencyParameter
                                                         : VDeEsserEngine::detectorCutoffParameter, v);
            break;
        // Both switches lead to one flag: wide band at 1 gives true == true, and split band at 0
        // gives false == false, so either selects wide band; the opposite values select split
        // band.
        case wideBandIndex:
        case splitBandIndex:
            // Stored modes (presets, saved state) take effect, not only the editor's switch.
            wideBand = (index == wideBandIndex) == (v >= 0.5);
            for (auto& e : engines)
                e->setWideBand (wideBand);
            break;
        default:
            break;
    }
}

void VDeEsser::setWideBand (bool shouldBeWideBand)
{
    // Each write switches the engines inside setParameter under the lock and announces itself
    // after releasing it; in both orders the two parameters agree on the mode after each write.
    setParameterValue (wideBandIndex, shouldBeWideBand ? 1.0f : 0.0f, true);
    setParameterValue (splitBandIndex, shouldBeWideBand ? 0.0f : 1.0f, true);
}

bool VDeEsser::isWideBand() const
{
    // The flag is a plain bool, so it is read under the lock.
    const juce::ScopedLock sl (lock);
    return wideBand;
}

void VDeEsser::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    const int channels = juce::jmin (buffer.getNumChannels(), (int) engines.size());
    const int n = buffer.getNumSamples();
    if (channels == 0 || delayLines.empty())
        return;

    const int length = (int) delayLines.front().size();
    const int delay = lookAheadSamples;
    int position = delayPosition;

    for (int c = 0; c < channels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto& engine = *engines[(size_t) c];
        float* line = delayLines[(size_t) c].data();
        // Each channel starts from the same position; the shared one moves on only after the last
        // channel, which keeps the channels aligned.
        position = delayPosition;

        for (int i = 0; i < n; ++i)
        {
            const float input = samples[i];
            // Written before the read, so that a delay of 0 returns the current sample.
            line[position] = input;
            int readAt = position - delay;
            // With 721 slots, a delay of 480 and position 100, the read position is -380 and wraps
            // to 341.
            if (readAt < 0)
                readAt += length;
            samples[i] = engine.processSample (line[readAt], input);
            if (++position == length)
                position = 0;
        }
    }

    delayPosition = position;
    publishDetector();
}

void VDeEsser::publishDetector() noexcept
{
    if (engines.empty())
        return;

    double meanSquare = 0.0, gainDb = 0.0;
    // The mean runs over all engines, including any the buffer had no channel for, which
    // contribute the values they last held.
    for (const auto& e : engines)
    {
        meanSquare += e->getMeanSquare();
        gainDb += std::max ((double) e->getGainDb(), silentDb);
    }
    publishedMeanSquare = meanSquare / (double) engines.size();
    publishedGainDb = gainDb / (double) engines.size();
}

double VDeEsser::getDetectorPowerDb() const
{
    const double mean = publishedMeanSquare.load();
    // Written as a negation so that a NaN takes this branch too.
    if (! (mean > 0.0))
        return noPowerDb;
    // Halving after the floor turns -100 into -50; a mean square of 0.01 gives -40, hence -20 dB.
    return std::max (20.0 * std::log10 (mean), silentDb) * 0.5;
}

double VDeEsser::getDetectorLevelDb() const
{
    return publishedGainDb.load();
}

void VDeEsser::numChannelsChanged()
{
    // Held across both calls, so that no block runs between the rebuild and the push of the
    // parameters; rebuildEngines takes it again, which a re-entrant lock allows.
    const juce::ScopedLock sl (lock);
    rebuildEngines();
    pushAllParameters();
}
