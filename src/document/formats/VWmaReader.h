#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reader of Windows Media Audio files (.wma) over libavformat, libavcodec and libswresample.
    Accepts only an ASF container whose best audio stream is a WMA codec, with a sample rate and
    channel count in range. Decodes forward; a read before the decoded position starts again from
    the beginning of the file. Delivers 32-bit floats. */
class VWmaReader : public juce::AudioFormatReader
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
