#pragma once

#include <juce_core/juce_core.h>

/** Codec of an audio file's samples. The numbers are stored in settings, presets and batch jobs:
    a new codec takes the next free number. */
enum VCodecType : int
{
    codecNone = 0,
    codecPCM = 1,
    codecMP3 = 2,
    codecAAC = 3,
    codecFLAC = 4,
    codecALAC = 5,
    codecVorbis = 6,
    codecWMA = 7,
    codecMP2 = 8     // MPEG audio layer II, and the rare layer I with it
};

/** Container format of an audio file. Stored as the codecs are: a new format takes the next free
    number. */
enum VFileFormatType : int
{
    formatNone = 0,
    formatRawPCM = 1,
    formatWAV = 2,
    formatAIFF = 3,
    formatMP3 = 4,
    formatM4A = 5,
    formatOgg = 6,
    formatFLAC = 7,
    formatWMA = 8,
    formatMP2 = 9
};

/** The format of one audio file, copied by value between dialogs, the engine, files, actions and
    batch jobs. All zero means "not known". */
struct VAudioFileInfo
{
    juce::int32 codec = 0;          // VCodecType
    juce::int32 format = 0;         // VFileFormatType
    juce::int32 sampleRate = 0;     // Hz
    juce::int32 bitRate = 0;        // bit/s of a lossy codec
    juce::int32 bitsPerSample = 0;
    juce::int32 numChannels = 0;
    juce::int32 bitRateMode = 0;    // 0 constant; MP3: 1 average at bitRate, 2 variable at vbrQuality; Vorbis: VVorbisWriter::Mode
    juce::int32 vbrQuality = 0;     // mode 2: the encoder's quality, 0 (best) to 9
    juce::int32 minimumBitRate = 0; // mode 2: bit/s no frame goes below; 0 none
    juce::int64 lengthInSamples = 0;
    juce::int64 rawDataOffset = 0;  // bytes before the first sample of a raw import (files past 2 GiB)

    /** A record as the export and conversion dialogs fill it. */
    static VAudioFileInfo make (int codec, int format, int sampleRate, int numChannels, int bitsPerSample,
                                int bitRate = 0, int bitRateMode = 0) noexcept
    {
        VAudioFileInfo info;
        info.codec = codec;
        info.format = format;
        info.sampleRate = sampleRate;
        info.numChannels = numChannels;
        info.bitsPerSample = bitsPerSample;
        info.bitRate = bitRate;
        info.bitRateMode = bitRateMode;
        return info;
    }

    /** Takes what describes a file on disk from another record: format, codec, bit rate, bit-rate
        mode and where the samples start, and the bits per sample when the file holds this record's
        audio (not audio that a conversion made from it or that it was converted from). What the
        audio is (rate, channels, length) stays. */
    void takeFileDescriptionFrom (const VAudioFileInfo& file, bool holdsThisAudio) noexcept
    {
        codec = file.codec;
        format = file.format;
        if (holdsThisAudio)
            bitsPerSample = file.bitsPerSample;
        takeEncodingFrom (file);
        rawDataOffset = file.rawDataOffset;
    }

    /** Takes how a lossy codec encodes from another record: bit rate, its mode, quality and floor. */
    void takeEncodingFrom (const VAudioFileInfo& other) noexcept
    {
        bitRate = other.bitRate;
        bitRateMode = other.bitRateMode;
        vbrQuality = other.vbrQuality;
        minimumBitRate = other.minimumBitRate;
    }

    bool operator== (const VAudioFileInfo& other) const noexcept
    {
        return codec == other.codec && format == other.format && sampleRate == other.sampleRate
            && bitRate == other.bitRate && bitsPerSample == other.bitsPerSample
            && numChannels == other.numChannels && bitRateMode == other.bitRateMode
            && vbrQuality == other.vbrQuality && minimumBitRate == other.minimumBitRate
            && lengthInSamples == other.lengthInSamples && rawDataOffset == other.rawDataOffset;
    }
    bool operator!= (const VAudioFileInfo& other) const noexcept { return ! operator== (other); }

    /** MP3's bit-rate modes. The dialogs offer the first two (as "Constant" and "Variable"), and
        stored settings hold those; the third comes from a file's own encoder settings. */
    enum BitRateMode : int { constantBitRate = 0, averageBitRate = 1, qualityBitRate = 2 };

    /** This request with the variable encoding of `file` when it asks for what the export dialogs
        propose for that file (its codec, rate and channels, "Variable" at the bit rate it shows):
        such a save writes at the quality the file had, not at an average that lands lower. */
    VAudioFileInfo keepingEncodingOf (const VAudioFileInfo& file) const noexcept
    {
        auto request = *this;
        if (codec == codecMP3 && file.bitRateMode == qualityBitRate && bitRateMode == averageBitRate && codec == file.codec
            && format == file.format && sampleRate == file.sampleRate && numChannels == file.numChannels
            && bitRate == file.bitRate)
            request.takeEncodingFrom (file);
        return request;
    }
};

/** Title, artist and album of a file. */
struct VAudioFileTags
{
    juce::String title;
    juce::String artist;
    juce::String album;

    bool operator== (const VAudioFileTags& other) const noexcept
    {
        return title == other.title && artist == other.artist && album == other.album;
    }
};
