#include "document/formats/VFlacWriter.h"

#include "document/formats/VMd5.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>

// Exported by libFLAC 1.4 (the flac tool's --no-md5-sum) but declared in its public header only
// from 1.5 on.
extern "C" FLAC_API FLAC__bool FLAC__stream_encoder_set_do_md5 (FLAC__StreamEncoder* encoder, FLAC__bool value);

namespace
{
// About a quarter of a million samples per channel: long enough that starting an encoder costs
// nothing, short enough that a ten-minute file gives every thread dozens of stretches.
constexpr int targetStretchFrames = 64;

// STREAMINFO's fields as offsets into its 34 bytes.
constexpr size_t streamInfoSize = 34, minFrameSizeAt = 4, maxFrameSizeAt = 7, lengthAt = 13, signatureAt = 18;

int allowedCpuCount()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) != 0)
        return juce::jmax (1, juce::SystemStats::getNumCpus());
    return juce::jmax (1, CPU_COUNT (&set));
}

struct FormatSettings
{
    unsigned int channels, bits;
    double rate;

    // libFLAC's default level, as JUCE's writer sets it. The encoders sign nothing: the writer
    // takes the MD5 of the whole signal itself.
    void applyTo (FLAC__StreamEncoder* e) const
    {
        FLAC__stream_encoder_set_do_md5 (e, false);
        FLAC__stream_encoder_set_do_mid_side_stereo (e, channels == 2);
        FLAC__stream_encoder_set_loose_mid_side_stereo (e, channels == 2);
        FLAC__stream_encoder_set_channels (e, channels);
        FLAC__stream_encoder_set_bits_per_sample (e, bits);
        FLAC__stream_encoder_set_sample_rate (e, (uint32_t) rate);
        FLAC__stream_encoder_set_blocksize (e, (uint32_t) VFlacWriter::frameLength);
    }

    // With loose mid-side stereo the encoder tries every channel assignment only on every n-th
    // frame (n covering 0.4 s) and keeps the last choice in between; a stretch that starts on such
    // a frame makes the frames a single encoder makes.
    int midSidePeriod() const
    {
        if (channels != 2)
            return 1;
        return juce::jmax (1, (int) (rate * 0.4 / (double) VFlacWriter::frameLength + 0.5));
    }
};

struct CrcTables
{
    CrcTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            auto c8 = (juce::uint8) i;
            auto c16 = (juce::uint16) (i << 8);
            for (int bit = 0; bit < 8; ++bit)
            {
                c8 = (juce::uint8) ((c8 & 0x80) != 0 ? (c8 << 1) ^ 0x07 : c8 << 1);
                c16 = (juce::uint16) ((c16 & 0x8000) != 0 ? (c16 << 1) ^ 0x8005 : c16 << 1);
            }
            crc8[i] = c8;
            crc16[0][i] = c16;
        }
        // crc16[k][b]: the CRC of byte b followed by k zero bytes.
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i)
            {
                const auto previous = crc16[k - 1][i];
                crc16[k][i] = (juce::uint16) ((previous << 8) ^ crc16[0][previous >> 8]);
            }
    }

    juce::uint8 header (const juce::uint8* data, size_t size) const noexcept
    {
        juce::uint8 crc = 0;
        for (size_t i = 0; i < size; ++i)
            crc = crc8[crc ^ data[i]];
        return crc;
    }

    // Eight bytes a step: the running CRC folds into the first two, and each byte's share of the
    // result comes from the table for the bytes that follow it.
    juce::uint16 frame (const juce::uint8* data, size_t size) const noexcept
    {
        juce::uint16 crc = 0;
        for (; size >= 8; data += 8, size -= 8)
        {
            const auto first = (juce::uint16) (crc ^ ((data[0] << 8) | data[1]));
            crc = (juce::uint16) (crc16[7][first >> 8] ^ crc16[6][first & 0xff] ^ crc16[5][data[2]] ^ crc16[4][data[3]]
                                  ^ crc16[3][data[4]] ^ crc16[2][data[5]] ^ crc16[1][data[6]] ^ crc16[0][data[7]]);
        }
        for (size_t i = 0; i < size; ++i)
            crc = (juce::uint16) ((crc << 8) ^ crc16[0][(crc >> 8) ^ data[i]]);
        return crc;
    }

    juce::uint8 crc8[256];
    juce::uint16 crc16[8][256];
};

const CrcTables& crcTables()
{
    static const CrcTables tables;
    return tables;
}

