#pragma once

#include <juce_core/juce_core.h>

/** The frames of an MPEG audio stream as the reader sees them before any decoder: the search
    that tells MPEG audio from other bytes (a decoder takes any bytes holding a frame sync), and
    the information frame in which lame, ffmpeg and most encoders state the encoder's delay and
    padding. Every length in a file is only a claim, checked against the bytes that are there. */
namespace VMpegAudioFrames
{
/** One frame header; invalid (length 0) when the four bytes are none. */
struct Header
{
    int version = 0; ///< 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0, sampleRate = 0, length = 0, bitRate = 0;
    bool mono = false;

    static Header parse (const juce::uint8* fourBytes);

    bool isValid() const noexcept { return length > 0; }
    int samplesPerFrame() const noexcept;
    bool sameStreamAs (const Header& other) const noexcept;
};

/** The first frame of a stream and where it starts in the file. */
struct FirstFrame
{
    Header header;
    juce::int64 position = -1;

    bool isValid() const noexcept { return header.isValid(); }
};

/** The first of a run of consecutive, consistent frame headers near the start (after an ID3 tag):
    at least four, or fewer that end exactly at the end of the file. Invalid when there is no
    such run. Leaves the stream at its start. */
FirstFrame findFrames (juce::InputStream& stream);

/** What an information frame ("Xing" or "Info" with an encoder's tag) states: the number of audio
    frames after it and the encoder's delay and padding in samples. */
struct EncoderGap
{
    juce::int64 frames = 0;
    int delay = 0, padding = 0;

    /** The samples a decoder delivers before the audio (the encoder's delay and the decoder's own
        delay), and the audio's length, as the reference decoders trim a stream of `frames` frames. */
    juce::int64 startInDecoded() const noexcept;
    juce::int64 audioLength (int samplesPerFrame) const noexcept;
};

/** Reads the gap from the information frame that `first` is; false when it is no such frame,
    states no frame count, or was written by an encoder whose tag the reference decoders do not
    trust. Leaves the stream at its start. */
bool readEncoderGap (juce::InputStream& stream, const FirstFrame& first, EncoderGap& gap);
} // namespace VMpegAudioFrames
