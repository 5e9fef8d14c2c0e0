// The body of the reader fuzz targets: the input becomes a file with the extension under test,
// which goes through the format manager's reader choice like a file the user opens; whatever
// reader comes back reads from the start, around the middle and at the end.
#pragma once

#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VAudioFormatManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace klangorn::fuzz
{
/** A file path of the given extension in memory-backed storage, unique to this process. */
inline juce::String inputPath (const char* extension)
{
    const juce::File folder (juce::File ("/dev/shm").isDirectory() ? "/dev/shm" : "/tmp");
    return folder.getChildFile ("klangorn-fuzz-" + juce::String (getpid()) + "." + extension).getFullPathName();
}

inline bool writeInput (const juce::String& path, const uint8_t* data, size_t size)
{
    juce::File file (path);
    file.deleteFile();
    return file.replaceWithData (data, size);
}

/** Reads a bounded amount from each region, so a header that claims hours costs no time. */
inline void exerciseReader (juce::AudioFormatReader& reader)
{
    constexpr int block = 4096;
    constexpr int maxChannels = 16;
    const int channels = (int) juce::jlimit<juce::uint32> (1, maxChannels, reader.numChannels);
    juce::AudioBuffer<float> buffer (channels, block);
    const auto length = reader.lengthInSamples;
    const juce::int64 starts[] = { 0, block, length / 2, length - block, length - 1, length + block };
    for (auto start : starts)
        reader.read (&buffer, 0, block, juce::jmax<juce::int64> (0, start), true, true);
}

inline int fuzzReader (const uint8_t* data, size_t size, const char* extension, VAudioFileInfo info = {})
{
    static VAudioFormatManager manager;
    static const auto path = inputPath (extension);
    if (! writeInput (path, data, size))
        return 0;
    VAudioFileTags tags;
    if (auto reader = manager.createReaderFor (path, info, tags))
    {
        // A stated length is what a load's progress, and any caller that trusts it, goes by: one
        // beyond what the input's bytes can decode to is a finding (it once filled the disk).
        if (reader->lengthInSamples > VAudioFormatLimits::maxFramesInFile (info.codec, (juce::int64) size))
        {
            std::fprintf (stderr, "stated length %lld beyond what %zu bytes hold\n", (long long) reader->lengthInSamples, size);
            std::abort();
        }
        exerciseReader (*reader);
    }
    juce::File (path).deleteFile();
    return 0;
}
} // namespace klangorn::fuzz
