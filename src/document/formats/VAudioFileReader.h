#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Every reader VAudioFileIO::createReader opens: a decoder that is read until its audio ends.
    Its length is what the file states, bounded once by createReader by what the file's bytes can
    hold: an estimate that paces a progress bar, never a bound of a loop. A file cut short or
    damaged decodes to fewer frames or more, so each read says how many frames of the file's audio
    it delivered. A reader that counts the frames its file holds before decoding them (sample data
    of whole frames, MPEG audio frames) says so, and its length is then exact. */
class VAudioFileReader : public juce::AudioFormatReader
{
public:
    /** Reads numFrames from position into the buffer and returns how many are the file's audio,
        the buffer cut to them: fewer than asked only where the audio ends. Reads nothing where
        endsBy() already says the audio has ended. */
    int readAudio (juce::AudioBuffer<float>& buffer, juce::int64 position, int numFrames);

    /** True when the audio is known to end at or before the position without decoding there: the
        length of a reader that counts what its file holds (isLengthHeld) is where it ends. */
    bool endsBy (juce::int64 position) const noexcept { return lengthHeld && position >= lengthInSamples; }

    /** True when the length is the frames the file holds, counted before any decoding. */
    bool isLengthHeld() const noexcept { return lengthHeld; }

    /** The frame count the file's header states, as it states it (any size, unbounded); -1 when it
        states none (raw data, a count left unstated, a duration instead of a count). What the
        load compares with the frames it found. */
    juce::int64 getStatedLength() const noexcept { return statedLength; }

    /** True when the header has a length field that its writer left unset (a WAV streamed with the
        sample data's size 0xFFFFFFFF): it states no count, and the load logs the frames it found. */
    bool isLengthUnset() const noexcept { return lengthUnset; }

    /** True when reads of one block need nothing of the blocks before it, so that readers of
        their own may read a file's blocks in any order (PCM sample data). */
    bool readsBlocksIndependently() const noexcept { return blocksIndependent; }

    /** Frames of audio the last readSamples delivered from its start; the rest it was asked for
        is silence. */
    int getFramesLastDelivered() const noexcept { return framesLastDelivered; }

protected:
    VAudioFileReader (juce::InputStream* sourceStream, const juce::String& formatName);

    /** Takes another reader's format, length, stated length and the properties above: for a
        reader that passes its reads on to that one. */
    void describeAs (const VAudioFileReader& other);

    /** Serves a read (readSamples' arguments) from a decoder's frames in turn: `decoded` holds the
        `decodedCount` planar frames from `decodedStart`, which `decodeNext` replaces by the next
        ones (false at the end of the stream). The rest of the read is silence; sets and returns
        the frames delivered. */
    int deliverDecoded (const juce::AudioBuffer<float>& decoded, const juce::int64& decodedStart, const int& decodedCount,
                        const std::function<bool()>& decodeNext, int* const* destChannels, int numDestChannels,
                        int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples);

    /** Set by every readSamples. */
    int framesLastDelivered = 0;
    juce::int64 statedLength = -1;
    bool lengthUnset = false;
    bool lengthHeld = false;
    bool blocksIndependent = false;
};
