/*
 * Decodes MPEG audio frame by frame through libavcodec and serves it as floats from any sample
 * position. readSamples shifts a file sample by startInDecoded, has decodeFrame bring in the frame
 * that holds it, and copies from `decoded`, a cache of one frame. decodeFrame runs on from
 * nextFrame or flushes the codec and restarts some frames earlier; decodeNext turns one entry of
 * the frame list into one full frame, of silence if need be. Reads share that cache, the codec's
 * state and the stream's position, so they have to come one at a time.
 */
#include "document/formats/VMpegAudioReader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/samplefmt.h>
}

namespace
{
// A decoder started afresh delivers a frame as it does when decoding from the start once it has
// decoded the two frames before it (their samples overlap into it) and the bytes of the frames
// before those that a layer III frame may take its data from (the bit reservoir, at most 511
// bytes back).
constexpr juce::int64 reservoirSpan = 2048;

AVCodecID codecFor (int layer)
{
    return layer == 1 ? AV_CODEC_ID_MP1 : (layer == 2 ? AV_CODEC_ID_MP2 : AV_CODEC_ID_MP3);
}

// `step` counts samples, not bytes: 1 for a planar channel, the channel count for an interleaved
// one.
template <typename Sample>
void convertSamples (const Sample* in, int step, float* out, int count, float scale)
{
    for (int i = 0; i < count; ++i)
        out[i] = (float) in[i * step] * scale;
}
} // namespace

struct VMpegAudioReader::Impl
{
    Impl (juce::InputStream& source, std::vector<VMpegAudioFrames::Frame> streamFrames, int frameSamples, int channelCount)
        : stream (source), frames (std::move (streamFrames)), samplesPerFrame (frameSamples), channels (channelCount)
    {
    }

    ~Impl()
    {
        // Each of these accepts a null pointer, so an Impl whose open() stopped halfway is
        // released the same way.
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&codec);
    }

    bool open (int layer)
    {
        const auto* decoder = avcodec_find_decoder (codecFor (layer));
        if (decoder == nullptr || (codec = avcodec_alloc_context3 (decoder)) == nullptr
            || avcodec_open2 (codec, decoder, nullptr) < 0)
            return false;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        decoded.setSize (channels, samplesPerFrame);
        return packet != nullptr && frame != nullptr;
    }

    /** Makes `decoded` hold frame `index`. */
    void decodeFrame (juce::int64 index)
    {
        if (index == decodedFrame)
            return;
        // `index` must lie within the frame list; the constructor's limits on start and length see
        // to that for readSamples.
        auto first = juce::jmax ((juce::int64) 0, index - 2);
        const auto from = frames[(size_t) first].position;
        // With frames of 417 bytes, index 100 starts from 98 and goes back to 93, the first that
        // lies at least 2048 bytes before it (5 * 417 = 2085).
        while (first > 0 && from - frames[(size_t) first].position < reservoirSpan)
            --first;
        // The codec only runs forward, so an earlier frame needs a restart. A later one needs it
        // only when the run-up begins beyond nextFrame: in the example above, nextFrame 95 decodes
        // straight on to 100, while 50 jumps to 93.
        if (index < nextFrame || first > nextFrame)
        {
            // Overlap and reservoir data of the old place would otherwise leak into the frames
            // decoded here.
            avcodec_flush_buffers (codec);
            nextFrame = first;
        }
        while (nextFrame <= index)
            decodeNext();
    }

    void decodeNext()
    {
        const auto& next = frames[(size_t) nextFrame];
        // libavcodec may read past the packet's end, so the buffer carries its required padding,
        // zeroed each time because the vector still holds bytes of an earlier frame.
        bytes.resize ((size_t) (next.length + AV_INPUT_BUFFER_PADDING_SIZE));
        std::fill (bytes.begin() + next.length, bytes.end(), (uint8_t) 0);
        bool delivered = false;
        if ((stream.getPosition() == next.position || stream.setPosition (next.position))
            && stream.read (bytes.data(), next.length) == next.length)
        {
            packet->data = bytes.data();
            packet->size = next.length;
            if (avcodec_send_packet (codec, packet) >= 0)
                while (avcodec_receive_frame (codec, frame) == 0)
                {
                    // Once a frame has been taken, the short circuit keeps further output of this
                    // packet from overwriting it, yet the loop still drains the codec.
                    delivered = delivered || take (*frame);
                    av_frame_unref (frame);
                }
            // The packet merely borrows `bytes`, which the next resize may move.
            packet->data = nullptr;
            packet->size = 0;
        }
        // Silence stands in for a frame that failed, so later frames keep their place in time. It
        // also wipes channels that take() filled before it gave up.
        if (! delivered)
            decoded.clear();
        decodedFrame = nextFrame++;
    }

    /** Copies a decoded frame into `decoded`; false when it is not a whole frame of the stream's
        channels. */
    bool take (const AVFrame& source)
    {
        if (source.nb_samples != samplesPerFrame || source.ch_layout.nb_channels != channels)
            return false;
        const auto format = (AVSampleFormat) source.format;
        const bool planar = av_sample_fmt_is_planar (format) != 0;
        const int step = planar ? 1 : channels;
        for (int c = 0; c < channels; ++c)
        {
            // Planar data has one plane per channel; interleaved data sits in plane 0, where
            // channel c starts c samples in.
            const auto* plane = source.extended_data[planar ? c : 0];
            const int offset = planar ? 0 : c;
            auto* out = decoded.getWritePointer (c);
            switch (av_get_packed_sample_fmt (format))
            {
                case AV_SAMPLE_FMT_FLT: convertSamples (reinterpret_cast<const float*> (plane) + offset, step, out, samplesPerFrame, 1.0f); break;
                // Full scale maps to -1.0: -32768 / 32768 here, and likewise with 2^31 for 32-bit
                // integers.
                case AV_SAMPLE_FMT_S16: convertSamples (reinterpret_cast<const int16_t*> (plane) + offset, step, out, samplesPerFrame, 1.0f / 32768.0f); break;
                case AV_SAMPLE_FMT_S32: convertSamples (reinterpret_cast<const int32_t*> (plane) + offset, step, out, samplesPerFrame, 1.0f / 2147483648.0f); break;
                default: return false;
            }
        }
        return true;
    }

    juce::InputStream& stream;
    const std::vector<VMpegAudioFrames::Frame> frames;
    const int samplesPerFrame, channels;

    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> bytes;

    juce::AudioBuffer<float> decoded; // frame decodedFrame's samples
    juce::int64 decodedFrame = -1, nextFrame = 0;
};

