#pragma once

#include "document/formats/VAudioFileInfo.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace klangorn::test
{
/** One file that no reader may open: damaged headers of files our writer, sox and flac made, noise
    under every extension a reader claims, empty files, and raw-data imports with impossible records. */
struct MalformedAudioInput
{
    const char* name;            // file name; its extension picks the reader
    juce::MemoryBlock bytes;
    VAudioFileInfo given;        // the record a raw-data import states; empty for the others
};

/** The table shared by the reader tests and the document loading tests. Runs sox for the AIFF and
    FLAC headers in scratchFolder; empty when a tool fails. */
std::vector<MalformedAudioInput> makeMalformedAudioInputs (const juce::File& scratchFolder);
} // namespace klangorn::test