// Length of the UTF-8-like number that starts with this byte; 0 for a byte no number starts with.
int codedNumberLength (juce::uint8 first)
{
    if (first < 0x80) return 1;
    for (int length = 2; length <= 7; ++length)
        if ((first & (0xff00 >> (length + 1))) == (juce::uint8) (0xff00 >> length))
            return length;
    return 0;
}

int codeNumber (juce::uint32 value, juce::uint8* out)
{
    if (value < 0x80)
    {
        out[0] = (juce::uint8) value;
        return 1;
    }
    int length = 2;
    while (length < 6 && value >= (1u << (5 * length + 1)))
        ++length;
    for (int i = length - 1; i > 0; --i, value >>= 6)
        out[i] = (juce::uint8) (0x80 | (value & 0x3f));
    out[0] = (juce::uint8) ((0xff00 >> length) | value);
    return length;
}

// Appends a fixed-block-size frame with its frame number replaced, the header's CRC-8 and the
// frame's CRC-16 computed anew. False for bytes that are not such a frame.
bool appendRenumbered (const juce::uint8* frame, size_t size, juce::uint32 number, std::vector<juce::uint8>& out)
{
    if (size < 8 || frame[0] != 0xff || frame[1] != 0xf8)
        return false;
    const int oldLength = codedNumberLength (frame[4]);
    if (oldLength == 0)
        return false;
    const int blockSizeCode = frame[2] >> 4, rateCode = frame[2] & 0x0f;
    size_t crcAt = 4 + (size_t) oldLength;
    crcAt += blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0;
    crcAt += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (crcAt + 3 > size)
        return false;

    juce::uint8 coded[7];
    const int newLength = codeNumber (number, coded);
    const size_t start = out.size();
    out.insert (out.end(), frame, frame + 4);
    out.insert (out.end(), coded, coded + newLength);
    out.insert (out.end(), frame + 4 + oldLength, frame + crcAt);
    out.push_back (crcTables().header (out.data() + start, out.size() - start));
    out.insert (out.end(), frame + crcAt + 1, frame + size - 2);
    const auto crc = crcTables().frame (out.data() + start, out.size() - start);
    out.push_back ((juce::uint8) (crc >> 8));
    out.push_back ((juce::uint8) crc);
    return true;
}

void putBigEndian (juce::uint8* at, juce::uint64 value, int numBytes)
{
    for (int i = numBytes; --i >= 0; value >>= 8)
        at[i] = (juce::uint8) value;
}
} // namespace

//==============================================================================
/** A run of whole frames: its samples on the way in, its renumbered frames on the way out. */
struct VFlacWriter::Stretch
{
    Stretch (size_t channels, int capacity) : samples (channels * (size_t) capacity), capacity (capacity) {}

    juce::int32* channel (size_t c) noexcept { return samples.data() + c * (size_t) capacity; }

    std::vector<juce::int32> samples; // channel after channel, capacity samples each
    int capacity;
    int numSamples = 0;
    juce::uint32 firstFrame = 0;

    std::vector<juce::uint8> frames;
    juce::uint32 minFrameBytes = noFrameYet, maxFrameBytes = 0;
    bool ok = false;
    juce::WaitableEvent done { true }, signedOff { true };

    bool isFinished() noexcept { return done.wait (0) && signedOff.wait (0); }

    // The encoder's write callback: metadata is dropped, each frame renumbered on arrival.
    static FLAC__StreamEncoderWriteStatus collect (const FLAC__StreamEncoder*, const FLAC__byte data[], size_t bytes,
                                                   uint32_t samples, uint32_t frameInStretch, void* self)
    {
        auto& s = *static_cast<Stretch*> (self);
        if (samples == 0)
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        const auto before = s.frames.size();
        if (! appendRenumbered (data, bytes, s.firstFrame + frameInStretch, s.frames))
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        const auto size = (juce::uint32) (s.frames.size() - before);
        s.minFrameBytes = juce::jmin (s.minFrameBytes, size);
        s.maxFrameBytes = juce::jmax (s.maxFrameBytes, size);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    void encode (const FormatSettings& format)
    {
        frames.clear();
        minFrameBytes = noFrameYet;
        maxFrameBytes = 0;
        ok = false;
        auto* e = FLAC__stream_encoder_new();
        if (e == nullptr)
            return;
        format.applyTo (e);
        std::vector<const FLAC__int32*> pointers;
        for (size_t c = 0; c < format.channels; ++c)
            pointers.push_back (channel (c));
        ok = FLAC__stream_encoder_init_stream (e, collect, nullptr, nullptr, nullptr, this) == FLAC__STREAM_ENCODER_INIT_STATUS_OK
          && FLAC__stream_encoder_process (e, pointers.data(), (uint32_t) numSamples) != 0;
        ok = FLAC__stream_encoder_finish (e) != 0 && ok;
        FLAC__stream_encoder_delete (e);
    }
};

/** The encoding threads, one per allowed CPU, shared by every FLAC writer alive: a batch that
    writes eight files at once keeps the same number of threads busy as a single export. */
class VFlacWriter::Pool
{
public:
    Pool() : threads (allowedCpuCount()) {}

