#pragma once

#include "document/formats/VAudioFileInfo.h"
#include "document/formats/VAudioFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Ogg Vorbis through libvorbisfile, decoding as JUCE's reader does, with the comments read as
    UTF-8 under JUCE's metadata keys. The stated length is what the last page's granule position
    states; reads deliver what the stream decodes to, so a damaged last page (a granule of
    gigabytes) costs no audio. Delivers 32-bit floats. */
class VVorbisReader : public VAudioFileReader
{
public:
    /** Takes the stream when it holds a Vorbis stream; otherwise null, the stream left with the
        caller at its start. */
    static std::unique_ptr<VVorbisReader> open (std::unique_ptr<juce::InputStream>& stream);
    ~VVorbisReader() override;

    /** Writes the bit rate and mode the stream's identification header states into the record, as
        VVorbisWriter reads them, so that a save writes the stream as it was written: constant when
        its limits equal its nominal rate, otherwise variable at its nominal rate. */
    void describeBitRate (VAudioFileInfo& info) const;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Impl;

    explicit VVorbisReader (juce::InputStream* stream);

    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VVorbisReader)
};
