#pragma once

/** Bounds a file header must respect before anything is allocated for it: a rate of 4e9 or 65535
    channels in a damaged header would otherwise overflow block sizes or allocate gigabytes. */
namespace VAudioFormatLimits
{
constexpr int maxSampleRate = 768000;
constexpr int maxChannels = 32;

constexpr bool isValidSampleRate (double rate) noexcept { return rate > 0.0 && rate <= maxSampleRate; }
constexpr bool isValidChannelCount (int channels) noexcept { return channels >= 1 && channels <= maxChannels; }
} // namespace VAudioFormatLimits
