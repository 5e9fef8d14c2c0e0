#pragma once

#include "document/formats/VAudioFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reader of Windows Media Audio (an ASF container whose best audio stream is a WMA codec) over
    libavformat, libavcodec and libswresample. The rate and channel count must be in range.
    Decodes forward; a read before the decoded position starts again from the beginning of the
    file. Delivers 32-bit floats. The length is the container's play duration in frames, an
    estimate that an intact file's decode also misses by a few frames, so no frame count is
    stated; reads deliver what the decoder delivers, so a cut file ends where its decodable
    frames end. */
class VWmaReader : public VAudioFileReader
{
public:
    explicit VWmaReader (const juce::String& path);
    ~VWmaReader() override;

    /** False when the file is not a readable WMA file; the caller deletes such a reader. */
    bool isOpen() const noexcept { return impl != nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VWmaReader)
};
