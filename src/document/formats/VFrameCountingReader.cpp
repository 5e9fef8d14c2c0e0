#include "document/formats/VFrameCountingReader.h"

bool VFrameCountingReader::countsFrames (const juce::AudioFormatReader& reader)
{
    return dynamic_cast<const VFrameCountingReader*> (&reader) != nullptr;
}

int VFrameCountingReader::readAudio (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 position,
                                     int numFrames)
{
    auto* counting = dynamic_cast<VFrameCountingReader*> (&reader);
    if (counting == nullptr)
        numFrames = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, reader.lengthInSamples - position);

    buffer.setSize (buffer.getNumChannels(), numFrames, false, false, true);
    if (numFrames <= 0)
        return 0;

    const bool read = reader.read (&buffer, 0, numFrames, position, true, true);
    const int delivered = counting == nullptr ? numFrames : (read ? juce::jlimit (0, numFrames, counting->getFramesLastDelivered()) : 0);
    buffer.setSize (buffer.getNumChannels(), delivered, true, false, true);
    return delivered;
}