    /** Stretches a writer may have queued or waiting to be written: its share of the threads
        among the writers alive, plus two so that no thread waits while the writer fills the next.
        Eight files in a batch hold a quarter of the memory a single export does. */
    int stretchesPerWriter() const noexcept
    {
        return juce::jmax (2, threads.getNumThreads() / juce::jmax (1, writers.load()) + 2);
    }

    juce::ThreadPool threads;
    std::atomic<int> writers { 0 };
};

/** The MD5 of the signal as libFLAC defines it (interleaved little-endian samples of the smallest
    whole number of bytes that holds the depth), taken in order on a thread of its own while the
    pool encodes the same stretches: it is the one part of the work that cannot be split. */
struct VFlacWriter::Signature
{
    explicit Signature (FormatSettings f) : format (f), bytesPerSample ((int) (f.bits + 7) / 8)
    {
        thread = std::thread ([this] { run(); });
    }

    ~Signature()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    /** Signs the stretch after those added before it and signals its signedOff event. */
    void add (Stretch& s)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            queue.push_back (&s);
        }
        wake.notify_one();
    }

    /** Once every stretch added has been signed off. */
    std::array<juce::uint8, 16> finish() { return md5.finish(); }

    const FormatSettings format;

private:
    void run()
    {
        for (;;)
        {
            Stretch* s = nullptr;
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait (lock, [this] { return stopping || ! queue.empty(); });
                if (queue.empty())
                    return;
                s = queue.front();
                queue.pop_front();
            }
            sign (*s);
            s->signedOff.signal();
        }
    }

    void sign (Stretch& s)
    {
        switch (bytesPerSample)
        {
            case 1: sign<1> (s); break;
            case 2: sign<2> (s); break;
            default: sign<3> (s); break;
        }
    }

    // The depth's byte count fixed at compile time: packing costs as much as the MD5 otherwise.
    template <int numBytes>
    void sign (Stretch& s)
    {
        constexpr int chunk = 1024;
        bytes.resize ((size_t) chunk * format.channels * numBytes);
        std::vector<const juce::int32*> channels;
        for (size_t c = 0; c < format.channels; ++c)
            channels.push_back (s.channel (c));
        for (int start = 0; start < s.numSamples; start += chunk)
        {
            const int end = juce::jmin (start + chunk, s.numSamples);
            auto* out = bytes.data();
            for (int i = start; i < end; ++i)
                for (const auto* channel : channels)
                {
                    const auto value = (juce::uint32) channel[i];
                    for (int b = 0; b < numBytes; ++b)
                        *out++ = (juce::uint8) (value >> (8 * b));
                }
            md5.add (bytes.data(), (size_t) (out - bytes.data()));
        }
    }

    const int bytesPerSample;
    VMd5 md5;
    std::vector<juce::uint8> bytes;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Stretch*> queue;
    bool stopping = false;
};

//==============================================================================
VFlacWriter::VFlacWriter (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits, int framesPerStretch)
    : juce::AudioFormatWriter (nullptr, "FLAC file", rate, channels, bits)
{
    if (stream == nullptr || channels == 0 || bits < 8 || bits > 24)
        return;

    // An encoder that only writes the stream's head: "fLaC", STREAMINFO (filled in when the
    // writer closes), the padding and libFLAC's own Vorbis comment.
    const FormatSettings format { channels, bits, rate };
    std::vector<juce::uint8> head;
    auto* e = FLAC__stream_encoder_new();
    auto* padding = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);
    bool headOk = false;
    if (e != nullptr && padding != nullptr)
    {
        padding->length = paddingBytes;
        format.applyTo (e);
        FLAC__stream_encoder_set_metadata (e, &padding, 1);
        const auto keep = [] (const FLAC__StreamEncoder*, const FLAC__byte data[], size_t size, uint32_t, uint32_t, void* into)
        {
            auto& h = *static_cast<std::vector<juce::uint8>*> (into);
            h.insert (h.end(), data, data + size);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        };
        headOk = FLAC__stream_encoder_init_stream (e, keep, nullptr, nullptr, nullptr, &head) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
        headOk = FLAC__stream_encoder_finish (e) != 0 && headOk;
    }
    if (e != nullptr)
        FLAC__stream_encoder_delete (e);
    if (padding != nullptr)
        FLAC__metadata_object_delete (padding);
    if (! headOk || head.size() < 8 + streamInfoSize)
        return;

    const auto start = stream->getPosition();
    if (! stream->write (head.data(), head.size()))
        return;
    streamInfoPosition = start + 8;
    streamInfo.assign (head.begin() + 8, head.begin() + 8 + (std::ptrdiff_t) streamInfoSize);

    const int period = format.midSidePeriod();
    const int wanted = framesPerStretch > 0 ? framesPerStretch : targetStretchFrames;
    stretchFrames = (wanted + period - 1) / period * period;
    ++pool->writers;
    signature = std::make_unique<Signature> (format);
    output = stream;
}

