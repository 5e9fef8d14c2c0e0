#pragma once

#include <juce_core/juce_core.h>

/** The MP3 encoder library's tables of sample rates and bit rates, read from LAME on demand.
    MPEG versions are LAME's numbering: 0 MPEG-2, 1 MPEG-1, 2 MPEG-2.5. */
class Mp3EncoderTables
{
public:
    /** The three sample rates of one MPEG version, in the library's table order. */
    static juce::Array<int> getSampleRates (int mpegVersion);

    /** Version 2's rates, then version 0's, then version 1's (nine rates, not sorted). */
    static juce::Array<int> getAllSampleRates();

    /** The version whose table holds the sample rate: 2, else 0, else 1; 0 when none holds it. */
    static int getMpegVersionForSampleRate (int sampleRate);

    /** The valid bit rates in bit/s of the version that holds the sample rate, in table order. */
    static juce::Array<int> getBitRatesForSampleRate (int sampleRate);

    /** The variable quality (0 best to 9) whose mean rate on dense, noise-like audio at this sample
        rate and channel count is the highest not above `meanBitRate`; 9 when none is. Most audio
        needs fewer bits than that, so a file whose encoder settings are unknown is written at this
        quality with its offered rate below the mean as a floor, and lands near that mean. */
    static int getVariableQualityForMeanRate (int meanBitRate, int sampleRate, int numChannels);

    static constexpr int numMpegVersions = 3;
    static constexpr int numSampleRatesPerVersion = 3;
    static constexpr int numBitRateIndices = 16;
};
