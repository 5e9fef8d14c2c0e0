#pragma once

#include <juce_core/juce_core.h>

/** A list of the temporary files a process is writing, kept in a file of its own cache folder,
    so that the files a killed process leaves behind can be removed by the next start. A path is
    entered before its file is created and leaves once the file has been renamed or deleted. Only
    listed files that still exist and carry a temporary name (".<name>_temp<hex>...", as
    juce::TemporaryFile makes them) are ever removed. Callable from any thread. */
class VTemporaryFileJournal
{
public:
    static constexpr const char* fileName = "TemporaryFiles.txt";

    /** Enters a path into the journal at journalFile for the lifetime of the object; the entry
        leaves when it is destroyed (declare it before the temporary file it covers, so that it
        outlives it). */
    class Entry
    {
    public:
        explicit Entry (const juce::File& journalFile) : journal (journalFile) {}
        ~Entry() { release(); }

        void add (const juce::File& temporary);
        void release();

    private:
        juce::File journal, path;
        JUCE_DECLARE_NON_COPYABLE (Entry)
    };

    static void add (const juce::File& journalFile, const juce::File& temporary);
    static void remove (const juce::File& journalFile, const juce::File& temporary);

    /** Deletes the listed files that still exist and carry a temporary name, then the journal.
        Returns the number of files deleted. For the journal of a process that has ended. */
    static int removeListedFiles (const juce::File& journalFile);

    /** Whether a file name is one juce::TemporaryFile gives a hidden temporary file. */
    static bool isTemporaryName (const juce::String& name);
};
