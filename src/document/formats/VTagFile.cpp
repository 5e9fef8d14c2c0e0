/*
 * Moves title, artist and album between TagLib's strings and the program's UTF-8 ones. Each entry
 * point checks the path, opens the file for that one call and returns early when there is no
 * usable tag, so no state is kept between calls.
 */
#include "document/formats/VTagFile.h"

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

namespace
{
juce::String fromTagLib (const TagLib::String& text)
{
    // toCString's pointer belongs to the TagLib string; fromUTF8 copies the text out while that
    // string still lives.
    return juce::String::fromUTF8 (text.toCString (true));
}

TagLib::String toTagLib (const juce::String& text)
{
    return TagLib::String (text.toRawUTF8(), TagLib::String::UTF8);
}

bool isRegularFile (const juce::String& path)
{
    // The absolute-path test comes first because juce::File expects a full path; existsAsFile then
    // turns away directories.
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
} // namespace

VAudioFileTags VTagFile::readTags (const juce::String& path)
{
    VAudioFileTags tags;
    if (! isRegularFile (path))
        return tags;

    TagLib::FileRef file (path.toRawUTF8());
    if (file.isNull() || file.tag() == nullptr)
        return tags;

    tags.title = fromTagLib (file.tag()->title());
    tags.artist = fromTagLib (file.tag()->artist());
    tags.album = fromTagLib (file.tag()->album());
    return tags;
}

bool VTagFile::writeTags (const juce::String& path, const VAudioFileTags& tags)
{
    if (! isRegularFile (path))
        return false;

    TagLib::FileRef file (path.toRawUTF8());
    if (file.isNull() || file.tag() == nullptr)
        return false;

    // All three are set, so an empty text clears its field instead of keeping the old one.
    file.tag()->setTitle (toTagLib (tags.title));
    file.tag()->setArtist (toTagLib (tags.artist));
    file.tag()->setAlbum (toTagLib (tags.album));
    return file.save();
}

void VTagFile::addWavId3Keys (const juce::String& path, juce::StringPairArray& metadata)
{
    if (! isRegularFile (path))
        return;

    // False skips the audio properties, which the tag texts do not need.
    TagLib::RIFF::WAV::File file (path.toRawUTF8(), false);
    if (! file.isValid() || ! file.hasID3v2Tag())
        return;

    const auto* tag = file.ID3v2Tag();
    const std::pair<const char*, TagLib::String> texts[] = { { "id3title", tag->title() },
                                                             { "id3artist", tag->artist() },
                                                             { "id3album", tag->album() } };
    for (const auto& [key, text] : texts)
        if (! text.isEmpty())
            metadata.set (key, fromTagLib (text));
}
