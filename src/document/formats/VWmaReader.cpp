/*
 * Decodes Windows Media Audio from a path with FFmpeg: libavformat splits the file into packets,
 * libavcodec decodes them and libswresample turns each frame into planar floats. Impl holds just
 * the latest converted frame and where it lies in the file. Positions come from adding up frame
 * lengths from the start, not from timestamps, so going back means rewinding to the beginning and
 * decoding forward again. The constructor keeps an Impl only if it opened completely, and
 * readSamples fails without one.
 */
#include "document/formats/VWmaReader.h"

#include "document/formats/VAudioFormatLimits.h"

// FFmpeg's headers are plain C and declare no linkage of their own; without this block the linker
// would look for C++ names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace
{
// An ASF file can carry other audio codecs as well, so the container check in open() is not enough
// by itself.
bool isWmaCodec (AVCodecID id)
{
    return id == AV_CODEC_ID_WMAV1 || id == AV_CODEC_ID_WMAV2 || id == AV_CODEC_ID_WMAPRO
        || id == AV_CODEC_ID_WMALOSSLESS || id == AV_CODEC_ID_WMAVOICE;
}
} // namespace

struct VWmaReader::Impl
{
    AVFormatContext* formatContext = nullptr;
    AVCodecContext* codecContext = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    int channels = 0;

    // The most recently decoded frame, converted to planar floats, and where it lies in the file.
    juce::AudioBuffer<float> decoded;
    juce::int64 decodedStart = 0;
    int decodedCount = 0;
    juce::int64 nextPosition = 0;
    bool endOfStream = false;

    // Each of these calls accepts a pointer that is still null, so an Impl whose open() stopped
    // halfway is released correctly too.
    ~Impl()
    {
        av_frame_free (&frame);
        av_packet_free (&packet);
        swr_free (&resampler);
        avcodec_free_context (&codecContext);
        avformat_close_input (&formatContext);
    }

