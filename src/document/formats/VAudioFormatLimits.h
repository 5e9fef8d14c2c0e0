#pragma once

#include "document/formats/VAudioFileInfo.h"

/** Bounds a file header must respect before anything is allocated for it: a rate of 4e9 or 65535
    channels in a damaged header would otherwise overflow block sizes or allocate gigabytes. */
namespace VAudioFormatLimits
{
constexpr int maxSampleRate = 768000;
constexpr int maxChannels = 32;

constexpr bool isValidSampleRate (double rate) noexcept { return rate > 0.0 && rate <= maxSampleRate; }
constexpr bool isValidChannelCount (int channels) noexcept { return channels >= 1 && channels <= maxChannels; }

/** More frames than a byte of the codec's data decodes to: a FLAC frame codes up to 65536 frames
    of a constant signal in about twelve bytes, a Vorbis packet of two bytes (with its lacing) up
    to 4096, an MPEG audio frame 1152 in far more than one byte, libsndfile's ADPCM and GSM data
    at most a few a byte. */
constexpr juce::int64 maxFramesPerByte (int codec) noexcept
{
    switch (codec)
    {
        case codecPCM:    return 16;
        case codecMP3:    return 1152;
        case codecVorbis: return 4096;
        default:          return 8192;
    }
}

/** The most frames a file of this many bytes can hold: a stated length beyond it is damage. */
constexpr juce::int64 maxFramesInFile (int codec, juce::int64 fileBytes) noexcept
{
    return fileBytes <= 0 ? 0 : fileBytes * maxFramesPerByte (codec);
}

/** A stated length bounded by what the file's bytes can hold. */
constexpr juce::int64 boundedLength (juce::int64 stated, int codec, juce::int64 fileBytes) noexcept
{
    return stated < 0 ? 0 : (stated < maxFramesInFile (codec, fileBytes) ? stated : maxFramesInFile (codec, fileBytes));
}
} // namespace VAudioFormatLimits
