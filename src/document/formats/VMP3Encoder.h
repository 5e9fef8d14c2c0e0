#pragma once

#include "document/formats/VAudioFileInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <lame/lame.h>

/** Writer that encodes MP3 through LAME as the record's bit-rate mode says: a constant rate, an
    average one, or a variable quality with an optional floor; LAME's algorithm quality 2. The stream begins with LAME's information frame, which
    states the encoder's delay and padding so that decoders trim them: flush() rewrites it in
    place, so the stream must be able to seek back. Takes float samples. The tags are written
    separately through TagLib once the file is closed.

    Check isValid() after construction: a writer without a stream, or whose parameters LAME
    refuses (the debug log says which), must not be used. A write fails when the encoder or the
    output stream fails. */
class VMP3Encoder : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the stream. The record gives the rate, channels, bit rate and mode. */
    VMP3Encoder (juce::OutputStream* stream, const VAudioFileInfo& info);
    ~VMP3Encoder() override;

    bool write (const int** samplesToWrite, int numSamples) override;
    bool flush() override;

    /** True when LAME accepted the parameters. */
    bool isValid() const noexcept { return initialised; }

    /** Capacity of the encoder's output buffer; it grows and never shrinks. */
    juce::uint64 getBufferSize() const noexcept { return mp3BufferSize; }

    /** LAME's worst-case output size for a block of the given length. */
    static juce::uint64 bufferSizeNeeded (int numSamples) noexcept;

    static constexpr juce::uint64 flushBufferSize = 7200;

private:
    bool ensureBufferSize (juce::uint64 size);
    bool writeEncoded (int count);
    bool writeInformationFrame();

    lame_global_flags* lame = nullptr;
    juce::HeapBlock<unsigned char> mp3Buffer;
    juce::uint64 mp3BufferSize = 0;
    juce::int64 informationFramePosition = 0;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMP3Encoder)
};
