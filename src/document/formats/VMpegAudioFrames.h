#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The frames of an MPEG audio stream as the reader sees them before any decoder: the search
    that tells MPEG audio from other bytes (a decoder takes any bytes holding a frame sync), the
    frames a file holds, and the information frame in which lame, ffmpeg and most encoders state
    the encoder's delay and padding. Every length in a file is only a claim, checked against the
    bytes that are there. */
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

/** The encoder's delay and padding in samples, as an information frame's encoder tag states them. */
struct EncoderGap
{
    int delay = 0, padding = 0;

    /** The samples a decoder delivers before the audio: the encoder's delay and the decoder's own. */
    juce::int64 startInDecoded() const noexcept;
    /** The audio's length, as the reference decoders trim a stream of `frames` frames. */
    juce::int64 audioLength (juce::int64 frames, int samplesPerFrame) const noexcept;
};

/** How the encoder says it encoded the stream, in the tag lame writes after the information
    frame's fields (ffmpeg writes the same tag with these left zero). */
struct EncoderSettings
{
    enum Method { unknown, constant, average, variable };

    Method method = unknown;
    int quality = -1;          ///< variable: the quality it was asked for, 0 (best) to 9; -1 not stated
    int bitRate = 0;           ///< average: its target; variable: the lowest frame rate allowed (bit/s); 0 not stated
};

/** What a stream's first frame states when it is an information frame ("Xing" or "Info", or
    "VBRI"), in which lame, ffmpeg and most encoders note the stream's frames and the encoder's
    delay and padding. */
struct InformationFrame
{
    bool present = false;     ///< the first frame is one: decoders skip it
    bool variable = false;    ///< a "Xing" or "VBRI" one, which encoders write for a variable or average
                              ///< rate ("Info" for a constant one)
    juce::int64 frames = -1;  ///< the audio frames it states after it; -1 when it states none
    bool gapRead = false;     ///< it states a frame count and the gap, in a tag the reference decoders trust
    EncoderGap gap;
    EncoderSettings settings;
};

/** Reads the information frame that `first` may be. Leaves the stream at its start. */
InformationFrame readInformationFrame (juce::InputStream& stream, const FirstFrame& first);

/** Where an audio frame starts in the file, its length in bytes and the bit rate its header states. */
struct Frame
{
    juce::int64 position = 0;
    int length = 0;
    int bitRate = 0;
};

/** The audio frames the file holds, by their headers alone (nothing is decoded): from the first
    frame (an information frame is not audio) to the last whose header the file holds, which the
    end of the file may cut short. Bytes between frames that are no frame of the stream are passed
    over to the next run of frames. Whatever a header states, the count is bounded by the file's
    bytes. Leaves the stream at its start. */
std::vector<Frame> audioFrames (juce::InputStream& stream, const FirstFrame& first);

/** The bit rate of audio frames: their mean in bit/s (rounded), and whether any frame's differs. */
struct AudioBitRate
{
    int mean = 0;
    bool varies = false;
};

AudioBitRate audioBitRate (const std::vector<Frame>& frames);
} // namespace VMpegAudioFrames