VMpegAudioReader::VMpegAudioReader (juce::InputStream* stream, const VMpegAudioFrames::Header& header,
                                    std::vector<VMpegAudioFrames::Frame> frames, juce::int64 skip, juce::int64 length,
                                    juce::int64 stated)
    : VAudioFileReader (stream, "MP3 file")
{
    statedLength = stated;
    lengthHeld = true;
    usesFloatingPointData = true;
    bitsPerSample = 32;
    sampleRate = header.sampleRate;
    numChannels = header.mono ? 1 : 2;

    const auto decodedLength = (juce::int64) frames.size() * header.samplesPerFrame();
    // 100 frames of 1152 samples decode to 115200; a skip of 1105 leaves at most 114095, whatever
    // `length` asks for. Every position readSamples computes therefore falls in a listed frame.
    startInDecoded = juce::jlimit ((juce::int64) 0, decodedLength, skip);
    lengthInSamples = juce::jlimit ((juce::int64) 0, decodedLength - startInDecoded, length);

    // decodedLength had to be worked out before this line, which moves `frames` away.
    auto candidate = std::make_unique<Impl> (*stream, std::move (frames), header.samplesPerFrame(), (int) numChannels);
    if (candidate->open (header.layer))
        impl = std::move (candidate);
}

VMpegAudioReader::~VMpegAudioReader() = default;

bool VMpegAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    framesLastDelivered = 0;
    if (impl == nullptr || numSamples <= 0)
        return false;

    // Frames outside the audio are silence.
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, numSamples);

    const auto samplesPerFrame = (juce::int64) impl->samplesPerFrame;
    const auto first = juce::jmax ((juce::int64) 0, startSampleInFile);
    const auto end = juce::jmin (lengthInSamples, startSampleInFile + numSamples);
    for (auto position = first; position < end;)
    {
        // With startInDecoded 1105 and 1152 samples a frame, file sample 0 is sample 1105 of frame
        // 0, so the first pass copies 47 samples and the next begins at frame 1, sample 0.
        const auto inDecoded = position + startInDecoded;
        impl->decodeFrame (inDecoded / samplesPerFrame);
        const auto from = (int) (inDecoded % samplesPerFrame);
        const auto count = (int) juce::jmin (end - position, samplesPerFrame - from);
        const auto at = startOffsetInDestBuffer + (int) (position - startSampleInFile);
        // Destination channels beyond the stream's own keep the silence written above.
        for (int c = 0; c < juce::jmin (numDestChannels, impl->channels); ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destChannels[c]) + at,
                                                   impl->decoded.getReadPointer (c, from), count);
        position += count;
    }
    // Counted from the requested start, so silence before sample 0 is included: 300 samples from
    // -100 give 300. A read wholly past the end gives 0 but still returns true.
    framesLastDelivered = (int) juce::jmax ((juce::int64) 0, end - startSampleInFile);
    return true;
}
