/*
 * Presents a source stream with zero bytes inserted at given positions, without changing the
 * source. Positions seen by callers count the inserted bytes; read() translates them back by
 * subtracting the pads that lie before. setPosition only records the place, and read() seeks the
 * source for each run of real bytes between pads.
 */
#include "document/formats/VPaddedChunkStream.h"

#include "document/formats/VChunkWalker.h"

#include <algorithm>

std::unique_ptr<juce::InputStream> VPaddedChunkStream::withPadBytes (std::unique_ptr<juce::InputStream> source)
{
    if (source == nullptr)
        return source;
    auto missing = VChunkWalker::findMissingPadBytes (*source);
    if (missing.empty())
        return source;
    return std::make_unique<VPaddedChunkStream> (std::move (source), std::move (missing));
}

VPaddedChunkStream::VPaddedChunkStream (std::unique_ptr<juce::InputStream> sourceStream, std::vector<juce::int64> missingPadPositions)
    : source (std::move (sourceStream))
{
    // The n-th added byte stands before the source's byte at its position, after n earlier ones.
    std::sort (missingPadPositions.begin(), missingPadPositions.end());
    // Missing pads at 11 and 20 of the source land at 11 and 21 here. Adding i also keeps equal
    // positions apart, so the list stays strictly ascending for the binary search in read().
    for (size_t i = 0; i < missingPadPositions.size(); ++i)
        padsHere.push_back (missingPadPositions[i] + (juce::int64) i);
    source->setPosition (0);
}

juce::int64 VPaddedChunkStream::getTotalLength()
{
    return source->getTotalLength() + (juce::int64) padsHere.size();
}

bool VPaddedChunkStream::isExhausted()
{
    return position >= getTotalLength();
}

bool VPaddedChunkStream::setPosition (juce::int64 newPosition)
{
    // An out-of-range target is clamped and still reported as success.
    position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
    return true;
}

int VPaddedChunkStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    const auto total = getTotalLength();
    int done = 0;
    while (done < maxBytesToRead && position < total)
    {
        // The added bytes before this position, and the next one at or after it.
        const auto next = std::lower_bound (padsHere.begin(), padsHere.end(), position);
        const auto before = (juce::int64) (next - padsHere.begin());
        if (next != padsHere.end() && *next == position)
        {
            dest[done++] = 0;
            ++position;
            continue;
        }
        // A run stops short of the next pad. With pads at 11 and 21, position 15 has one pad
        // before it, so up to 6 bytes come from source position 14.
        const auto runEnd = next != padsHere.end() ? *next : total;
        const int wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), runEnd - position);
        if (! source->setPosition (position - before))
            break;
        const int got = source->read (dest + done, wanted);
        // On failure the bytes already delivered are returned, and `position` has advanced by just
        // those.
        if (got <= 0)
            break;
        done += got;
        position += got;
    }
    return done;
}
