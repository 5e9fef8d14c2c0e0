#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VAudioFormatManager;

/** The option lists the settings dialogs share, built from the engine's format tables, and the
    rules by which a dialog picks its initial entry from the current file's format. */
namespace VDialogOptions
{
/** Channel counts offered per codec: PCM 9, FLAC and ALAC 8, Vorbis, MP3 and WMA 2, AAC 48. */
int getMaxChannels (int codec);

/** "44100 Hz". */
juce::String sampleRateText (int sampleRate);
/** "16 bits"; 32 as "32 bits (IEEE float)". */
juce::String bitDepthText (int bits);
/** "320 kbps". */
juce::String bitRateText (int bitRate);
/** "PCM (.wav; .aiff)": the short name in capitals and the extensions of its formats. */
juce::String codecText (const VAudioFormatManager&, int codec);
/** ".wav"; AIFF as ".aiff". */
juce::String formatText (const VAudioFormatManager&, int format);

/** The index of the first value not below the given one; the last index when all are below; -1 for
    an empty list. The list is searched in its order. */
int indexOfFirstNotBelow (const juce::Array<int>& values, int value);

/** The bit rate a dialog starts on: the first not below the file's, or not below 192 kbps when the
    file has no bit rate. */
int initialBitRateIndex (const juce::Array<int>& bitRates, int fileBitRate);

/** The bit depth a dialog starts on: the file's own when the codec offers it, else the second
    entry (16 for PCM, 24 for FLAC), else the only one; -1 for an empty list. */
int initialBitDepthIndex (const juce::Array<int>& depths, int fileBitsPerSample);

/** The channel count a dialog starts on: the file's, at most the codec's maximum, at least 1. */
int initialChannels (int fileChannels, int maxChannels);

/** Fillers for combo boxes (no change notification): ids count from 1 in list order. */
void fillSampleRates (juce::ComboBox&, const juce::Array<int>& rates);
void fillBitDepths (juce::ComboBox&, const juce::Array<int>& depths);
void fillBitRates (juce::ComboBox&, const juce::Array<int>& bitRates);
/** "1" up to maxChannels, id = the count. */
void fillChannels (juce::ComboBox&, int maxChannels);
/** "1: Good, Fastest Render", "2: Better", "3: Best"; id = the quality. */
void fillQualities (juce::ComboBox&);
/** "Off", "Rectangle", "Triangle", "Gaussian"; the selected index is the dither type. */
void fillDithers (juce::ComboBox&);

/** The PCM format boxes of the new-file and raw-import dialogs: the rates, "1" to "9" and the
    depths, starting on 44100 Hz, 2 channels and 16 bits (no change notification). */
void fillPcmFormatBoxes (juce::ComboBox& rateBox, juce::ComboBox& channelsBox, juce::ComboBox& depthBox,
                         const juce::Array<int>& rates, const juce::Array<int>& depths);

/** The value at the box's selected index, 0 when nothing is selected. */
int valueAtSelection (const juce::ComboBox&, const juce::Array<int>& values);

inline constexpr int bestQuality = 3;
inline constexpr int defaultBitRate = 192000;
} // namespace VDialogOptions
