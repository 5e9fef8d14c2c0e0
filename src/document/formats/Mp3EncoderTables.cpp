/*
 * Answers which rates an MP3 can have by querying LAME's tables on each call, with nothing cached.
 * A sample rate is first mapped to its MPEG version, which then selects the row of bit rates.
 */
#include "document/formats/Mp3EncoderTables.h"

#include <lame/lame.h>

juce::Array<int> Mp3EncoderTables::getSampleRates (int mpegVersion)
{
    juce::Array<int> rates;
    for (int i = 0; i < numSampleRatesPerVersion; ++i)
        rates.add (lame_get_samplerate (mpegVersion, i));
    return rates;
}

juce::Array<int> Mp3EncoderTables::getAllSampleRates()
{
    juce::Array<int> rates;
    for (int version : { 2, 0, 1 })
        rates.addArray (getSampleRates (version));
    return rates;
}

int Mp3EncoderTables::getMpegVersionForSampleRate (int sampleRate)
{
    for (int version : { 2, 0, 1 })
        if (getSampleRates (version).contains (sampleRate))
            return version;
    return 0;
}

juce::Array<int> Mp3EncoderTables::getBitRatesForSampleRate (int sampleRate)
{
    // A sample rate no version holds maps to 0, so it gets version 0's bit rates, not an empty
    // list.
    const auto version = getMpegVersionForSampleRate (sampleRate);
    juce::Array<int> bitRates;
    for (int i = 0; i < numBitRateIndices; ++i)
    {
        // Entries of zero or below are no usable rate and are skipped; 128 becomes 128000.
        const auto kbps = lame_get_bitrate (version, i);
        if (kbps > 0)
            bitRates.add (kbps * 1000);
    }
    return bitRates;
}

int Mp3EncoderTables::getVariableQualityForMeanRate (int meanBitRate, int sampleRate, int numChannels)
{
    // Mean kbit/s of each quality on stereo pink noise at 44.1 kHz; about half for mono, and in
    // proportion to the sample rate.
    static constexpr int stereo44100[] = { 245, 205, 180, 165, 142, 120, 110, 93, 74, 61 };
    const double scale = (numChannels > 1 ? 1.0 : 0.5) * (double) sampleRate / 44100.0;
    // The means fall as quality rises, so the first that fits is the highest: 128000 in stereo at
    // 44100 passes over 142 and stops at 120, quality 5.
    for (int quality = 0; quality < (int) std::size (stereo44100); ++quality)
        if (stereo44100[quality] * 1000.0 * scale <= meanBitRate)
            return quality;
    return (int) std::size (stereo44100) - 1;
}
