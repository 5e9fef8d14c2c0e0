#pragma once

#include "document/formats/VAudioFileInfo.h"

/** Title, artist and album through TagLib's generic file reference, which picks the tag kind of
    the file (ID3 for MP3, ASF attributes for WMA, RIFF INFO or ID3 for WAV, ...). Paths and texts
    are UTF-8. Nothing is reported: a file TagLib cannot open or tag reads as three empty texts and
    is left untouched by a write. */
namespace VTagFile
{
VAudioFileTags readTags (const juce::String& path);

/** Sets the three texts and saves the file; false when the file has no tag or the save failed. */
bool writeTags (const juce::String& path, const VAudioFileTags& tags);

/** Adds the ID3 title, artist and album that a WAV file carries in an "id3 " chunk to a reader's
    metadata as "id3title", "id3artist" and "id3album" (only the texts that are set). */
void addWavId3Keys (const juce::String& path, juce::StringPairArray& metadata);
} // namespace VTagFile
