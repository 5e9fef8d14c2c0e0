/*
 * Turns a list of paths into open documents, or tells beforehand whether any of them would
 * qualify. Both operations pass each path through the same conversion, file test and recursive
 * folder search, so they agree on what is readable. The extensions come from the engine's format
 * manager at each test, and no state is kept here between calls.
 */
#include "VFileView.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/formats/VAudioFormatManager.h"

namespace
{
VAudioFormatManager& formats()
{
    return VAudioEngine::getInstance()->getFormatManager();
}

bool hasReadableExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    for (const auto& readable : formats().getReadableFileExtensions())
        if (extension.equalsIgnoreCase (readable))
            return true;
    return false;
}

bool isReadableAudioFile (const juce::File& file)
{
    // A folder fails existsAsFile, so one named "takes.wav" still reaches the callers' folder
    // search.
    return file.existsAsFile() && file.hasReadAccess() && hasReadableExtension (file);
}

juce::File toFile (const juce::String& path)
{
    // juce::File expects an absolute path; any other becomes an empty File, which is neither file
    // nor folder and is skipped.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

juce::Array<juce::File> VFileView::findReadableFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    // Every file is tested by its extension, ignoring case as for a file named directly: the
    // readable-files wildcard would match case-sensitively here and miss "take.WAV".
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        if (isReadableAudioFile (entry.getFile()))
            found.add (entry.getFile());
    return found;
}

bool VFileView::canOpenFiles (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        const auto file = toFile (path);
        if (isReadableAudioFile (file))
            return true;
        if (file.isDirectory() && ! findReadableFiles (file).isEmpty())
            return true;
    }
    return false;
}

VAudioFile* VFileView::openFiles (const juce::StringArray& paths, bool makeCurrent)
{
    auto* engine = VAudioEngine::getInstance();
    VAudioFile* last = nullptr;
    const auto open = [&] (const juce::File& file)
    {
        // A failed open leaves last alone: if the third of three files fails, the second is
        // returned.
        if (auto* opened = engine->openFile (file.getFullPathName(), {}))
            last = opened;
    };

    for (const auto& path : paths)
    {
        const auto file = toFile (path);
        if (isReadableAudioFile (file))
            open (file);
        else if (file.isDirectory())
            for (const auto& found : findReadableFiles (file))
                open (found);
    }

    // Decided once after the loop, so a batch switches the current file here at most once.
    if (last != nullptr && (makeCurrent || engine->getCurrentFile() == nullptr))
        engine->setCurrentFile (last);
    return last;
}
