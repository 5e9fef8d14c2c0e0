#pragma once

#include "document/formats/VAudioFileInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Test material made at test time: by our own writers or by Debian's command-line tools.
namespace klangorn::test
{
/** Runs a command (program and arguments); true when it exited with 0. */
bool runTool (const juce::StringArray& command);

/** Writes a sine of the given length through JUCE's WAV writer. */
bool writeSineWav (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample,
                   juce::int64 numFrames, const juce::StringPairArray& metadata = {});

/** A sine made by ffmpeg's lavfi source and encoded with the given codec arguments. */
bool makeWithFfmpeg (const juce::File& file, double seconds, int sampleRate, int numChannels,
                     const juce::StringArray& codecArguments);

/** The sample the test sines hold at frame i of channel c: phase differs per channel. */
float sineSample (juce::int64 frame, int channel, double sampleRate);

/** A sweep rising from 200 Hz by 1500 Hz a second: unlike a sine, no shift of it resembles it, so
    the lag at which a decode matches it is unambiguous. Phase differs per channel. */
float sweepSample (juce::int64 frame, int channel, double sampleRate);

/** The lag in [-maxLag, maxLag] at which `decoded` best matches `source` over 4096 frames in the
    middle of the source, on every channel: decoded[i + lag] ~ source[i]. */
int matchingLag (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& decoded, int maxLag);

/** How far `frames` frames of `actual` from actualStart lie from `model` from modelStart: the
    error energy as a share of the model's energy there, on the channel where it is largest (0 for
    the same audio, about 2 for another tone of the same level, infinite against silence). An error
    energy up to `floor` counts as none, so silence matches silence decoded from a lossy file. */
double windowErrorShare (const juce::AudioBuffer<float>& actual, int actualStart, const juce::AudioBuffer<float>& model,
                         int modelStart, int frames, double floor = 0.0);

/** The file as ffmpeg decodes it, as floats; empty when ffmpeg fails. */
juce::AudioBuffer<float> decodeWithFfmpeg (const juce::File& file);

/** What an Ogg Vorbis file's identification header states (bit/s, -1 or 0 where unset), as
    libvorbisfile reads it, and the bits per second of its duration that its audio pages (those
    after the headers) hold; all -1 when libvorbisfile cannot open it. */
struct VorbisStreamRates
{
    long nominal = -1, upper = -1, lower = -1, actual = -1;
};
VorbisStreamRates readVorbisStreamRates (const juce::File& file);

/** The record of a raw-data import: PCM in the raw format at a stated rate, layout and offset. */
VAudioFileInfo rawImportRecord (int sampleRate, int numChannels, int bitsPerSample, juce::int64 rawDataOffset);

/** Offset of the "fmt " chunk id in a WAV image, or 0 when there is none. */
size_t findWavFormatChunk (const juce::MemoryBlock& wav);

/** A copy of a WAV image with a little-endian field of the "fmt " chunk (offset from the chunk id)
    overwritten, for damaged-header fixtures. */
juce::MemoryBlock withWavFormatField (const juce::MemoryBlock& wav, size_t field, juce::uint32 value, int bytes);

/** Offset of a FLAC image's first frame: after the metadata block marked last. */
size_t findFlacFirstFrame (const juce::MemoryBlock& flac);

/** Writes the given bytes. */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);

/** The file's bytes; empty when it cannot be read. */
juce::MemoryBlock contentsOf (const juce::File& file);

/** Deterministic pseudo-random bytes. */
juce::MemoryBlock randomBytes (size_t size, juce::int64 seed);
} // namespace klangorn::test
