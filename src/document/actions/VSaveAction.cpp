#include "document/actions/VSaveAction.h"

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VSettings.h"
#include "platform/VTemporaryFileJournal.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int maxLinksFollowed = 40;

// The folder with every link in its path resolved; as it is when it does not exist.
juce::File physicalFolder (const juce::File& folder)
{
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (folder.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::File (juce::String::fromUTF8 (resolved.get())) : folder;
}

// A relative path inside the physical form of a folder. Joined as text: getChildFile would take a
// name starting with '~' for a home folder.
juce::File inPhysicalFolder (const juce::File& folder, const juce::String& relative)
{
    return juce::File (physicalFolder (folder).getFullPathName().trimCharactersAtEnd ("/") + "/" + relative);
}

bool isLink (const juce::File& path)
{
    struct stat status {};
    return ::lstat (path.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode);
}

// The file a path leads to through its symbolic links, however many and however relative (each
// relative to the folder its link is in), in its physical folder: a save through a link writes
// that file, even one that does not exist yet (a dangling link). Null for a loop of links.
juce::File followLinks (const juce::File& path)
{
    auto current = path;
    for (int followed = 0; followed <= maxLinksFollowed; ++followed)
    {
        char linked[PATH_MAX];
        const auto length = isLink (current) ? ::readlink (current.getFullPathName().toRawUTF8(), linked, sizeof (linked)) : (ssize_t) -1;
        if (length <= 0 || length >= (ssize_t) sizeof (linked))
            return inPhysicalFolder (current.getParentDirectory(), current.getFileName());

        const auto text = juce::String::fromUTF8 (linked, (int) length);
        current = text.startsWithChar ('/') ? juce::File (text) : inPhysicalFolder (current.getParentDirectory(), text);
    }
    return {};
}

// The bytes of a file reach the disk before it is renamed over the target, so that even a crash
// of the machine leaves either the old or the new file behind.
bool syncToDisk (const juce::File& file)
{
    const int handle = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (handle < 0)
        return false;
    const bool synced = ::fsync (handle) == 0;
    ::close (handle);
    return synced;
}

// The new file takes the place of the old one with the old one's permissions.
void copyPermissions (const juce::File& from, const juce::File& to)
{
    struct stat status {};
    if (::stat (from.getFullPathName().toRawUTF8(), &status) == 0)
        ::chmod (to.getFullPathName().toRawUTF8(), status.st_mode & 07777);
}

bool syncFolder (const juce::File& folder)
{
    const int handle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    if (handle < 0)
        return false;
    ::fsync (handle);
    ::close (handle);
    return true;
}

// Writes the tags into a finished file and checks them: TagLib reports a save that ran out of
// space as a success, so the tags are read back, and audio that opened before must still open
// with the same length (a file no reader opens, as an MP3 of no frames, is checked for tags only).
bool writeTagsIntact (const VAudioFormatManager& formats, const juce::String& path, const VAudioFileTags& tags)
{
    VAudioFileInfo before, after;
    VAudioFileTags ignored;
    const bool readable = formats.createReaderFor (path, before, ignored) != nullptr;

    if (! formats.writeTags (path, tags) || ! (formats.readTags (path) == tags))
        return false;
    if (! readable)
        return true;
    return formats.createReaderFor (path, after, ignored) != nullptr && after.lengthInSamples == before.lengthInSamples;
}
} // namespace

VSaveAction::VSaveAction (VAudioFile* owner, const VAudioFileInfo& format, const juce::String& targetPath)
    : VAction (owner, NEEDS_TRANS ("Save")), path (targetPath)
{
    type = actionSave;
    addToHistory = false;
    formatAfter = format;
}

// The document shows the message in a box titled "Error" when the action finishes.
void VSaveAction::failWith (const juce::String& message)
{
    fail (message);
}

