#pragma once

#include "document/formats/VAudioFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** FLAC through libFLAC's decoder, which reads what libsndfile does not: 32-bit samples (as
    flac 1.4 writes them) and the frames past a STREAMINFO count too small. Samples become floats
    scaled by their frame's depth. The stated length is STREAMINFO's count (none when it is 0);
    reads deliver the frames the stream decodes to, so a cut file ends where its last whole frame
    ends. Decodes forward, seeking through libFLAC for a read elsewhere. */
class VFlacReader : public VAudioFileReader
{
public:
    explicit VFlacReader (const juce::String& path);
    ~VFlacReader() override;

    /** False when libFLAC cannot read the file or its header is out of range; the caller deletes it. */
    bool isOpen() const noexcept { return impl != nullptr; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFlacReader)
};
