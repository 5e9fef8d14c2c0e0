#include "document/formats/VMP3Encoder.h"

#include "document/settings/VLogger.h"

namespace
{
constexpr int lameQuality = 2;
}

VMP3Encoder::VMP3Encoder (juce::OutputStream* stream, const VAudioFileInfo& info)
    : juce::AudioFormatWriter (stream, "MP3", (double) info.sampleRate, (unsigned int) juce::jmax (0, info.numChannels), 32)
{
    usesFloatingPointData = true;

    lame = output != nullptr ? lame_init() : nullptr;
    if (lame == nullptr)
        return;

    // LAME quietly adjusts what it cannot do (a third channel, an odd rate, a bit rate off its
    // table); such a writer would produce a file that does not match the record, so it is refused.
    const int kbps = info.bitRate / 1000;
    bool accepted = lame_set_num_channels (lame, info.numChannels) == 0;
    accepted = lame_set_in_samplerate (lame, info.sampleRate) == 0 && accepted;
    accepted = lame_set_out_samplerate (lame, info.sampleRate) == 0 && accepted;
    // The information frame records the encoder's delay and padding; without it every decoder
    // plays them as audio, and each save of a file adds them again.
    lame_set_bWriteVbrTag (lame, 1);
    lame_set_quality (lame, lameQuality);

    // Stored settings may hold any mode above 0 for "variable": all but the quality mode are the
    // average one.
    const bool byQuality = info.bitRateMode == VAudioFileInfo::qualityBitRate;
    const bool average = info.bitRateMode > 0 && ! byQuality;
    const int minimumKbps = info.minimumBitRate / 1000;
    if (byQuality)
    {
        lame_set_VBR (lame, vbr_mtrh);
        lame_set_VBR_quality (lame, (float) info.vbrQuality);
        // A floor that frames keep even in silence: the next open reads it back from the tag and
        // encodes alike.
        if (minimumKbps > 0)
        {
            lame_set_VBR_min_bitrate_kbps (lame, minimumKbps);
            lame_set_VBR_hard_min (lame, 1);
        }
    }
    else
    {
        lame_set_brate (lame, kbps);
        if (average)
        {
            lame_set_VBR (lame, vbr_abr);
            lame_set_VBR_mean_bitrate_kbps (lame, kbps);
        }
    }

    accepted = lame_init_params (lame) >= 0 && accepted;
    accepted = accepted && info.sampleRate > 0 && lame_get_out_samplerate (lame) == info.sampleRate;
    if (byQuality)
        accepted = accepted && info.vbrQuality >= 0 && info.vbrQuality <= 9
                && (minimumKbps == 0 || lame_get_VBR_min_bitrate_kbps (lame) == minimumKbps);
    else
        accepted = accepted && (average ? lame_get_VBR_mean_bitrate_kbps (lame) : lame_get_brate (lame)) == kbps;
    if (! accepted)
    {
        if (byQuality)
            VLogger::logf ("MP3 encoder refused %d Hz, %d channels, variable quality %d, floor %d kbit/s", info.sampleRate,
                           info.numChannels, info.vbrQuality, minimumKbps);
        else
            VLogger::logf ("MP3 encoder refused %d Hz, %d channels, %d kbit/s %s", info.sampleRate, info.numChannels, kbps,
                           average ? "average" : "constant");
        return;
    }

    // LAME begins its output with a placeholder of the information frame, which flush() replaces.
    informationFramePosition = output->getPosition();
    initialised = true;
}

VMP3Encoder::~VMP3Encoder()
{
    if (lame != nullptr)
        lame_close (lame);
}

juce::uint64 VMP3Encoder::bufferSizeNeeded (int numSamples) noexcept
{
    return (juce::uint64) ((double) numSamples * 1.25 + 7200.0);
}

bool VMP3Encoder::ensureBufferSize (juce::uint64 size)
{
    if (mp3BufferSize < size)
    {
        mp3Buffer.realloc ((size_t) size);
        mp3BufferSize = size;
    }
    mp3Buffer.clear ((size_t) mp3BufferSize);
    return mp3Buffer != nullptr;
}

bool VMP3Encoder::writeEncoded (int count)
{
    if (count < 0)
        return false;
    return count == 0 || output->write (mp3Buffer.get(), (size_t) count);
}

bool VMP3Encoder::writeInformationFrame()
{
    // Only now, after the last frame, does LAME know the stream's length and padding.
    const auto size = lame_get_lametag_frame (lame, mp3Buffer.get(), (size_t) mp3BufferSize);
    if (size == 0) // LAME wrote no placeholder (it turns the frame off where it cannot hold it)
        return true;
    if (size > mp3BufferSize)
        return false;

    const auto end = output->getPosition();
    return output->setPosition (informationFramePosition) && output->write (mp3Buffer.get(), size)
        && output->setPosition (end);
}

bool VMP3Encoder::write (const int** samplesToWrite, int numSamples)
{
    if (! initialised || numSamples < 0 || samplesToWrite == nullptr || samplesToWrite[0] == nullptr)
        return false;

    if (! ensureBufferSize (bufferSizeNeeded (numSamples)))
        return false;

    const auto* left = reinterpret_cast<const float*> (samplesToWrite[0]);
    const auto* right = (numChannels > 1 && samplesToWrite[1] != nullptr) ? reinterpret_cast<const float*> (samplesToWrite[1])
                                                                          : left;

    const int count = lame_encode_buffer_ieee_float (lame, left, right, numSamples, mp3Buffer.get(),
                                                     (int) juce::jmin (mp3BufferSize, (juce::uint64) 0x7fffffff));
    if (count > 0)
        VLogger::logf ("write mp3 data %d bytes", count);

    return writeEncoded (count);
}

bool VMP3Encoder::flush()
{
    if (! initialised)
        return false;

    if (! ensureBufferSize (flushBufferSize))
        return false;

    const int count = lame_encode_flush (lame, mp3Buffer.get(), (int) juce::jmin (mp3BufferSize, (juce::uint64) 0x7fffffff));
    if (! writeEncoded (count) || ! writeInformationFrame())
        return false;

    output->flush();
    return true;
}