VFlacWriter::~VFlacWriter()
{
    if (isOpen())
    {
        if (current != nullptr && current->numSamples > 0)
            submitCurrent();
        writeFinished (true);
        finishStream();
        output->flush();
        --pool->writers;
    }
}

bool VFlacWriter::write (const int** samples, int numSamples)
{
    if (! isOpen() || failed || numSamples < 0)
        return false;

    // Full-scale words down to the stream's depth; a missing channel is silence.
    const auto channels = (size_t) numChannels;
    const int shift = 32 - (int) bitsPerSample;
    for (int done = 0; done < numSamples;)
    {
        if (current == nullptr)
        {
            if (spare.empty())
                current = std::make_unique<Stretch> (channels, stretchFrames * frameLength);
            else
            {
                current = std::move (spare.back());
                spare.pop_back();
            }
            current->numSamples = 0;
        }
        const int count = juce::jmin (numSamples - done, current->capacity - current->numSamples);
        bool sourceEnded = false;
        for (size_t c = 0; c < channels; ++c)
        {
            sourceEnded = sourceEnded || samples[c] == nullptr;
            auto* out = current->channel (c) + current->numSamples;
            if (sourceEnded)
                std::fill (out, out + count, 0);
            else
                for (int i = 0; i < count; ++i)
                    out[i] = samples[c][done + i] >> shift;
        }
        current->numSamples += count;
        done += count;
        if (current->numSamples == current->capacity)
        {
            submitCurrent();
            if (! writeFinished (false))
                return false;
        }
    }
    return ! failed;
}

void VFlacWriter::submitCurrent()
{
    auto& s = *current;
    s.firstFrame = framesSubmitted;
    framesSubmitted += (juce::uint32) ((s.numSamples + frameLength - 1) / frameLength);
    totalSamples += s.numSamples;
    s.done.reset();
    s.signedOff.reset();
    signature->add (s);
    pool->threads.addJob ([&s, format = signature->format]
                          {
                              s.encode (format);
                              s.done.signal();
                          });
    inFlight.push_back (std::move (current));
}

bool VFlacWriter::writeFinished (bool waitForAll)
{
    while (! inFlight.empty() && (waitForAll || (int) inFlight.size() >= pool->stretchesPerWriter() || inFlight.front()->isFinished()))
    {
        auto& s = *inFlight.front();
        s.done.wait (-1);
        s.signedOff.wait (-1);
        if (! failed)
        {
            failed = ! s.ok || ! output->write (s.frames.data(), s.frames.size());
            minFrameBytes = juce::jmin (minFrameBytes, s.minFrameBytes);
            maxFrameBytes = juce::jmax (maxFrameBytes, s.maxFrameBytes);
        }
        spare.push_back (std::move (inFlight.front()));
        inFlight.pop_front();
    }
    return ! failed;
}

void VFlacWriter::finishStream()
{
    if (failed)
        return;
    auto* info = streamInfo.data();
    putBigEndian (info + minFrameSizeAt, minFrameBytes, 3);
    putBigEndian (info + maxFrameSizeAt, maxFrameBytes, 3);
    const auto length = (juce::uint64) totalSamples;
    info[lengthAt] = (juce::uint8) ((info[lengthAt] & 0xf0) | ((length >> 32) & 0x0f));
    putBigEndian (info + lengthAt + 1, length & 0xffffffffu, 4);
    const auto digest = signature->finish();
    std::copy (digest.begin(), digest.end(), info + signatureAt);

    const auto end = output->getPosition();
    failed = ! output->setPosition (streamInfoPosition) || ! output->write (info, streamInfoSize) || ! output->setPosition (end);
}
