#include "MalformedAudioInputs.h"

#include "AudioFixtures.h"

#include <cstring>

namespace klangorn::test
{
namespace
{
/** A copy of a file image with bytes overwritten from the given offset on. */
juce::MemoryBlock withBytes (const juce::MemoryBlock& image, size_t offset, std::initializer_list<juce::uint8> bytes)
{
    juce::MemoryBlock copy (image);
    for (auto byte : bytes)
        copy[offset++] = (char) byte;
    return copy;
}

/** Offset of a chunk id in a file image, or 0 when there is none. */
size_t findChunk (const juce::MemoryBlock& image, const char* id)
{
    for (size_t i = 12; i + 4 <= image.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (image.getData()) + i, id, 4) == 0)
            return i;
    return 0;
}

bool loadWithSox (const juce::File& file, juce::MemoryBlock& image)
{
    return runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.getFullPathName(), "synth", "0.1", "sine", "440" })
        && file.loadFileAsData (image);
}
} // namespace

std::vector<MalformedAudioInput> makeMalformedAudioInputs (const juce::File& scratchFolder)
{
    // Our WAV writer puts the "fmt " chunk after a "JUNK" chunk: the rate sits at 12 and the
    // channel count at 10 from its id.
    juce::MemoryBlock wav, aiff, flac;
    const auto good = scratchFolder.getChildFile ("malformed-source.wav");
    if (! writeSineWav (good, 44100, 2, 16, 4000) || ! good.loadFileAsData (wav))
        return {};
    const auto fmt = findWavFormatChunk (wav);

    // AIFF "COMM" holds the channel count at 8 and the 80-bit rate at 16 from its id; FLAC's
    // STREAMINFO holds the rate in bytes 18 to 20.
    if (! loadWithSox (scratchFolder.getChildFile ("malformed-source.aiff"), aiff)
        || ! loadWithSox (scratchFolder.getChildFile ("malformed-source.flac"), flac))
        return {};
    const auto comm = findChunk (aiff, "COMM");
    if (fmt == 0 || comm == 0 || juce::String (static_cast<const char*> (flac.getData()), 4) != "fLaC")
        return {};

    const auto patched = [&wav] (size_t field, juce::uint32 value, int bytes) { return withWavFormatField (wav, field, value, bytes); };
    std::vector<MalformedAudioInput> inputs {
        { "truncated.wav", juce::MemoryBlock (wav.getData(), fmt + 12), {} },
        { "rate0.wav", patched (12, 0, 4), {} },
        { "rate4e9.wav", patched (12, 4000000000u, 4), {} },
        { "channels0.wav", patched (10, 0, 2), {} },
        { "channels65535.wav", patched (10, 65535, 2), {} },
        { "rate0.aiff", withBytes (aiff, comm + 16, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), {} },
        { "channels0.aiff", withBytes (aiff, comm + 8, { 0, 0 }), {} },
        { "channels65535.aiff", withBytes (aiff, comm + 8, { 0xff, 0xff }), {} },
        { "rate0.flac", withBytes (flac, 18, { 0, 0, (juce::uint8) (flac[20] & 0x0f) }), {} },
        { "rate0.pcm", randomBytes (4000, 8), rawImportRecord (0, 2, 16, 0) },
        { "channels0.pcm", randomBytes (4000, 8), rawImportRecord (44100, 0, 16, 0) },
        { "channels65535.pcm", randomBytes (4000, 8), rawImportRecord (44100, 65535, 16, 0) },
        { "noise.wav", randomBytes (30000, 1), {} },
        { "noise.flac", randomBytes (30000, 2), {} },
        { "noise.mp3", randomBytes (30000, 3), {} },
        { "noise.ogg", randomBytes (30000, 4), {} },
        { "noise.wma", randomBytes (30000, 5), {} },
        { "noise.aiff", randomBytes (30000, 6), {} },
        { "noise.pcm", randomBytes (30000, 7), {} },
        { "empty.wav", {}, {} },
        { "empty.mp3", {}, {} },
    };
    return inputs;
}
} // namespace klangorn::test
