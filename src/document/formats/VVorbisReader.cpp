/*
 * Decodes Ogg Vorbis from a juce::InputStream by giving libvorbisfile read, seek and tell
 * callbacks over it. The constructor opens the decoder and fills in the reader's properties, and
 * open() judges by the channel count whether that worked and so who keeps the stream. Reads share
 * the one decoder state in Impl, whose position carries over from call to call. That state must be
 * cleared while the stream still exists.
 */
#include "document/formats/VVorbisReader.h"

#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VVorbisWriter.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <limits>

namespace
{
// Follows fread: the result counts whole items, not bytes, so 38 bytes read for items of 4 return
// 9. The request is capped at 2^30 bytes to fit the int that read() takes, and a negative result
// becomes 0.
size_t readCallback (void* data, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    return (size_t) juce::jmax (0, static_cast<juce::InputStream*> (source)->read (data, (int) juce::jmin (size * count, (size_t) 1 << 30))) / size;
}

// Follows fseek, with 0 for success and -1 for failure. setPosition takes absolute positions, so
// other offsets are converted first: -100 from the end of a 5000-byte stream becomes 4900.
int seekCallback (void* source, ogg_int64_t offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (source);
    if (whence == SEEK_CUR)
        offset += in->getPosition();
    else if (whence == SEEK_END)
        offset += in->getTotalLength();
    return in->setPosition (offset) ? 0 : -1;
}

long tellCallback (void* source)
{
    return (long) static_cast<juce::InputStream*> (source)->getPosition();
}

// A damaged stream may report holes one after another; past this many in one read it has ended.
constexpr int maxHolesPerRead = 64;
} // namespace

struct VVorbisReader::Impl
{
    OggVorbis_File file {};
    bool opened = false;

    ~Impl()
    {
        if (opened)
            ov_clear (&file);
    }
};

VVorbisReader::VVorbisReader (juce::InputStream* stream)
    : VAudioFileReader (stream, "Ogg-Vorbis file"), impl (std::make_unique<Impl>())
{
    usesFloatingPointData = true;
    // The null close callback keeps ov_clear from closing the stream, which the reader or the
    // caller of open() owns.
    const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };
    if (ov_open_callbacks (stream, &impl->file, nullptr, 0, callbacks) != 0)
        return;
    impl->opened = true;

    const auto* info = ov_info (&impl->file, -1);
    // Returning here leaves numChannels at 0, which open() takes as a refusal; opened is already
    // true, so Impl still clears the decoder.
    if (info == nullptr || ! VAudioFormatLimits::isValidSampleRate ((double) info->rate)
        || ! VAudioFormatLimits::isValidChannelCount (info->channels))
        return;

    sampleRate = (double) info->rate;
    numChannels = (unsigned int) info->channels;
    bitsPerSample = 16;
    // Negative when the stream cannot tell (not seekable): no count stated.
    statedLength = juce::jmax ((juce::int64) -1, (juce::int64) ov_pcm_total (&impl->file, -1));
    lengthInSamples = juce::jmax ((juce::int64) 0, statedLength);

    struct Key { const char* comment; const char* metadata; };
    static const Key keys[] = { { "ENCODER", juce::OggVorbisAudioFormat::encoderName },
                                { "TITLE", juce::OggVorbisAudioFormat::id3title },
                                { "ARTIST", juce::OggVorbisAudioFormat::id3artist },
                                { "ALBUM", juce::OggVorbisAudioFormat::id3album },
                                { "COMMENT", juce::OggVorbisAudioFormat::id3comment },
                                { "DATE", juce::OggVorbisAudioFormat::id3date },
                                { "GENRE", juce::OggVorbisAudioFormat::id3genre },
                                { "TRACKNUMBER", juce::OggVorbisAudioFormat::id3trackNumber } };
    if (auto* comment = ov_comment (&impl->file, -1))
        for (const auto& key : keys)
            if (const auto* value = vorbis_comment_query (comment, key.comment, 0))
                metadataValues.set (key.metadata, juce::String::fromUTF8 (value));
}

VVorbisReader::~VVorbisReader()
{
    impl.reset(); // before the base deletes the stream it reads
}

void VVorbisReader::describeBitRate (VAudioFileInfo& info) const
{
    auto* file = &impl->file;
    const auto* header = ov_info (file, -1);
    if (header == nullptr)
        return;
    // Limits equal to the nominal rate state a constant stream. Any other varies: around its
    // nominal rate, the middle of its limits, or else what it holds on average.
    const long nominal = header->bitrate_nominal, upper = header->bitrate_upper, lower = header->bitrate_lower;
    const bool constant = nominal > 0 && upper == nominal && lower == nominal;
    // Without a nominal rate, limits of 96000 and 160000 give 128000. ov_bitrate can return a
    // negative error code, which the clamp below turns into 0.
    const long rate = nominal > 0 ? nominal : (upper > 0 && lower > 0 ? (upper + lower) / 2 : ov_bitrate (file, -1));
    info.bitRateMode = constant ? VVorbisWriter::constant : VVorbisWriter::variable;
    info.bitRate = (juce::int32) juce::jlimit (0L, (long) std::numeric_limits<juce::int32>::max(), rate);
}

std::unique_ptr<VVorbisReader> VVorbisReader::open (std::unique_ptr<juce::InputStream>& stream)
{
    stream->setPosition (0);
    std::unique_ptr<VVorbisReader> reader (new VVorbisReader (stream.get()));
    if (reader->numChannels == 0)
    {
        // The base class would delete input along with the reader, and the decoder is still
        // cleared during reset(), so the stream has to outlive it.
        reader->input = nullptr; // the stream stays the caller's
        reader.reset();
        stream->setPosition (0);
        return nullptr;
    }
    stream.release();
    return reader;
}

bool VVorbisReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    framesLastDelivered = 0;
    auto& file = impl->file;
    // A read that continues where the last one ended needs no seek. A failed seek keeps the loop
    // from running, so the whole request becomes silence.
    bool positioned = startSampleInFile == ov_pcm_tell (&file) || ov_pcm_seek (&file, startSampleInFile) == 0;

    int done = 0, holes = 0;
    while (positioned && done < numSamples)
    {
        float** pcm = nullptr;
        int section = 0;
        const auto got = ov_read_float (&file, &pcm, numSamples - done, &section);
        // The count runs over the whole call: the 65th hole falls through to the test below and
        // ends the read, as do the end of the stream (0) and other errors.
        if (got == OV_HOLE && ++holes <= maxHolesPerRead)
            continue; // a lost or damaged page: decoding goes on after it
        if (got <= 0)
            break;

        // Chained streams may change their channel count between sections, so it is asked for
        // after each decode. A mono section in a two-channel read fills the first channel and
        // clears the second.
        const auto* info = ov_info (&file, -1);
        const int channels = info != nullptr ? juce::jmin (info->channels, numDestChannels) : 0;
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
            if (c < channels)
                juce::FloatVectorOperations::copy (dest, pcm[c], (int) got);
            else
                juce::FloatVectorOperations::clear (dest, (int) got);
        }
        done += (int) got;
    }

    // The result is true even for a short read, so this count is what tells decoded frames from
    // padding: 300 decoded of 512 leave 212 zeros at the end.
    framesLastDelivered = done;
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr && done < numSamples)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done,
                                                numSamples - done);
    return true;
}