void VSaveAction::run()
{
    file->setStatus (statusBusy);

    const juce::File named (path.isNotEmpty() ? path : file->getFilePath());
    auto format = formatAfter;
    const auto current = getSourceInfo();
    if (format.sampleRate <= 0)
        format.sampleRate = current.sampleRate;
    if (format.numChannels <= 0)
        format.numChannels = current.numChannels;
    format.lengthInSamples = getSourceLength();
    format.rawDataOffset = 0;

    const auto name = named.getFileName().quoted();
    // A path through symbolic links writes the file they lead to and keeps the links.
    const auto target = juce::File::isAbsolutePath (named.getFullPathName()) ? followLinks (named) : juce::File();
    if (target == juce::File() || target.isDirectory())
    {
        failWith (TRANS ("The file NAME cannot be saved: the path names no file.").replace ("NAME", name));
        return;
    }
    // Asked of the system, which also answers for root: an immutable file is read-only to anyone.
    if (target.existsAsFile() && ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0)
    {
        failWith (! isLink (named)
                      ? TRANS ("The file NAME is read-only.").replace ("NAME", name)
                      : TRANS ("The file NAME links to TARGET, which is read-only.")
                            .replace ("NAME", name).replace ("TARGET", target.getFullPathName().quoted()));
        return;
    }
    const VAudioFormatManager formats;
    const auto extension = "." + juce::StringArray::fromLines (formats.getFileExtension (format.format))[0];
    if (formats.isOnlyRead (format.format))
    {
        failWith (TRANS ("The file NAME cannot be saved: files of its format (FORMAT) are read but not written. "
                         "Use File > Export... to save the audio in another format.")
                      .replace ("NAME", name).replace ("FORMAT", extension));
        return;
    }
    // Audio no row of the format table describes (Ogg Opus, or another stream only libsndfile
    // reads) has no extension to name and no writer.
    if (format.format == formatNone)
    {
        failWith (TRANS ("The file NAME cannot be saved: its audio is in a format that is read but not written. "
                         "Use File > Export... to save the audio in another format.")
                      .replace ("NAME", name));
        return;
    }
    // A save to the document's own path writes under the name it has: Layer III data never goes
    // into an ".mp2" file, nor MPEG audio into a ".pcm" one, nor through a link of either name.
    const auto namesAnother = [&] (const juce::File& f)
    {
        const auto formatNamed = formats.getFormatNamedBy (f.getFullPathName());
        return formatNamed != formatNone && formatNamed != format.format;
    };
    if (namesAnother (named) || namesAnother (target))
    {
        failWith (TRANS ("The file NAME cannot be saved: its extension names another format than its audio's (FORMAT). "
                         "Use File > Export... to save it under another name.")
                      .replace ("NAME", name).replace ("FORMAT", extension));
        return;
    }
    if (! formats.canWrite (format))
    {
        failWith (TRANS ("The file NAME cannot be saved: its format (FORMAT) cannot be written with SETTING.")
                      .replace ("NAME", name).replace ("FORMAT", extension).replace ("SETTING", formats.describeUnwritableSetting (format)));
        return;
    }
    // The audio is written as it is; a rate or channel change is a conversion that runs before.
    if (format.sampleRate != current.sampleRate || format.numChannels != current.numChannels)
    {
        failWith (TRANS ("The file NAME cannot be saved: its sample rate or channel count differs from the document's.").replace ("NAME", name));
        return;
    }

    // The temporary file's path is journalled before the file exists and leaves the journal only
    // after the file was renamed or deleted (the entry outlives `temporary`), so a start after a
    // kill finds what this save left behind.
    VTemporaryFileJournal::Entry journalled (VSettings::getCacheFolder().getChildFile (VTemporaryFileJournal::fileName));
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    journalled.add (temporary.getFile());
    const bool written = writeTo (temporary.getFile(), format);

    if (shouldExit() || ! written)
        return; // the temporary file goes with `temporary`; the target is as it was

    if (! syncToDisk (temporary.getFile()) || ! placeFile (temporary.getFile(), target))
    {
        failWith (getPlaceFailureMessage (name));
        return;
    }
    syncFolder (target.getParentDirectory());

    formatAfter = format;
    if (adoptsPath && named.getFullPathName() != file->getFilePath())
        file->setFilePath (named.getFullPathName());
}

VAudioFileInfo VSaveAction::getSourceInfo() const { return file->getInfo(); }
juce::int64 VSaveAction::getSourceLength() const { return file->getLength(); }

bool VSaveAction::readSource (juce::AudioBuffer<float>& block, juce::int64 position)
{
    return file->readSamplesForEdit (block, position);
}

bool VSaveAction::placeFile (const juce::File& temporary, const juce::File& target)
{
    if (target.existsAsFile())
        copyPermissions (target, temporary);
    return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

juce::String VSaveAction::getPlaceFailureMessage (const juce::String& quotedName) const
{
    return TRANS ("The file NAME cannot be replaced. Check that the folder is writable.").replace ("NAME", quotedName);
}

bool VSaveAction::writeTo (const juce::File& temporary, const VAudioFileInfo& format)
{
    const VAudioFormatManager formats;
    const auto name = juce::File (path.isNotEmpty() ? path : file->getFilePath()).getFileName().quoted();
    const auto tags = file->getTags();
    auto failure = std::make_shared<std::atomic<bool>> (false);

    auto writer = formats.createWriterFor (temporary.getFullPathName(), format, tags, failure);
    if (writer == nullptr)
    {
        failWith (TRANS ("The file NAME cannot be written. Check that the folder is writable.").replace ("NAME", name));
        return false;
    }

    const auto length = getSourceLength();
    const int blockSize = getBlockSize (format.sampleRate);
    const int numBlocks = getNumBlocks (length, blockSize);
    juce::AudioBuffer<float> block (format.numChannels, blockSize);
    file->setProgress (0.0f);

    juce::int64 position = 0;
    for (int i = 0; i < numBlocks && position < length; ++i)
    {
        const int count = (int) juce::jmin ((juce::int64) blockSize, length - position);
        block.clear();
        if (! readSource (block, position))
        {
            writer.reset();
            failWith (TRANS ("The file NAME cannot be saved: part of the document's audio is no longer available "
                             "(its cache files were removed or cut short).").replace ("NAME", name));
            return false;
        }
        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
        {
            writer.reset();
            failWith (TRANS ("The file NAME could not be written completely. Check that the disk is not full.").replace ("NAME", name));
            return false;
        }
        position += count;
        file->setProgress ((float) i / (float) numBlocks);
        if (shouldExit())
            return false;
    }

    // Only the MP3 encoder has frames of its own to flush; JUCE's writers answer false here.
    const bool flushed = writer->flush() || format.codec != codecMP3;
    writer.reset(); // closes the file
    file->setProgress (1.0f);

    if (! flushed || failure->load())
    {
        failWith (TRANS ("The file NAME could not be written completely. Check that the disk is not full.").replace ("NAME", name));
        return false;
    }

    if (formats.needsTagLibTags (format.format) && ! writeTagsIntact (formats, temporary.getFullPathName(), tags))
    {
        failWith (TRANS ("The tags of NAME could not be written.").replace ("NAME", name));
        return false;
    }
    return true;
}
