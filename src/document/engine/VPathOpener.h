#pragma once

#include <juce_core/juce_core.h>

class VAudioEngine;
class VAudioFile;

/** Opening what the user names by path (program arguments, files and folders dropped or dragged
    from the file tree): readable audio files directly, folders by the readable audio files below
    them. Message thread. */
namespace VPathOpener
{
/** True when the file's extension, with its dot, equals one of the extensions ignoring case. */
bool hasExtension (const juce::File&, const juce::StringArray& extensions);

/** True when one path is an existing file with a readable audio extension (any case), or an
    existing folder that holds such a file somewhere below it. Asked on every drag move, so
    a folder's search ends at the first readable file. */
bool canOpen (VAudioEngine&, const juce::StringArray& paths);

/** Opens each readable audio file named, and every readable audio file found below each
    folder named, in order; other paths are skipped and, when notOpened is given, added to it
    (a path that names nothing, a file that is not readable audio, a folder without any, or a
    file the engine refused). The last file opened becomes current when makeCurrent is set or
    no file is current. Returns that file, or null when none opened. */
VAudioFile* open (VAudioEngine&, const juce::StringArray& paths, bool makeCurrent, juce::StringArray* notOpened = nullptr);

/** The readable audio files below a folder, in the order the search finds them. */
juce::Array<juce::File> findReadableFiles (VAudioEngine&, const juce::File& folder);
} // namespace VPathOpener
