#pragma once

#include "document/actions/VAction.h"

/** Writes a document's current audio, read through its clip map in 3-second blocks, into a file
    of the chosen format, then its tags (through TagLib for MP3, M4A and WMA). Never enters the
    history; the pool deletes it after its job.

    A save never costs the user the file they had: the record is checked against the format's lists
    before anything is touched, the audio goes into a temporary file beside the target, and only a
    complete, successful write replaces the target, by renaming over it (keeping its permissions;
    a read-only target is not replaced). A path through symbolic links writes the file they lead
    to, with the temporary file beside that file, and the links stay. A failed or stopped save
    deletes the temporary file and leaves the target, the document's path, format record and
    "modified" flag as they were; a failure tells the user. */
class VSaveAction : public VAction
{
public:
    /** An empty path saves to the document's own path. */
    VSaveAction (VAudioFile* file, const VAudioFileInfo& format, const juce::String& path);

    const juce::String& getPath() const noexcept { return path; }

protected:
    void run() override;

    // What an export changes: where the audio comes from and how the file takes its place.
    virtual VAudioFileInfo getSourceInfo() const;
    virtual juce::int64 getSourceLength() const;
    virtual bool readSource (juce::AudioBuffer<float>& block, juce::int64 position);
    /** Moves the complete temporary file to the target: a save renames over it. */
    virtual bool placeFile (const juce::File& temporary, const juce::File& target);
    /** The message when placeFile failed. */
    virtual juce::String getPlaceFailureMessage (const juce::String& quotedName) const;

    void failWith (const juce::String& message);

    /** A save makes the target the document's path; an export leaves the path alone. */
    bool adoptsPath = true;

private:
    bool writeTo (const juce::File& temporary, const VAudioFileInfo& format);

    const juce::String path;

    JUCE_DECLARE_NON_COPYABLE (VSaveAction)
};
