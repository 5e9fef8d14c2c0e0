#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>
#include <vector>

/** Walks the chunks of RIFF files (WAV, RF64) and IFF files (AIFF): a four-character id, a 32-bit
    length and the body, followed by one pad byte when the length is odd. The readers use it to
    check a file before a library that trusts its header sees it, and to read what those
    libraries get wrong. Every length is only a claim: a visitor compares it with the file. */
namespace VChunkWalker
{
enum class ByteOrder { littleEndian, bigEndian };

/** The container a file starts with. */
enum class Container { other, riff, aiff };

struct Chunk
{
    char id[4] {};
    juce::int64 start = 0;  ///< the first byte of the body
    juce::int64 length = 0; ///< as the header claims it

    bool is (const char* name) const noexcept { return std::memcmp (id, name, 4) == 0; }

    /** True when the claimed body ends at or before the given position. */
    bool endsBy (juce::int64 position) const noexcept { return length <= position - start; }
};

/** Returns false from walk() as soon as a chunk fails the caller's test. */
using Visitor = std::function<bool (const Chunk&)>;

/** Visits each chunk whose header lies between begin and end (never beyond the stream's length),
    in file order, up to one whose length is 0xFFFFFFFF (left unknown: it runs to the end of the
    file, or an RF64 file's "ds64" chunk holds its size). A visitor may read from the stream.
    Returns false as soon as a visitor does. */
bool walk (juce::InputStream& stream, juce::int64 begin, juce::int64 end, ByteOrder order, const Visitor& visit);

/** "RIFF" or "RF64" (little-endian) and "FORM" (big-endian) files; anything else is other. */
Container containerOf (juce::InputStream& stream);

/** Visits the top-level chunks of a RIFF or AIFF file (an AIFF file ends where its FORM says, a
    RIFF file, whose size a streaming writer leaves at 0xFFFFFFFF, at the end of the stream).
    Returns true without a visit for any other file. The stream is rewound afterwards. */
bool walkFile (juce::InputStream& stream, const Visitor& visit);

/** Where a RIFF or AIFF file's chunks of odd length end without the pad byte that should follow
    them (the writer left it out): the positions, in file order, at which the next chunk's header
    starts instead of one byte later. A missing pad is recognised by a chunk id (four printable
    characters) where the next chunk would start without it and none one byte later. Empty for
    any other file. The stream is rewound afterwards. */
std::vector<juce::int64> findMissingPadBytes (juce::InputStream& stream);

/** Visits the entries of a RIFF "LIST" chunk, bounded by the list and the file. */
bool walkList (juce::InputStream& stream, const Chunk& list, const Visitor& visit);

/** The frames the sample data holds: the chunk's claimed length bounded by the end of the file,
    in whole frames. dataOffset skips bytes at the start of the body (AIFF's SSND header). */
juce::int64 framesInFile (juce::InputStream& stream, const Chunk& data, juce::int64 dataOffset, int bytesPerFrame);

/** A RIFF or AIFF file's sample data in frames of a size: what its header states and what the
    file holds. */
struct SampleData
{
    /** A RIFF file's first "data" chunk's length (an RF64 file's "ds64" size), an AIFF file's
        "COMM" count; -1 when there is none, or a streaming writer left the length at 0xFFFFFFFF. */
    juce::int64 stated = -1;
    /** The frames of that RIFF chunk present in the file, or of the AIFF file's first "SSND" chunk
        inside its FORM (other decoders read those, whatever "COMM" states); 0 without either. */
    juce::int64 held = 0;
    /** True when the RIFF "data" chunk's length is 0xFFFFFFFF and no "ds64" chunk gives it: the
        header leaves the length unset (a writer streaming to a pipe), so stated is -1. */
    bool lengthUnset = false;
};

/** Reads the sample data's stated and held frames; nothing stated and nothing held for any other
    file. The stream is rewound afterwards. */
SampleData sampleData (juce::InputStream& stream, int bytesPerFrame);
} // namespace VChunkWalker