    bool open (const juce::String& path)
    {
        if (avformat_open_input (&formatContext, path.toRawUTF8(), nullptr, nullptr) < 0)
            return false;
        if (formatContext->iformat == nullptr || juce::String (formatContext->iformat->name) != "asf")
            return false;
        if (avformat_find_stream_info (formatContext, nullptr) < 0)
            return false;

        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream (formatContext, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || codec == nullptr)
            return false;

        auto* parameters = formatContext->streams[streamIndex]->codecpar;
        if (! isWmaCodec (parameters->codec_id)
            || ! VAudioFormatLimits::isValidSampleRate (parameters->sample_rate)
            || ! VAudioFormatLimits::isValidChannelCount (parameters->ch_layout.nb_channels))
            return false;

        codecContext = avcodec_alloc_context3 (codec);
        if (codecContext == nullptr || avcodec_parameters_to_context (codecContext, parameters) < 0
            || avcodec_open2 (codecContext, codec, nullptr) < 0)
            return false;

        // Opening the decoder can settle the layout differently from the container's parameters,
        // so the count is taken from the decoder and checked again.
        channels = codecContext->ch_layout.nb_channels;
        if (! VAudioFormatLimits::isValidChannelCount (channels))
            return false;

        // Layout and rate are the same on both sides, so only the sample format changes and a
        // frame keeps its length. That lets positions be counted in converted frames.
        if (swr_alloc_set_opts2 (&resampler, &codecContext->ch_layout, AV_SAMPLE_FMT_FLTP, codecContext->sample_rate,
                                 &codecContext->ch_layout, codecContext->sample_fmt, codecContext->sample_rate,
                                 0, nullptr) < 0
            || swr_init (resampler) < 0)
            return false;

        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    // Prefers the audio stream's duration to the container's and rescales it to sample frames: a
    // container duration of 2,500,000 microseconds at 48000 Hz gives 120000. With neither stated
    // the length is 0.
    juce::int64 lengthInFrames() const
    {
        const auto* stream = formatContext->streams[streamIndex];
        const int rate = codecContext->sample_rate;

        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
            return av_rescale_q (stream->duration, stream->time_base, AVRational { 1, rate });
        if (formatContext->duration > 0 && formatContext->duration != AV_NOPTS_VALUE)
            return av_rescale_q (formatContext->duration, AVRational { 1, AV_TIME_BASE }, AVRational { 1, rate });
        return 0;
    }

    void rewind()
    {
        av_seek_frame (formatContext, streamIndex, 0, AVSEEK_FLAG_BACKWARD);
        // Flushing drops frames from the old position and also ends draining, so a decoder that
        // had reached its end accepts packets again.
        avcodec_flush_buffers (codecContext);
        decodedStart = 0;
        decodedCount = 0;
        nextPosition = 0;
        endOfStream = false;
    }

    bool convertFrame()
    {
        // A damaged stream may switch between mono and stereo (or rate, or sample format) from
        // one frame to the next; the converter is set up for the first, so such a frame becomes
        // silence of its length.
        if (frame->ch_layout.nb_channels != channels || frame->sample_rate != codecContext->sample_rate
            || frame->format != codecContext->sample_fmt)
        {
            if (frame->nb_samples <= 0)
                return false;
            decoded.setSize (channels, frame->nb_samples, false, false, true);
            decoded.clear();
            // The silence takes up the frame's full length in the count, so the frames after it
            // keep their place in the file.
            decodedStart = nextPosition;
            decodedCount = frame->nb_samples;
            nextPosition += frame->nb_samples;
            return true;
        }

        // This is an upper bound used to size the buffer; the count swr_convert returns is what
        // was really written.
        const int capacity = swr_get_out_samples (resampler, frame->nb_samples);
        if (capacity <= 0)
            return false;

        decoded.setSize (channels, capacity, false, false, true);
        const int count = swr_convert (resampler, reinterpret_cast<uint8_t**> (const_cast<float**> (decoded.getArrayOfWritePointers())),
                                       capacity, const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
        if (count < 0)
            return false;

        decodedStart = nextPosition;
        decodedCount = count;
        nextPosition += count;
        return true;
    }

    // Decodes the next frame into `decoded`; false at the end of the stream or on an error.
    bool decodeNext()
    {
        // Takes frames out of the decoder until it asks for input, then feeds it one packet and
        // tries again. When no packet can be read, a null packet makes it hand over the frames it
        // still holds before it reports the end. endOfStream then makes later calls return false
        // at once, until rewind() resets it.
        while (! endOfStream)
        {
            const int received = avcodec_receive_frame (codecContext, frame);
            if (received == 0)
            {
                const bool converted = convertFrame();
                av_frame_unref (frame);
                if (converted && decodedCount > 0)
                    return true;
                // A frame that failed to convert or came out empty is passed over, and the next
                // one is tried.
                continue;
            }
            if (received == AVERROR_EOF)
            {
                endOfStream = true;
                break;
            }
            if (received != AVERROR (EAGAIN))
                return false;

            const int readResult = av_read_frame (formatContext, packet);
            if (readResult < 0)
            {
                avcodec_send_packet (codecContext, nullptr); // drain
                continue;
            }
            // The decoder has just asked for input, so it has room for this packet. Packets of
            // other streams are dropped, but need the unref below all the same.
            if (packet->stream_index == streamIndex)
                avcodec_send_packet (codecContext, packet); // a damaged packet is skipped
            av_packet_unref (packet);
        }
        return false;
    }
};

VWmaReader::VWmaReader (const juce::String& path)
    : VAudioFileReader (nullptr, "Windows Media Audio file")
{
    usesFloatingPointData = true;

    auto candidate = std::make_unique<Impl>();
    if (! candidate->open (path))
        return;

    sampleRate = candidate->codecContext->sample_rate;
    numChannels = (unsigned int) candidate->channels;
    lengthInSamples = candidate->lengthInFrames();
    bitsPerSample = 16;
    // Handed over last, so a non-null impl means that open() succeeded and the properties above
    // are set.
    impl = std::move (candidate);
}

VWmaReader::~VWmaReader() = default;

bool VWmaReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                juce::int64 startSampleInFile, int numSamples)
{
    framesLastDelivered = 0;
    if (impl == nullptr || numSamples <= 0 || startSampleInFile < 0)
        return false;

    // With frames 4096 to 6143 decoded, a start of 1000 needs the rewind, while 5000 lies in the
    // buffer and 9000 can be reached by decoding on.
    if (startSampleInFile < impl->decodedStart)
        impl->rewind();

    const int done = deliverDecoded (impl->decoded, impl->decodedStart, impl->decodedCount, [this] { return impl->decodeNext(); },
                                     destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    // A read that delivers no frames, such as one past the end, counts as failed; a partly filled
    // one succeeds.
    return done > 0;
}
