/*
 * Keeps a text file with one path per line: add appends a line, remove rewrites the file without
 * it, and removeListedFiles deletes what is still listed. An Entry ties one path to an object's
 * lifetime by calling add and remove. Those two share a mutex, so that one thread's rewrite cannot
 * lose a line another thread is appending.
 */
#include "VTemporaryFileJournal.h"

#include <mutex>

namespace
{
std::mutex& journalMutex()
{
    static std::mutex mutex;
    return mutex;
}

juce::StringArray readLines (const juce::File& journal)
{
    juce::StringArray lines;
    lines.addLines (journal.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

void VTemporaryFileJournal::Entry::add (const juce::File& temporary)
{
    // An entry covers one path at a time, so an earlier one leaves the journal first.
    release();
    path = temporary;
    VTemporaryFileJournal::add (journal, path);
}

void VTemporaryFileJournal::Entry::release()
{
    // An empty path means nothing is entered, so the destructor does nothing after an explicit
    // release.
    if (path != juce::File())
        VTemporaryFileJournal::remove (journal, path);
    path = juce::File();
}

void VTemporaryFileJournal::add (const juce::File& journal, const juce::File& temporary)
{
    const std::lock_guard<std::mutex> guard (journalMutex());
    // Appended and flushed before the caller creates the file, so a kill at any later point
    // leaves the path listed.
    juce::FileOutputStream out (journal);
    if (out.openedOk())
    {
        out.writeText (temporary.getFullPathName() + "\n", false, false, nullptr);
        out.flush();
    }
}

void VTemporaryFileJournal::remove (const juce::File& journal, const juce::File& temporary)
{
    const std::lock_guard<std::mutex> guard (journalMutex());
    auto lines = readLines (journal);
    const auto index = lines.indexOf (temporary.getFullPathName());
    if (index < 0)
        return;
    // Only the first match goes: a path added twice has to be removed twice.
    lines.remove (index);
    if (lines.isEmpty())
        journal.deleteFile();
    else
        journal.replaceWithText (lines.joinIntoString ("\n") + "\n");
}

bool VTemporaryFileJournal::isTemporaryName (const juce::String& name)
{
    // "." + target name without extension + "_temp" + hex digits, then the target's extension.
    if (! name.startsWithChar ('.'))
        return false;
    const auto lastDot = name.lastIndexOfChar ('.');
    const auto stem = lastDot > 0 ? name.substring (0, lastDot) : name;
    // The last marker counts, because the target's own name may contain "_temp". For
    // ".song_temp1a2b.wav" the stem is ".song_temp1a2b", the marker is at 5 and the digits are
    // "1a2b".
    const auto marker = stem.lastIndexOf ("_temp");
    if (marker < 1)
        return false;
    const auto digits = stem.substring (marker + 5);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdefABCDEF");
}

int VTemporaryFileJournal::removeListedFiles (const juce::File& journal)
{
    int removed = 0;
    for (const auto& line : readLines (journal))
    {
        if (! juce::File::isAbsolutePath (line))
            continue;
        const juce::File file (line);
        if (file.existsAsFile() && isTemporaryName (file.getFileName()) && file.deleteFile())
            ++removed;
    }
    // The journal goes even if a listed file was skipped or could not be deleted, so a list is
    // worked through once.
    journal.deleteFile();
    return removed;
}
