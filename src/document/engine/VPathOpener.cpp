#include "document/engine/VPathOpener.h"

#include "document/actions/VLoadAction.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"

namespace
{
// A file named directly opens even when it may not be read: its load then says why.
bool isAudioFile (const juce::File& file, const juce::StringArray& extensions)
{
    return file.existsAsFile() && VPathOpener::hasExtension (file, extensions);
}

bool isReadableAudioFile (const juce::File& file, const juce::StringArray& extensions)
{
    return isAudioFile (file, extensions) && file.hasReadAccess();
}

juce::StringArray readableExtensions (VAudioEngine& engine)
{
    return engine.getFormatManager().getReadableFileExtensions();
}

juce::File toFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/** Visits the readable audio files below a folder until the visitor returns false. Every file is
    tested by its extension, ignoring case as for a file named directly (the readable-files
    wildcard would match case-sensitively and miss "take.WAV"); links that lead back up the tree
    are not followed, so a looping link cannot keep a drag move searching forever. */
template <typename Visitor>
void visitReadableFiles (const juce::File& folder, const juce::StringArray& extensions, Visitor&& visit)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
        if (isReadableAudioFile (entry.getFile(), extensions) && ! visit (entry.getFile()))
            return;
}
} // namespace

namespace VPathOpener
{
bool hasExtension (const juce::File& file, const juce::StringArray& extensions)
{
    const auto extension = file.getFileExtension();
    if (extension.isEmpty())
        return false;
    for (const auto& readable : extensions)
        if (extension.equalsIgnoreCase (readable))
            return true;
    return false;
}

juce::Array<juce::File> findReadableFiles (VAudioEngine& engine, const juce::File& folder)
{
    juce::Array<juce::File> found;
    visitReadableFiles (folder, readableExtensions (engine), [&found] (const juce::File& f) { found.add (f); return true; });
    return found;
}

bool canOpen (VAudioEngine& engine, const juce::StringArray& paths)
{
    const auto extensions = readableExtensions (engine);
    for (const auto& path : paths)
    {
        const auto file = toFile (path);
        if (isAudioFile (file, extensions))
            return true;
        if (file.isDirectory())
        {
            bool found = false;
            visitReadableFiles (file, extensions, [&found] (const juce::File&) { found = true; return false; });
            if (found)
                return true;
        }
    }
    return false;
}

juce::Array<juce::File> findFilesToOpen (VAudioEngine& engine, const juce::String& path)
{
    const auto file = toFile (path);
    if (isAudioFile (file, readableExtensions (engine)))
        return { file };
    if (file.isDirectory())
        return findReadableFiles (engine, file);
    return {};
}

juce::String describeNotOpened (const juce::String& path)
{
    const auto file = toFile (path);
    const auto name = path.quoted();
    if (file.isDirectory())
        return TRANS ("The folder NAME holds no audio file that can be read.").replace ("NAME", name);
    const auto inaccessible = VLoadAction::describeInaccessible (file, name);
    return inaccessible.isNotEmpty() ? inaccessible : TRANS ("The file NAME is not an audio file.").replace ("NAME", name);
}
} // namespace VPathOpener
