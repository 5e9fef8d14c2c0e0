#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** FLAC through libFLAC with the encoder settings JUCE's writer uses (libFLAC's default level,
    adaptive mid-side stereo for two channels), and a padding block after STREAMINFO so that the
    tags written into the finished file fit in place instead of moving all of its audio. Takes
    full-scale 32-bit samples as JUCE's integer writers do; owns the stream once it is open. */
class VFlacWriter : public juce::AudioFormatWriter
{
public:
    /** Room left for tags: TagLib keeps a padding this large in a file of any length, where it
        would rewrite the whole file to shrink a larger one. */
    static constexpr unsigned int paddingBytes = 4096;

    VFlacWriter (juce::OutputStream* stream, double sampleRate, unsigned int numChannels, unsigned int bitsPerSample);
    ~VFlacWriter() override;

    /** False when libFLAC refused the format; the stream then stays with the caller. */
    bool isOpen() const noexcept { return encoder != nullptr; }

    bool write (const int** samples, int numSamples) override;

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder;
    std::vector<juce::int32> scratch;
    std::vector<const juce::int32*> pointers;

    JUCE_DECLARE_NON_COPYABLE (VFlacWriter)
};
