/*
 * Decodes a FLAC file through libFLAC into blocks of float samples and serves reads from them. The
 * constructor opens the decoder and copies the stream's format into the reader's fields;
 * readSamples then seeks if it must and lets deliverDecoded pull frames through decodeNext.
 * libFLAC hands over its results in callbacks, which store them in Impl, so the block and its
 * position there are the state that seeking, decoding and reading share.
 */
#include "document/formats/VFlacReader.h"

#include "document/formats/VAudioFormatLimits.h"

#include <FLAC/stream_decoder.h>

#include <cmath>

struct VFlacReader::Impl
{
    FLAC__StreamDecoder* decoder = nullptr;
    FLAC__StreamMetadata_StreamInfo streamInfo {};
    bool hasStreamInfo = false;

    // The most recently decoded frame, as planar floats, and where it lies in the stream.
    juce::AudioBuffer<float> decoded;
    // The block covers decodedStart up to, but not including, nextPosition, where the next decoded
    // frame will be placed. After a seek and before a frame arrives, both are equal and
    // decodedCount is 0.
    juce::int64 decodedStart = 0;
    int decodedCount = 0;
    juce::int64 nextPosition = 0;

    ~Impl()
    {
        // Also runs when open fails halfway, so a decoder that was created is released on that
        // path too.
        if (decoder != nullptr)
        {
            FLAC__stream_decoder_finish (decoder);
            FLAC__stream_decoder_delete (decoder);
        }
    }

    bool open (const juce::String& path)
    {
        // The callbacks receive this pointer for the decoder's lifetime, so an Impl must stay at
        // one address; the constructor moves the unique_ptr, not the object.
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr
            || FLAC__stream_decoder_init_file (decoder, path.toRawUTF8(), writeCallback, metadataCallback, errorCallback, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! hasStreamInfo)
            return false;
        return VAudioFormatLimits::isValidSampleRate (streamInfo.sample_rate)
            && VAudioFormatLimits::isValidChannelCount ((int) streamInfo.channels) && streamInfo.bits_per_sample >= 4
            && streamInfo.bits_per_sample <= 32;
    }

    // Decodes the next frame into `decoded`; false at the end of the stream.
    bool decodeNext()
    {
        const auto before = nextPosition;
        // One call to process_single may pass without a frame, for instance over damaged data or
        // on reaching the end. The loop goes on until writeCallback has moved nextPosition or the
        // state says that no more will come.
        while (nextPosition == before)
        {
            const auto state = FLAC__stream_decoder_get_state (decoder);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED
                || state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR || ! FLAC__stream_decoder_process_single (decoder))
                return false;
        }
        return true;
    }

    bool seek (juce::int64 position)
    {
        // Set before the call because libFLAC runs writeCallback during the seek, and the callback
        // places its block at nextPosition. The block starts at the exact sample asked for: in
        // frames of 4096, a seek to 10000 delivers the 2288 samples from 10000 to 12287, leaving
        // nextPosition at 12288.
        decodedStart = nextPosition = position;
        decodedCount = 0;
        if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) position))
            return true;
        // A failed seek leaves the decoder needing a flush before it decodes again.
        FLAC__stream_decoder_flush (decoder);
        return false;
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* data)
    {
        auto& self = *static_cast<Impl*> (data);
        const int channels = (int) self.streamInfo.channels;
        const int count = (int) frame->header.blocksize;
        // buffer holds as many channels as the frame has, which may be fewer than STREAMINFO says;
        // the rest are filled with silence below.
        const int frameChannels = juce::jmin (channels, (int) frame->header.channels);
        // Each frame states its own depth: a damaged one may differ from STREAMINFO's.
        const float scale = std::ldexp (1.0f, 1 - (int) juce::jlimit (1u, 32u, frame->header.bits_per_sample));

        // Old samples are neither kept nor cleared, since each channel is overwritten below, and
        // the allocation is reused for blocks that fit in it.
        self.decoded.setSize (channels, count, false, false, true);
        for (int c = 0; c < channels; ++c)
        {
            auto* out = self.decoded.getWritePointer (c);
            if (c >= frameChannels)
            {
                juce::FloatVectorOperations::clear (out, count);
                continue;
            }
            const auto* in = buffer[c];
            for (int i = 0; i < count; ++i)
                out[i] = (float) in[i] * scale;
        }
        self.decodedStart = self.nextPosition;
        self.decodedCount = count;
        self.nextPosition += count;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        auto& self = *static_cast<Impl*> (data);
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && ! self.hasStreamInfo)
        {
            self.streamInfo = metadata->data.stream_info;
            self.hasStreamInfo = true;
        }
    }

    // A damaged frame is skipped: libFLAC finds the next one.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
};

VFlacReader::VFlacReader (const juce::String& path)
    : VAudioFileReader (nullptr, "FLAC file")
{
    usesFloatingPointData = true;
    auto candidate = std::make_unique<Impl>();
    // impl stays null on failure, which is how isOpen and readSamples recognise it.
    if (! candidate->open (path))
        return;

    sampleRate = candidate->streamInfo.sample_rate;
    numChannels = candidate->streamInfo.channels;
    // A depth between the whole bytes (12, 20 bits) is reported as the next of 8, 16, 24 and 32.
    bitsPerSample = (candidate->streamInfo.bits_per_sample + 7) / 8 * 8;
    // 36 bits: a stated count of any size fits.
    lengthInSamples = (juce::int64) candidate->streamInfo.total_samples;
    statedLength = lengthInSamples > 0 ? lengthInSamples : -1;
    impl = std::move (candidate);
}

VFlacReader::~VFlacReader() = default;

bool VFlacReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                               juce::int64 startSampleInFile, int numSamples)
{
    // Reset ahead of the early return, so a refused read doesn't leave the count of the one
    // before.
    framesLastDelivered = 0;
    if (impl == nullptr || numSamples <= 0 || startSampleInFile < 0)
        return false;

    bool positioned = true;
    // With 4096 to 8191 decoded and nextPosition at 8192, reads at 5000 or 8192 carry on without a
    // seek, while 4000 and 8193 need one.
    if (startSampleInFile < impl->decodedStart || startSampleInFile > impl->nextPosition)
        positioned = impl->seek (startSampleInFile);

    // After a failed seek this reports the end at once, so frames from the wrong place are not
    // decoded into the read.
    const auto decodeNext = [this, positioned] { return positioned && impl->decodeNext(); };
    const int done = deliverDecoded (impl->decoded, impl->decodedStart, impl->decodedCount, decodeNext, destChannels,
                                     numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    return done > 0;
}
