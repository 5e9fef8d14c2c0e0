#pragma once

#include <juce_core/juce_core.h>

class VAudioFile;

/** The "Files" panel of the main view. Its two drop operations are shared with the waveform
    editor's drop targets and the start-up with files: which paths are worth opening, and opening
    them (folders searched recursively). Message thread only. */
class VFileView
{
public:
    /** True when one path is an existing file with a readable audio extension (any case), or an
        existing folder that holds such a file somewhere below it. */
    static bool canOpenFiles (const juce::StringArray& paths);

    /** Opens each readable audio file named, and every readable audio file found below each
        folder named, in order; other paths are skipped. The last file opened becomes current
        when makeCurrent is set or no file is current. Returns that file, or null when none opened. */
    static VAudioFile* openFiles (const juce::StringArray& paths, bool makeCurrent);

    /** The readable audio files below a folder, in the order the search finds them. */
    static juce::Array<juce::File> findReadableFiles (const juce::File& folder);
};
