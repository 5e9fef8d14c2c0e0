/*
 * Steps through RIFF and AIFF files chunk by chunk, handing each header to a visitor, and builds
 * on that to find missing pad bytes and to count sample frames. containerOf picks the byte order
 * and walkFile sets the bounds for walk, which does the stepping. The stream's position is shared
 * state: walk seeks before each header, so visitors may read freely, and the whole-file functions
 * rewind at the end. Lengths are claims, and are held against the real size before frames are
 * counted.
 */
#include "document/formats/VChunkWalker.h"

#include <algorithm>

namespace
{
constexpr juce::int64 headerSize = 8;
constexpr juce::int64 firstChunk = 12; // after the container id, its size and the form type
constexpr juce::int64 unknownLength = 0xffffffff;
} // namespace

bool VChunkWalker::walk (juce::InputStream& stream, juce::int64 begin, juce::int64 end, ByteOrder order, const Visitor& visit)
{
    end = juce::jmin (end, stream.getTotalLength());
    // A header must fit whole: fewer than eight bytes left before the end finish the walk.
    for (auto position = begin; position + headerSize <= end;)
    {
        Chunk chunk;
        if (! stream.setPosition (position) || stream.read (chunk.id, 4) != 4)
            break;
        const auto length = order == ByteOrder::littleEndian ? stream.readInt() : stream.readIntBigEndian();
        // The cast through uint32 keeps lengths of 2 GB and more positive: 0xFFFFFFFE is read as
        // the int -2 and becomes 4294967294. The 64-bit sums below then cannot wrap.
        chunk.length = (juce::int64) (juce::uint32) length;
        chunk.start = position + headerSize;
        if (! visit (chunk))
            return false;
        // A length left at 0xFFFFFFFF is no length (a streaming writer's, or an RF64 file's, whose
        // sizes are in its "ds64" chunk): where the chunk ends, and any chunk after it, is unknown.
        if (chunk.length == unknownLength)
            break;
        // Skips the pad byte after an odd length: a chunk at 12 with length 5 has its body at 20
        // to 24 and its pad at 25, so the next header is at 26.
        position = chunk.start + chunk.length + (chunk.length & 1);
    }
    // A cut or unreadable file also ends here with true; false is kept for a visitor that stopped
    // the walk.
    return true;
}

VChunkWalker::Container VChunkWalker::containerOf (juce::InputStream& stream)
{
    char id[4] = {};
    stream.setPosition (0);
    const bool read = stream.read (id, 4) == 4;
    stream.setPosition (0);
    if (read && (std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0))
        return Container::riff;
    if (read && std::memcmp (id, "FORM", 4) == 0)
        return Container::aiff;
    return Container::other;
}

bool VChunkWalker::walkFile (juce::InputStream& stream, const Visitor& visit)
{
    const auto container = containerOf (stream);
    if (container == Container::other)
        return true;

    auto end = stream.getTotalLength();
    if (container == Container::aiff)
    {
        stream.setPosition (4);
        // FORM's size leaves out its own eight header bytes: a size of 100 ends the file at 108,
        // or earlier if the stream is shorter.
        end = juce::jmin (end, headerSize + (juce::int64) (juce::uint32) stream.readIntBigEndian());
    }
    const auto order = container == Container::riff ? ByteOrder::littleEndian : ByteOrder::bigEndian;
    const bool result = walk (stream, firstChunk, end, order, visit);
    stream.setPosition (0);
    return result;
}

namespace
{
// A chunk id is four characters from space to tilde, the first not a space.
bool startsChunk (juce::InputStream& stream, juce::int64 position)
{
    juce::uint8 id[4] = {};
    if (position + headerSize > stream.getTotalLength() || ! stream.setPosition (position) || stream.read (id, 4) != 4)
        return false;
    return id[0] != ' ' && std::all_of (id, id + 4, [] (juce::uint8 c) { return c >= 0x20 && c <= 0x7e; });
}
} // namespace

