#pragma once

#include "document/formats/VAudioFileInfo.h"
#include "document/formats/VAudioFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>

/** Reader over libsndfile: the last resort for files the other readers decline, and the reader of
    headerless raw sample data, whose rate, channels, bit depth and data offset come from the
    caller's record (codec 1 and format 1). Opens the file by path; holds no input stream. Its
    length is the count libsndfile reads from the header (the stated count of a WAV or AIFF file
    of whole-byte samples is its chunks' own, which libsndfile bounds by the bytes present): a cut
    file delivers fewer frames. Raw data's length is the whole frames after the offset. */
class VSoundFileReader : public VAudioFileReader
{
public:
    VSoundFileReader (const juce::String& path, VAudioFileInfo info);
    ~VSoundFileReader() override;

    /** Delivers 32-bit floats in the int arrays (the reader declares floating-point data). */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The record describing the opened file: codec and format for raw, WAV and FLAC data, else zero. */
    VAudioFileInfo getAudioFileInfo() const;

    /** False when libsndfile could not open the file or its parameters are out of range; the
        caller deletes such a reader. */
    bool opened = false;

    static constexpr int majorTypeRaw = 0x40000;
    static constexpr int majorTypeWav = 0x10000;

private:
    /** The codec reported for the file: PCM for raw and WAV data, FLAC, else none. */
    int codecOfFile() const;

    SNDFILE* soundFile = nullptr;
    SF_INFO soundInfo {};
    juce::int64 rawDataOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSoundFileReader)
};
