#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** A RIFF or AIFF file read as if every chunk of odd length had the pad byte after it that its
    writer left out: a zero byte appears at each position VChunkWalker::findMissingPadBytes
    names, and every byte after it one position later. A reader that steps over chunks by the
    format's rule then finds the chunks where they are. */
class VPaddedChunkStream : public juce::InputStream
{
public:
    /** The stream itself when it lacks no pad byte, else the stream read through a padded view. */
    static std::unique_ptr<juce::InputStream> withPadBytes (std::unique_ptr<juce::InputStream> source);

    VPaddedChunkStream (std::unique_ptr<juce::InputStream> source, std::vector<juce::int64> missingPadPositions);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    /** Where each added byte lies in this stream, in order. */
    std::vector<juce::int64> padsHere;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (VPaddedChunkStream)
};