std::vector<juce::int64> VChunkWalker::findMissingPadBytes (juce::InputStream& stream)
{
    std::vector<juce::int64> missing;
    const auto container = containerOf (stream);
    if (container == Container::other)
        return missing;

    const auto total = stream.getTotalLength();
    const auto order = container == Container::riff ? ByteOrder::littleEndian : ByteOrder::bigEndian;
    for (auto position = firstChunk; position + headerSize <= total;)
    {
        // Jumps over the id, since the length alone leads to the next chunk.
        if (! stream.setPosition (position + 4))
            break;
        const auto length = (juce::int64) (juce::uint32) (order == ByteOrder::littleEndian ? stream.readInt() : stream.readIntBigEndian());
        if (length == unknownLength)
            break;
        const auto end = position + headerSize + length;
        position = end + (length & 1);
        // The padded position is tested first and wins when both look like an id, as a pad byte
        // may itself be printable. With a body at 20 and length 5, a header at 25 but none at 26
        // records 25, and the scan goes on from there. An odd last chunk has no header after it,
        // so nothing is recorded for it.
        if ((length & 1) != 0 && ! startsChunk (stream, end + 1) && startsChunk (stream, end))
        {
            missing.push_back (end);
            position = end;
        }
    }
    stream.setPosition (0);
    return missing;
}

bool VChunkWalker::walkList (juce::InputStream& stream, const Chunk& list, const Visitor& visit)
{
    // The body starts with the list type ("INFO", "adtl", ...).
    return walk (stream, list.start + 4, list.start + list.length, ByteOrder::littleEndian, visit);
}

juce::int64 VChunkWalker::framesInFile (juce::InputStream& stream, const Chunk& data, juce::int64 dataOffset, int bytesPerFrame)
{
    if (bytesPerFrame <= 0)
        return 0;
    const auto first = data.start + dataOffset;
    // For a claim of 1000 bytes with 402 left in the file and 4 bytes a frame, 402 is used and
    // gives 100 whole frames. An offset past the claim or the file's end turns this negative,
    // which the next line makes 0.
    const auto bytes = juce::jmin (data.length - dataOffset, stream.getTotalLength() - first);
    return juce::jmax ((juce::int64) 0, bytes) / bytesPerFrame;
}

VChunkWalker::SampleData VChunkWalker::sampleData (juce::InputStream& stream, int bytesPerFrame)
{
    SampleData data;
    if (bytesPerFrame <= 0)
        return data;

    // Stays -1 until a "ds64" chunk is met. That chunk has to come before "data", because the walk
    // stops there.
    juce::int64 rf64Size = -1;
    bool soundFound = false;
    // walk has just read the eight header bytes, so each branch starts reading at the body's first
    // byte.
    walkFile (stream, [&] (const Chunk& chunk) {
        if (chunk.is ("ds64"))
        {
            stream.skipNextBytes (8); // the RIFF size
            rf64Size = stream.readInt64();
        }
        else if (chunk.is ("data"))
        {
            // The claim past which the chunk holds nothing: to the end of the file when unstated.
            auto claimed = chunk;
            if (chunk.length == unknownLength)
                claimed.length = rf64Size >= 0 ? rf64Size : stream.getTotalLength() - chunk.start;
            if (chunk.length != unknownLength || rf64Size >= 0)
                data.stated = claimed.length / bytesPerFrame;
            // Tells a length left open from a file with no sample data at all, as stated is -1 in
            // both cases.
            data.lengthUnset = chunk.length == unknownLength && rf64Size < 0;
            data.held = framesInFile (stream, claimed, 0, bytesPerFrame);
            return false; // the first sample data is the one the readers play
        }
        else if (chunk.is ("COMM") && data.stated < 0)
        {
            stream.skipNextBytes (2); // channels
            // The "COMM" count is already in frames, so it isn't divided by the frame size.
            data.stated = (juce::int64) (juce::uint32) stream.readIntBigEndian();
        }
        else if (chunk.is ("SSND") && ! soundFound)
        {
            soundFound = true;
            const auto offset = (juce::int64) (juce::uint32) stream.readIntBigEndian();
            // The body opens with two 32-bit fields, of which the first is the offset just read;
            // the samples start that many bytes after the eight. "COMM" and "SSND" fill separate
            // fields, so either may come first.
            data.held = framesInFile (stream, chunk, 8 + offset, bytesPerFrame);
        }
        return true;
    });
    return data;
}
