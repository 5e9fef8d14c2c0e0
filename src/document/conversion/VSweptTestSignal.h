#pragma once

#include <juce_core/juce_core.h>

/** The self test's input "Swept_float.wav": a logarithmic sine sweep from 20 Hz to 40 kHz at
    96 kHz, stored as 32-bit float WAV. The left channel sweeps at half scale, the right at a
    quarter with opposite sign, so that channel order and scaling show in the converted file.
    The build writes it into the resource folder; tests may write their own copy. */
namespace VSweptTestSignal
{
inline constexpr const char* fileName = "Swept_float.wav";
inline constexpr double sampleRate = 96000.0;
inline constexpr double seconds = 4.0;
inline constexpr int numChannels = 2;

/** Writes the sweep to file (replacing it); false when it cannot be written. */
bool writeFile (const juce::File& file);
} // namespace VSweptTestSignal
