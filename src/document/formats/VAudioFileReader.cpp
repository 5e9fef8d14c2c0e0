/*
 * Turns a request for a span of frames into a buffer cut to the audio really found. readAudio
 * trims the request, runs it through JUCE's read and takes the count from framesLastDelivered,
 * which deliverDecoded sets after copying decoded blocks and padding with silence. That count
 * describes the latest read alone, so it must be used before another read.
 */
#include "document/formats/VAudioFileReader.h"

VAudioFileReader::VAudioFileReader (juce::InputStream* sourceStream, const juce::String& formatName)
    : juce::AudioFormatReader (sourceStream, formatName)
{
}

int VAudioFileReader::readAudio (juce::AudioBuffer<float>& buffer, juce::int64 position, int numFrames)
{
    // With 1000 frames held, asking for 256 at 900 leaves 100; at 1200 the difference is negative
    // and the limit makes it 0.
    if (lengthHeld)
        numFrames = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, lengthInSamples - position);

    buffer.setSize (buffer.getNumChannels(), juce::jmax (0, numFrames), false, false, true);
    if (numFrames <= 0)
        return 0;

    const bool read = this->read (&buffer, 0, numFrames, position, true, true);
    const int delivered = read ? juce::jlimit (0, numFrames, framesLastDelivered) : 0;
    // Existing content is kept this time, since the buffer now holds the audio.
    buffer.setSize (buffer.getNumChannels(), delivered, true, false, true);
    return delivered;
}

// framesLastDelivered is not copied: it belongs to a read, not to the file.
void VAudioFileReader::describeAs (const VAudioFileReader& other)
{
    sampleRate = other.sampleRate;
    bitsPerSample = other.bitsPerSample;
    lengthInSamples = other.lengthInSamples;
    numChannels = other.numChannels;
    usesFloatingPointData = other.usesFloatingPointData;
    metadataValues = other.metadataValues;
    statedLength = other.statedLength;
    lengthUnset = other.lengthUnset;
    lengthHeld = other.lengthHeld;
    blocksIndependent = other.blocksIndependent;
}

int VAudioFileReader::deliverDecoded (const juce::AudioBuffer<float>& decoded, const juce::int64& decodedStart,
                                      const int& decodedCount, const std::function<bool()>& decodeNext,
                                      int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        const juce::int64 position = startSampleInFile + done;
        // Start and count are references that decodeNext changes, so the end is worked out anew on
        // each pass.
        const juce::int64 decodedEnd = decodedStart + decodedCount;
        if (position >= decodedEnd)
        {
            // An empty block just leads to another call, so decodeNext must eventually advance or
            // return false.
            if (! decodeNext())
                break;
            continue;
        }

        // The read must not start before decodedStart, or this index is negative. For a block of
        // 1152 frames from 1152, position 2000 gives index 848 and at most 304 frames.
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
