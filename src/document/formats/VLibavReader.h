#pragma once

#include "document/formats/VFrameCountingReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reader over libavformat, libavcodec and libswresample for what JUCE does not read: Windows
    Media Audio (an ASF container whose best audio stream is a WMA codec). The rate and channel
    count must be in range. Decodes forward; a read before the decoded position starts again from
    the beginning of the file. Delivers 32-bit floats. The length is the container's estimate;
    reads deliver what the decoder delivers, so a cut file ends where its decodable frames end. */
class VLibavReader : public juce::AudioFormatReader,
                     public VFrameCountingReader
{
public:
    explicit VLibavReader (const juce::String& path);
    ~VLibavReader() override;

    /** False when the file is not a readable WMA file; the caller deletes such a reader. */
    bool isOpen() const noexcept { return impl != nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    bool lengthIsStatedCount() const noexcept override { return false; }

    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLibavReader)
};
