#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A reader whose length is the count its file states: an estimate, for a progress bar. A file cut
    short or damaged decodes to fewer frames (or more), so each read says how many frames of the
    file's audio it delivered; a caller reading on ends where they end. */
class VFrameCountingReader
{
public:
    virtual ~VFrameCountingReader() = default;

    /** Frames of audio the last read delivered, from its start; the rest it was asked for is
        silence. */
    virtual int getFramesLastDelivered() const noexcept = 0;

    /** Reads numFrames from position into the buffer (sized to them) and returns how many are the
        file's audio. A reader that does not count frames delivers all of them up to its length,
        which is then the bytes present (WAV, AIFF). */
    static int readAudio (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 position, int numFrames);

    /** True when the reader's length is only an estimate that reads must go past or stop short of. */
    static bool countsFrames (const juce::AudioFormatReader& reader);
};
