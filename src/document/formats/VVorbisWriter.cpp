#include "document/formats/VVorbisWriter.h"

#include "document/formats/VAudioFormatLimits.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <optional>

namespace
{
// Offered where libvorbis holds them: the low ones serve the low sample rates.
const int bitRateSteps[] = { 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000,
                             112000, 128000, 160000, 192000, 224000, 256000, 320000, 500000 };

constexpr float lowestQuality = -0.1f, highestQuality = 1.0f;

// The constant mode's bit reservoir: the bits of this fraction of a second.
constexpr long constantReservoirDivisor = 8;

bool validLayout (int sampleRate, int numChannels)
{
    return VAudioFormatLimits::isValidSampleRate (sampleRate) && numChannels >= 1 && numChannels <= 255;
}

// The nominal rate libvorbis states for a variable-rate quality; 0 where it states none.
long nominalAtQuality (int sampleRate, int numChannels, float quality)
{
    vorbis_info vi;
    vorbis_info_init (&vi);
    long nominal = 0;
    if (vorbis_encode_setup_vbr (&vi, numChannels, sampleRate, quality) == 0 && vorbis_encode_setup_init (&vi) == 0)
        nominal = juce::jmax (0L, vi.bitrate_nominal);
    vorbis_info_clear (&vi);
    return nominal;
}

// The quality whose nominal rate is nearest the bit rate. The nominal rate grows with the
// quality, so halving the interval finds where it reaches the bit rate.
std::optional<float> qualityNearest (int sampleRate, int numChannels, int bitRate)
{
    float low = lowestQuality, high = highestQuality;
    const auto lowest = nominalAtQuality (sampleRate, numChannels, low);
    if (lowest <= 0)
        return std::nullopt;
    if (lowest >= bitRate)
        return low;
    if (nominalAtQuality (sampleRate, numChannels, high) <= bitRate)
        return high;
    for (int step = 0; step < 24; ++step)
    {
        const float middle = 0.5f * (low + high);
        (nominalAtQuality (sampleRate, numChannels, middle) < bitRate ? low : high) = middle;
    }
    const auto below = nominalAtQuality (sampleRate, numChannels, low);
    const auto above = nominalAtQuality (sampleRate, numChannels, high);
    return bitRate - below < above - bitRate ? low : high;
}

bool writePage (juce::OutputStream& out, const ogg_page& page)
{
    return out.write (page.header, (size_t) page.header_len) && out.write (page.body, (size_t) page.body_len);
}

int modeOf (const VAudioFileInfo& info)
{
    if (info.bitRateMode == VVorbisWriter::constant || info.bitRateMode == VVorbisWriter::average)
        return info.bitRateMode;
    return VVorbisWriter::variable;
}

int bitRateOf (const VAudioFileInfo& info)
{
    return info.bitRate > 0 ? info.bitRate : VVorbisWriter::getBitRates (info.sampleRate, info.numChannels)[0];
}

// Sets the encoder up for the record; false when libvorbis refuses it.
bool setUp (vorbis_info& vi, const VAudioFileInfo& info)
{
    const int rate = info.sampleRate, channels = info.numChannels, bitRate = bitRateOf (info);
    if (! validLayout (rate, channels) || bitRate <= 0)
        return false;

    const int mode = modeOf (info);
    if (mode == VVorbisWriter::variable)
    {
        const auto quality = qualityNearest (rate, channels, bitRate);
        return quality.has_value() && vorbis_encode_setup_vbr (&vi, channels, rate, *quality) == 0
            && vorbis_encode_setup_init (&vi) == 0;
    }
    const bool constant = mode == VVorbisWriter::constant;
    const long limit = constant ? (long) bitRate : -1L;
    if (vorbis_encode_setup_managed (&vi, channels, rate, limit, bitRate, limit) != 0)
        return false;
    if (constant)
    {
        // libvorbis lets the rate stray from its limits by a reservoir of two seconds' worth of
        // bits, so a file of a few seconds came out a tenth off the rate; an eighth of a second
        // holds it within a few per cent.
        ovectl_ratemanage2_arg management {};
        if (vorbis_encode_ctl (&vi, OV_ECTL_RATEMANAGE2_GET, &management) != 0)
            return false;
        management.bitrate_limit_reservoir_bits = bitRate / constantReservoirDivisor;
        if (vorbis_encode_ctl (&vi, OV_ECTL_RATEMANAGE2_SET, &management) != 0)
            return false;
    }
    return vorbis_encode_setup_init (&vi) == 0;
}
} // namespace

