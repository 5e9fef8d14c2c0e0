#pragma once

#include <juce_core/juce_core.h>

class VAudioEngine;

/** What the paths the user names stand for (program arguments, files and folders dropped or
    dragged from the file tree): readable audio files themselves, folders the readable audio files
    below them. The interface opens them through its one entry point. Message thread. */
namespace VPathOpener
{
/** True when the file's extension, with its dot, equals one of the extensions ignoring case. */
bool hasExtension (const juce::File&, const juce::StringArray& extensions);

/** True when one path is an existing file with a readable audio extension (any case), or an
    existing folder that holds such a file, one the user may read, somewhere below it. Asked on
    every drag move, so a folder's search ends at the first readable file. */
bool canOpen (VAudioEngine&, const juce::StringArray& paths);

/** The files an absolute path stands for: itself when it is a file with a readable audio
    extension (one the user may not read too: its load says so), the readable audio files below
    it (in the order the search finds them) when it is a folder, none otherwise. */
juce::Array<juce::File> findFilesToOpen (VAudioEngine&, const juce::String& path);

/** Why a path for which findFilesToOpen found nothing opens nothing, naming the path: it does not
    exist, is a folder without a readable audio file, or a file that is not audio. */
juce::String describeNotOpened (const juce::String& path);

/** The readable audio files below a folder, in the order the search finds them. */
juce::Array<juce::File> findReadableFiles (VAudioEngine&, const juce::File& folder);
} // namespace VPathOpener
