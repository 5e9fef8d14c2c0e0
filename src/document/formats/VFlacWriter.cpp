#include "document/formats/VFlacWriter.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

struct VFlacWriter::Encoder
{
    explicit Encoder (juce::OutputStream& out) : stream (out), handle (FLAC__stream_encoder_new()) {}

    ~Encoder()
    {
        if (handle != nullptr)
            FLAC__stream_encoder_delete (handle);
        if (padding != nullptr)
            FLAC__metadata_object_delete (padding);
    }

    static FLAC__StreamEncoderWriteStatus writeBytes (const FLAC__StreamEncoder*, const FLAC__byte data[], size_t bytes,
                                                      uint32_t, uint32_t, void* self)
    {
        return static_cast<Encoder*> (self)->stream.write (data, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                        : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    // With seeking, libFLAC itself writes the finished STREAMINFO (length, frame sizes, MD5).
    static FLAC__StreamEncoderSeekStatus seek (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
    {
        return static_cast<Encoder*> (self)->stream.setPosition ((juce::int64) offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                                       : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamEncoderTellStatus tell (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
    {
        *offset = (FLAC__uint64) static_cast<Encoder*> (self)->stream.getPosition();
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    juce::OutputStream& stream;
    FLAC__StreamEncoder* handle;
    FLAC__StreamMetadata* padding = nullptr;
};

VFlacWriter::VFlacWriter (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits)
    : juce::AudioFormatWriter (nullptr, "FLAC file", rate, channels, bits)
{
    if (stream == nullptr || channels == 0 || bits < 8 || bits > 24)
        return;

    auto candidate = std::make_unique<Encoder> (*stream);
    auto* e = candidate->handle;
    candidate->padding = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
    if (e == nullptr || candidate->padding == nullptr)
        return;
    candidate->padding->length = paddingBytes;

    FLAC__stream_encoder_set_do_mid_side_stereo (e, channels == 2);
    FLAC__stream_encoder_set_loose_mid_side_stereo (e, channels == 2);
    FLAC__stream_encoder_set_channels (e, channels);
    FLAC__stream_encoder_set_bits_per_sample (e, bits);
    FLAC__stream_encoder_set_sample_rate (e, (uint32_t) rate);
    FLAC__stream_encoder_set_blocksize (e, 0);
    FLAC__stream_encoder_set_metadata (e, &candidate->padding, 1);

    if (FLAC__stream_encoder_init_stream (e, Encoder::writeBytes, Encoder::seek, Encoder::tell, nullptr, candidate.get())
        != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return;

    encoder = std::move (candidate);
    output = stream;
}

VFlacWriter::~VFlacWriter()
{
    if (encoder != nullptr)
    {
        FLAC__stream_encoder_finish (encoder->handle);
        output->flush();
    }
    encoder.reset();
}

bool VFlacWriter::write (const int** samples, int numSamples)
{
    if (encoder == nullptr || numSamples < 0)
        return false;

    // Full-scale words down to the stream's depth; a missing channel is silence.
    const auto channels = (size_t) numChannels;
    const int shift = 32 - (int) bitsPerSample;
    scratch.resize (channels * (size_t) numSamples);
    pointers.resize (channels);
    bool sourceEnded = false;
    for (size_t c = 0; c < channels; ++c)
    {
        sourceEnded = sourceEnded || samples[c] == nullptr;
        auto* out = scratch.data() + c * (size_t) numSamples;
        for (int i = 0; i < numSamples; ++i)
            out[i] = sourceEnded ? 0 : samples[c][i] >> shift;
        pointers[c] = out;
    }
    return FLAC__stream_encoder_process (encoder->handle, pointers.data(), (uint32_t) numSamples) != 0;
}