struct VVorbisWriter::Encoder
{
    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state dsp {};
    vorbis_block block {};
    ogg_stream_state stream {};
    bool analysing = false;

    Encoder()
    {
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    ~Encoder()
    {
        if (analysing)
        {
            ogg_stream_clear (&stream);
            vorbis_block_clear (&block);
            vorbis_dsp_clear (&dsp);
        }
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
    }
};

VVorbisWriter::VVorbisWriter (juce::OutputStream* stream, const VAudioFileInfo& info, const VAudioFileTags& tags)
    : juce::AudioFormatWriter (stream, "Ogg-Vorbis file", (double) info.sampleRate,
                               (unsigned int) juce::jmax (0, info.numChannels), 32),
      encoder (std::make_unique<Encoder>())
{
    usesFloatingPointData = true;
    auto& e = *encoder;
    if (output == nullptr || ! setUp (e.info, info))
    {
        output = nullptr; // the stream stays the caller's
        return;
    }

    const std::pair<const char*, const juce::String*> comments[] = { { "TITLE", &tags.title }, { "ARTIST", &tags.artist },
                                                                     { "ALBUM", &tags.album } };
    for (const auto& [key, value] : comments)
        if (value->isNotEmpty())
            vorbis_comment_add_tag (&e.comment, key, value->toRawUTF8());

    vorbis_analysis_init (&e.dsp, &e.info);
    vorbis_block_init (&e.dsp, &e.block);
    ogg_stream_init (&e.stream, juce::Random::getSystemRandom().nextInt());
    e.analysing = true;

    ogg_packet identification, comment, codebooks;
    vorbis_analysis_headerout (&e.dsp, &e.comment, &identification, &comment, &codebooks);
    for (auto* packet : { &identification, &comment, &codebooks })
        ogg_stream_packetin (&e.stream, packet);

    // The headers end their own pages, so the audio starts on a fresh one.
    open = true;
    ogg_page page;
    while (open && ogg_stream_flush (&e.stream, &page) != 0)
        open = writePage (*output, page);
    if (! open)
        output = nullptr; // the stream stays the caller's
}

VVorbisWriter::~VVorbisWriter()
{
    if (open)
    {
        writeBlocks (0); // marks the end of the stream
        output->flush();
    }
}

bool VVorbisWriter::write (const int** samples, int numSamples)
{
    if (! open || numSamples < 0 || samples == nullptr)
        return false;
    if (numSamples == 0)
        return true;

    float** buffer = vorbis_analysis_buffer (&encoder->dsp, numSamples);
    bool sourceEnded = false;
    for (int c = 0; c < (int) numChannels; ++c)
    {
        sourceEnded = sourceEnded || samples[c] == nullptr;
        const auto* in = sourceEnded ? nullptr : reinterpret_cast<const float*> (samples[c]);
        for (int i = 0; i < numSamples; ++i)
            buffer[c][i] = in != nullptr && std::isfinite (in[i]) ? in[i] : 0.0f;
    }
    return writeBlocks (numSamples);
}

bool VVorbisWriter::writeBlocks (int numSamples)
{
    auto& e = *encoder;
    vorbis_analysis_wrote (&e.dsp, numSamples);

    ogg_packet packet;
    ogg_page page;
    while (open && vorbis_analysis_blockout (&e.dsp, &e.block) == 1)
    {
        vorbis_analysis (&e.block, nullptr);
        vorbis_bitrate_addblock (&e.block);
        while (open && vorbis_bitrate_flushpacket (&e.dsp, &packet) == 1)
        {
            ogg_stream_packetin (&e.stream, &packet);
            while (open && ogg_stream_pageout (&e.stream, &page) != 0)
                open = writePage (*output, page);
        }
    }
    // The end of the stream: its last page goes out however little it holds.
    while (open && numSamples == 0 && ogg_stream_flush (&e.stream, &page) != 0)
        open = writePage (*output, page);
    return open;
}

bool VVorbisWriter::canEncode (const VAudioFileInfo& info)
{
    vorbis_info vi;
    vorbis_info_init (&vi);
    const bool accepted = setUp (vi, info);
    vorbis_info_clear (&vi);
    return accepted;
}

juce::Array<int> VVorbisWriter::getBitRates (int sampleRate, int numChannels)
{
    juce::Array<int> rates;
    for (const int step : bitRateSteps)
        if (canEncode (VAudioFileInfo::make (codecVorbis, formatOgg, sampleRate, numChannels, 32, step, constant)))
            rates.add (step);
    return rates;
}
