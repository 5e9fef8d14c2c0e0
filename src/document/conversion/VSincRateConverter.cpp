/*
 * Converts one channel offline by pushing samples through a fixed-ratio filter and collecting what
 * the filter queues. process feeds the source until it runs out or the target is full; flush then
 * feeds zeros so that the delayed end of the signal comes out. Both read the same output queue, so
 * samples that found no room in one call come first in the next, and flush belongs after the last
 * process call.
 */
#include "document/conversion/VSincRateConverter.h"

#include "document/formats/VAudioFormatLimits.h"

#include <cmath>
#include <vector>

// The filter gets target / source while the ratio member keeps the inverse: 96000 to 48000 gives
// 0.5 and 2. A signalLength of -1 passes streamBlockSize with length -1; a known length passes -1
// as the block size instead.
VSincRateConverter::VSincRateConverter (double sourceRate, double targetRate, int qualityType, juce::int64 signalLength)
    : converter (std::make_unique<Converter> ((float) (targetRate / sourceRate), qualityType,
                                              signalLength == -1 ? streamBlockSize : -1,
                                              signalLength == -1 ? -1 : (int) (juce::uint32) (signalLength & 0xffffffff),
                                              stopBandAttenuation, transitionWidth)),
      ratio ((float) (sourceRate / targetRate))
{
}

VSincRateConverter::~VSincRateConverter() = default;

bool VSincRateConverter::canConvert (double sourceRate, double targetRate) noexcept
{
    return std::isfinite (sourceRate) && std::isfinite (targetRate)
        && VAudioFormatLimits::isValidSampleRate (sourceRate) && VAudioFormatLimits::isValidSampleRate (targetRate);
}

int VSincRateConverter::process (const float* source, int sourceCount, float* target, int targetCapacity, int& produced)
{
    produced = 0;
    if (sourceCount <= 0)
        return 0;

    auto& queue = converter->outputQueue;
    for (int j = 0; j < sourceCount;)
    {
        // The block path writes past the queue straight into the target, so it may run only while
        // nothing is queued; otherwise newer samples would land before older ones.
        if (queue.isQueueEmpty())
        {
            // The exact grid takes runs of inputs at once, straight into the target.
            int made = 0;
            j += converter->processExactBlock (source + j, sourceCount - j, target + produced, targetCapacity - produced, made);
            produced += made;
            if (j == sourceCount)
                break;
        }

        converter->writeInput (0, source[j]);
        converter->processSample();
        ++j;

        while (! queue.isQueueEmpty())
        {
            // j already counts the sample just written, so the caller must not feed it again: its
            // remaining output waits in the queue.
            if (produced >= targetCapacity)
                return j;
            target[produced++] = queue.pop();
        }
    }
    return sourceCount;
}

void VSincRateConverter::flush (juce::AudioBuffer<float>& buffer, juce::int64 count)
{
    std::vector<float> tail;
    tail.reserve ((size_t) juce::jmax<juce::int64> (0, count));
    auto& queue = converter->outputQueue;

    // Converted samples still queued from the last process call come first.
    while (! queue.isQueueEmpty() && (juce::int64) tail.size() < count)
        tail.push_back (queue.pop());

    // Limits the loop should the filter yield fewer samples than asked for. With ratio 2 and count
    // 100 that is the filter's own bound plus 201 zeros.
    const auto bound = converter->getTailInputBound() + count * (juce::int64) std::ceil (ratio) + 1;
    for (juce::int64 i = 0; i < bound && (juce::int64) tail.size() < count; ++i)
    {
        converter->writeInput (0, 0.0f);
        converter->processSample();
        while (! queue.isQueueEmpty() && (juce::int64) tail.size() < count)
            tail.push_back (queue.pop());
    }

    const int numSamples = (int) tail.size();
    buffer.setSize (buffer.getNumChannels(), numSamples, false, true, false);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (numSamples > 0)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c), tail.data(), numSamples);
}

juce::int64 VSincRateConverter::getConvertedLength (juce::int64 length, double sourceRate, double targetRate)
{
    if (length <= 0 || sourceRate <= 0.0)
        return 0;

    const auto source = (juce::int64) sourceRate;
    const auto target = (juce::int64) targetRate;
    if ((double) source == sourceRate && (double) target == targetRate)
    {
        // Whole-number rates: exact integer ceiling of length x target / source.
        const auto whole = length / source;
        const auto rest = length % source;
        // Splitting off whole seconds avoids forming length x target. 100000 samples from 44100 to
        // 48000: whole 2 gives 96000, rest 11800 gives 12843.5, rounded up to 12844, together
        // 108844.
        return whole * target + (rest * target + source - 1) / source;
    }
    return (juce::int64) std::ceil ((long double) length * (long double) targetRate / (long double) sourceRate);
}
