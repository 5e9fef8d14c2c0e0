#pragma once

#include "document/formats/VAudioFileInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Ogg Vorbis through libvorbisenc in the record's bit-rate mode and at its bit rate, for its
    channel count and sample rate: constant and average through libvorbis's bit-rate management
    (constant held between equal lower and upper limits), variable at the encoder quality whose
    nominal rate is nearest the record's. The record's title, artist and album become the Vorbis
    comments "TITLE", "ARTIST" and "ALBUM". Takes float samples; owns the stream once it is open
    and ends the stream when deleted.

    Check isOpen() after construction: libvorbis refuses rates it cannot reach for a channel count
    and sample rate (then the stream stays with the caller). A write fails once the stream has. */
class VVorbisWriter : public juce::AudioFormatWriter
{
public:
    /** The record's bitRateMode values as this writer reads them; stored in settings and batch
        jobs, so they keep their numbers. */
    enum Mode { constant = 0, variable = 1, average = 2 };

    VVorbisWriter (juce::OutputStream* stream, const VAudioFileInfo& info, const VAudioFileTags& tags);
    ~VVorbisWriter() override;

    bool isOpen() const noexcept { return open; }

    bool write (const int** samples, int numSamples) override;

    /** True when libvorbis encodes the record's rate, channels, bit rate and mode. A bit rate of 0
        stands for the lowest of getBitRates(). */
    static bool canEncode (const VAudioFileInfo& info);

    /** The steps of bit rate (bit/s, ascending) that libvorbis can hold constant at this rate and
        channel count, and so offers in every mode; empty where it holds none. */
    static juce::Array<int> getBitRates (int sampleRate, int numChannels);

private:
    bool writeBlocks (int numSamples);

    struct Encoder;
    std::unique_ptr<Encoder> encoder;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VVorbisWriter)
};
