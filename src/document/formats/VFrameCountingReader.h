#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** A reader whose length is the count its file states: an estimate, for a progress bar. A file cut
    short or damaged decodes to fewer frames (or more), so each read says how many frames of the
    file's audio it delivered; a caller reading on ends where they end. */
class VFrameCountingReader
{
public:
    virtual ~VFrameCountingReader() = default;

    /** Frames of audio the last read delivered, from its start; the rest it was asked for is
        silence. */
    int getFramesLastDelivered() const noexcept { return framesLastDelivered; }

    /** Reads numFrames from position into the buffer and returns how many are the file's audio,
        the buffer cut to them. A reader that does not count frames delivers all of them up to its
        length, which is then the bytes present (WAV, AIFF). */
    static int readAudio (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 position, int numFrames);

    /** True when the reader's length is only an estimate that reads must go past or stop short of. */
    static bool countsFrames (const juce::AudioFormatReader& reader);

    /** False when the reader's length is an estimate from a stated duration (WMA), which an intact
        file's decode also misses by a few frames: only a stated count that is missed means damage. */
    static bool statesFrameCount (const juce::AudioFormatReader& reader);

protected:
    /** Serves a read (readSamples' arguments) from a decoder's frames in turn: `decoded` holds the
        `decodedCount` planar frames from `decodedStart`, which `decodeNext` replaces by the next
        ones (false at the end of the stream). The rest of the read is silence; sets and returns
        the frames delivered. */
    int deliverDecoded (const juce::AudioBuffer<float>& decoded, const juce::int64& decodedStart, const int& decodedCount,
                        const std::function<bool()>& decodeNext, int* const* destChannels, int numDestChannels,
                        int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples);

    /** The length is a count of frames the file states (true unless overridden). */
    virtual bool lengthIsStatedCount() const noexcept { return true; }

    int framesLastDelivered = 0;
};
