/*
 * Wraps reads so that a caller learns how much real audio came back, whether or not the reader's
 * length can be relied on. The static helpers recognise a counting reader by its runtime type, and
 * readAudio trims the buffer accordingly. A counting reader's own read goes through
 * deliverDecoded, which leaves its result in framesLastDelivered for readAudio to pick up straight
 * after.
 */
#include "document/formats/VFrameCountingReader.h"

// The cast goes sideways: the two classes are unrelated bases that a reader such as VLibavReader
// joins, so only the runtime type can tell.
bool VFrameCountingReader::countsFrames (const juce::AudioFormatReader& reader)
{
    return dynamic_cast<const VFrameCountingReader*> (&reader) != nullptr;
}

bool VFrameCountingReader::statesFrameCount (const juce::AudioFormatReader& reader)
{
    const auto* counting = dynamic_cast<const VFrameCountingReader*> (&reader);
    return counting == nullptr || counting->lengthIsStatedCount();
}

int VFrameCountingReader::readAudio (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 position,
                                     int numFrames)
{
    auto* counting = dynamic_cast<VFrameCountingReader*> (&reader);
    // Only a plain reader is clamped to its length, and a position past the end gives 0; a
    // counting reader may hold more frames than its length says.
    if (counting == nullptr)
        numFrames = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, reader.lengthInSamples - position);

    buffer.setSize (buffer.getNumChannels(), numFrames, false, false, true);
    if (numFrames <= 0)
        return 0;

    const bool read = reader.read (&buffer, 0, numFrames, position, true, true);
    // A failed read counts as nothing delivered, so a count left by an earlier read is not used.
    const int delivered = counting == nullptr ? numFrames : (read ? juce::jlimit (0, numFrames, counting->getFramesLastDelivered()) : 0);
    buffer.setSize (buffer.getNumChannels(), delivered, true, false, true);
    return delivered;
}

// decodedStart and decodedCount are references because decodeNext changes them during the loop.
// The decoded frames must not begin after startSampleInFile, or the copy offset would be negative.
// With 1152 frames decoded from 0, a read of 1000 from 1000 copies 152, decodes on, then copies
// 848 from the next block.
int VFrameCountingReader::deliverDecoded (const juce::AudioBuffer<float>& decoded, const juce::int64& decodedStart,
                                          const int& decodedCount, const std::function<bool()>& decodeNext,
                                          int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                          juce::int64 startSampleInFile, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        const juce::int64 position = startSampleInFile + done;
        const juce::int64 decodedEnd = decodedStart + decodedCount;
        if (position >= decodedEnd)
        {
            if (! decodeNext())
                break;
            continue;
        }

        const int from = (int) (position - decodedStart);
        const int count = juce::jmin (numSamples - done, (int) (decodedEnd - position));
        for (int c = 0; c < juce::jmin (numDestChannels, decoded.getNumChannels()); ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done,
                                                   decoded.getReadPointer (c, from), count);
        done += count;
    }

    // Frames past the end of the stream are silence.
    if (done < numSamples)
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done,
                                                    numSamples - done);
    framesLastDelivered = done;
    return done;
}
