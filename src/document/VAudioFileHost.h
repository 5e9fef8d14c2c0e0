#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class VAudioFile;

/** What a document asks of its owner: the transport around an edit, the recent-file list, its own
    closing and the play head for the processors its actions prepare. The engine implements it for
    the documents it opens; a document without a host (a batch job, a test) edits, saves and
    converts all the same, with nothing to stop, resume or close. Any thread unless said otherwise. */
class VAudioFileHost
{
public:
    virtual ~VAudioFileHost() = default;

    /** Before an action changes the document's audio: stops playback (or a start being prepared)
        and returns whether it was running. A recording is never stopped, and false returned. */
    virtual bool stopPlaybackForAction (VAudioFile& file) = 0;
    /** After the action that stopped playback has completed, failed or been stopped: plays the
        current document again when the file's play head lies before its end. */
    virtual void resumePlaybackAfterAction (VAudioFile& file) = 0;
    /** Message thread: the user's new selection of a document; a looping playback of it jumps there. */
    virtual void selectionChanged (VAudioFile& file, juce::Range<juce::int64> selection) = 0;
    /** Message thread: a path the document was saved as goes to the front of the recent files. */
    virtual void addRecentFile (const juce::String& path) = 0;
    /** Message thread: the document asks to be closed without saving (its first load was
        stopped, or a save with close completed). It may be deleted before this returns. */
    virtual void closeRequested (VAudioFile& file) = 0;
    /** True while the host plays, this document or another. */
    virtual bool isPlaybackRunning() const = 0;
    /** The play head handed to processors that the document's actions prepare; may be null. */
    virtual juce::AudioPlayHead* getPlayHead() = 0;
    /** A user-visible error of the document that has no handler of its own (see
        VAudioFile::reportError); the host collects or shows it. Any thread. */
    virtual void reportError (const juce::String& title, const juce::String& message) = 0;
};
