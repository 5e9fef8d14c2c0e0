#include "document/formats/VMpegAudioFrames.h"

#include <cstring>

namespace VMpegAudioFrames
{
namespace
{
constexpr int maxFrameLength = 2881;

// A layer III decoder's output lags its input by this many samples: the synthesis filter bank's
// delay less one, as lame and the reference decoders count it.
constexpr int layer3DecoderDelay = 529;

// Tags whose delay and padding the reference decoders apply; others leave the stream untrimmed.
bool isTrustedEncoderTag (const juce::uint8* text)
{
    for (auto* name : { "LAME", "Lavf", "Lavc" })
        if (std::memcmp (text, name, 4) == 0)
            return true;
    return false;
}
// The encoder tag's method (the low four bits of byte 9) and the rate in byte 20: an average
// stream's target, a variable one's lowest frame rate, in kbit/s (255 stands for any above).
EncoderSettings readEncoderSettings (const juce::uint8* tag, int xingQuality)
{
    EncoderSettings settings;
    const int kbps = tag[20];
    switch (tag[9] & 0x0f)
    {
        case 1: case 8: settings.method = EncoderSettings::constant; break;
        case 2: case 9: settings.method = EncoderSettings::average; break;
        case 3: case 4: case 5: case 6: settings.method = EncoderSettings::variable; break;
        default: return settings;
    }
    if (kbps > 0 && kbps < 255)
        settings.bitRate = kbps * 1000;
    if (settings.method == EncoderSettings::variable && xingQuality >= 0 && xingQuality <= 100)
        settings.quality = juce::jlimit (0, 9, (100 - xingQuality) / 10);
    return settings;
}
} // namespace

Header Header::parse (const juce::uint8* b)
{
    Header h;
    if (b[0] != 0xff || (b[1] & 0xe0) != 0xe0)
        return h;

    const int versionBits = (b[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layerBits = (b[1] >> 1) & 3;   // 3 layer I, 2 layer II, 1 layer III
    const int bitRateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    const int padding = (b[2] >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3)
        return h;

    static const int bitRates[5][14] = {
        { 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG-1 layer I
        { 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },    // MPEG-1 layer II
        { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },     // MPEG-1 layer III
        { 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },    // MPEG-2/2.5 layer I
        { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } };       // MPEG-2/2.5 layers II, III
    static const int rates[3][3] = { { 44100, 48000, 32000 }, { 22050, 24000, 16000 }, { 11025, 12000, 8000 } };

    const bool mpeg1 = versionBits == 3;
    const int layer = 4 - layerBits;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitRate = bitRates[table][bitRateIndex - 1] * 1000;

    h.version = versionBits;
    h.layer = layer;
    h.sampleRate = rates[mpeg1 ? 0 : (versionBits == 2 ? 1 : 2)][rateIndex];
    h.bitRate = bitRate;
    h.mono = (b[3] >> 6) == 3;
    if (layer == 1)
        h.length = (12 * bitRate / h.sampleRate + padding) * 4;
    else
        h.length = ((layer == 3 && ! mpeg1) ? 72 : 144) * bitRate / h.sampleRate + padding;
    return h;
}

int Header::samplesPerFrame() const noexcept
{
    if (layer == 1)
        return 384;
    return (layer == 3 && version != 3) ? 576 : 1152;
}

bool Header::sameStreamAs (const Header& other) const noexcept
{
    return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
}

FirstFrame findFrames (juce::InputStream& stream)
{
    constexpr int searchRange = 65536;
    constexpr int framesNeeded = 4;

    stream.setPosition (0);
    juce::int64 start = 0;
    juce::uint8 id3[10] = {};
    if (stream.read (id3, 10) == 10 && id3[0] == 'I' && id3[1] == 'D' && id3[2] == '3')
        start = 10 + ((id3[6] & 0x7f) << 21 | (id3[7] & 0x7f) << 14 | (id3[8] & 0x7f) << 7 | (id3[9] & 0x7f))
              + ((id3[5] & 0x10) != 0 ? 10 : 0);

    juce::MemoryBlock block;
    stream.setPosition (start);
    stream.readIntoMemoryBlock (block, searchRange + framesNeeded * maxFrameLength);
    stream.setPosition (0);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = (int) block.getSize();
    const bool blockReachesEnd = start + size >= stream.getTotalLength();

    for (int candidate = 0; candidate + 4 <= juce::jmin (size, searchRange); ++candidate)
    {
        const auto first = Header::parse (bytes + candidate);
        if (! first.isValid())
            continue;

        int frames = 1;
        int position = candidate + first.length;
        while (frames < framesNeeded && position + 4 <= size)
        {
            const auto next = Header::parse (bytes + position);
            if (! next.isValid() || ! next.sameStreamAs (first))
                break;
            ++frames;
            position += next.length;
        }
        if (frames >= framesNeeded || (blockReachesEnd && position == size))
            return { first, start + candidate };
    }
    return {};
}

juce::int64 EncoderGap::startInDecoded() const noexcept
{
    return delay + layer3DecoderDelay;
}

juce::int64 EncoderGap::audioLength (juce::int64 frames, int samplesPerFrame) const noexcept
{
    // The decoder's delay moves the padding later by as much; a padding shorter than that delay
    // leaves the decoded stream's end as the audio's end.
    const auto decoded = frames * samplesPerFrame;
    const auto end = juce::jmin (decoded, decoded - padding + layer3DecoderDelay);
    return juce::jmax ((juce::int64) 0, end - startInDecoded());
}

InformationFrame readInformationFrame (juce::InputStream& stream, const FirstFrame& first)
{
    InformationFrame info;
    const auto& header = first.header;
    if (! first.isValid() || header.layer != 3 || header.length > maxFrameLength)
        return info;

    juce::uint8 frame[maxFrameLength] = {};
    stream.setPosition (first.position);
    const bool read = stream.read (frame, header.length) == header.length;
    stream.setPosition (0);
    if (! read)
        return info;

    // Fraunhofer's tag sits 32 bytes after the header, whatever the version and channels: its
    // name, version, delay and quality, the stream's bytes, then its frames.
    constexpr int vbriAt = 36;
    if (vbriAt + 18 <= header.length && std::memcmp (frame + vbriAt, "VBRI", 4) == 0)
    {
        info.present = true;
        info.variable = true;
        info.frames = (juce::int64) juce::ByteOrder::bigEndianInt (frame + vbriAt + 14);
        return info;
    }

    // The tag follows the side information, which is as long as the version and channels make it.
    const bool mpeg1 = header.version == 3;
    int at = 4 + (mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17));
    const auto fits = [&header, &at] (int count) { return at + count <= header.length; };

    if (! fits (8) || (std::memcmp (frame + at, "Xing", 4) != 0 && std::memcmp (frame + at, "Info", 4) != 0))
        return info;
    const auto flags = juce::ByteOrder::bigEndianInt (frame + at + 4);
    // A tag that states neither frames nor bytes is decoded as audio, as ffmpeg does.
    if ((flags & 3) == 0)
        return info;
    info.present = true;
    info.variable = std::memcmp (frame + at, "Xing", 4) == 0;
    at += 8;
    if ((flags & 1) != 0)
    {
        if (! fits (4))
            return info;
        info.frames = (juce::int64) juce::ByteOrder::bigEndianInt (frame + at);
        at += 4;
    }
    if ((flags & 2) != 0) at += 4;   // byte count
    if ((flags & 4) != 0) at += 100; // seek table
    int quality = -1;                // lame states 100 less ten times its variable quality
    if ((flags & 8) != 0)
    {
        if (fits (4))
            quality = (int) juce::ByteOrder::bigEndianInt (frame + at);
        at += 4;
    }

    // The encoder's tag: nine bytes of name and version, then eleven of settings and levels, then
    // the delay and padding in twelve bits each. Without a frame count there is nothing to
    // measure the padding from.
    if (info.frames < 0 || ! fits (24) || ! isTrustedEncoderTag (frame + at))
        return info;
    info.settings = readEncoderSettings (frame + at, quality);
    const auto* delays = frame + at + 21;
    info.gap.delay = (delays[0] << 4) | (delays[1] >> 4);
    info.gap.padding = ((delays[1] & 0x0f) << 8) | delays[2];
    info.gapRead = true;
    return info;
}

namespace
{
// A walk forward over a file, read in large blocks.
class FileWindow
{
public:
    explicit FileWindow (juce::InputStream& source) : total (source.getTotalLength()), stream (source) {}

    /** The `count` bytes at `position`, or nullptr where the file does not hold them. */
    const juce::uint8* at (juce::int64 position, int count)
    {
        if (position < 0 || count > blockSize || position + count > total)
            return nullptr;
        if (position < start || position + count > start + size)
        {
            bytes.resize ((size_t) blockSize);
            stream.setPosition (position);
            start = position;
            size = juce::jmax (0, stream.read (bytes.data(), blockSize));
            if (position + count > start + size)
                return nullptr;
        }
        return bytes.data() + (position - start);
    }

    const juce::int64 total;

private:
    static constexpr int blockSize = 1 << 18;
    juce::InputStream& stream;
    std::vector<juce::uint8> bytes;
    juce::int64 start = 0;
    int size = 0;
};
} // namespace

std::vector<Frame> audioFrames (juce::InputStream& stream, const FirstFrame& first)
{
    std::vector<Frame> frames;
    if (! first.isValid())
        return frames;

    auto position = first.position;
    if (readInformationFrame (stream, first).present)
        position += first.header.length;

    FileWindow file (stream);
    const auto frameAt = [&file, &first] (juce::int64 at) {
        const auto* bytes = file.at (at, 4);
        const auto header = bytes != nullptr ? Header::parse (bytes) : Header();
        return header.isValid() && header.sameStreamAs (first.header) ? header : Header();
    };

    while (position + 4 <= file.total)
    {
        if (const auto header = frameAt (position); header.isValid())
        {
            // A frame cut short by the end of the file is decoded from what it holds, as ffmpeg does.
            const auto length = (int) juce::jmin ((juce::int64) header.length, file.total - position);
            frames.push_back ({ position, length, header.bitRate });
            position += header.length;
            continue;
        }
        // Not a frame: on to the next frame that another follows or that ends the file.
        for (++position; position + 4 <= file.total; ++position)
        {
            const auto header = frameAt (position);
            if (header.isValid()
                && (position + header.length == file.total || frameAt (position + header.length).isValid()))
                break;
        }
    }
    stream.setPosition (0);
    return frames;
}

AudioBitRate audioBitRate (const std::vector<Frame>& frames)
{
    AudioBitRate rate;
    if (frames.empty())
        return rate;
    // Every frame of a stream holds as many samples, so the mean over frames is the mean over time.
    juce::int64 sum = 0;
    for (const auto& frame : frames)
    {
        sum += frame.bitRate;
        rate.varies = rate.varies || frame.bitRate != frames.front().bitRate;
    }
    const auto count = (juce::int64) frames.size();
    rate.mean = (int) ((sum + count / 2) / count);
    return rate;
}
} // namespace VMpegAudioFrames
