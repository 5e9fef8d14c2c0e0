#pragma once

#include <juce_core/juce_core.h>

/** The frames of an MPEG audio stream as the reader sees them before any decoder: the search
    that tells MPEG audio from other bytes (a decoder takes any bytes holding a frame sync). */
namespace VMpegAudioFrames
{
/** One frame header; invalid (length 0) when the four bytes are none. */
struct Header
{
    int version = 0; ///< 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0, sampleRate = 0, length = 0, bitRate = 0;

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
} // namespace VMpegAudioFrames
