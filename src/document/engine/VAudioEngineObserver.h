#pragma once

class VAudioFile;

/** What the user interface learns from the engine, always on the message thread. Every callback
    does nothing unless overridden. Observers register with VAudioEngine::addObserver and remove
    themselves before they go. */
class VAudioEngineObserver
{
public:
    /** Close answers, returned by audioEngineFileModifiedAlert and taken and returned by
        VAudioEngine::closeFile. answerLater: the observer has put the question to the user and
        answers through VAudioEngine::closeFile (file, answer) once it has one; a close that
        returns it goes on then. */
    enum CloseAnswer : int
    {
        noAnswer = 0,
        cancel = 1,
        saveAndClose = 2,
        saveAll = 3,
        closeWithoutSaving = 4,
        closeAllWithoutSaving = 5,
        answerLater = 6
    };

    /** How closing every document ended (VAudioEngine::closeAllFiles). */
    enum class CloseAllOutcome
    {
        cancelled,            // a question was cancelled: the rest stay open
        documentsLeftOpen,    // every question answered, but saves refused, failed or stopped
        everyDocumentClosed,
        awaited               // a question or a save is still awaited: the outcome comes later
    };

    virtual ~VAudioEngineObserver() = default;

    virtual void audioEngineFilesChanged() {}
    virtual void audioEngineFileLoaded (VAudioFile*) {}
    virtual void audioEngineFileStatusChanged (VAudioFile*) {}
    virtual void audioEngineFileDataChanged (VAudioFile*) {}
    virtual void audioEngineSaveAsRequested (VAudioFile*) {}
    /** Whether a modified document is saved before it closes; noAnswer leaves it to the next
        observer, answerLater when the observer asks the user and answers later. */
    virtual CloseAnswer audioEngineFileModifiedAlert (VAudioFile*) { return noAnswer; }
    virtual void audioEngineActionFinished (VAudioFile*) {}
    virtual void audioEnginePlaybackStateChanged() {}
    virtual void audioEngineRecordStateChanged() {}
    virtual void audioEngineCurrentFileChanged() {}
    virtual void audioEnginePlayHeadChanged() {}
    virtual void audioEngineSelectionChanged (VAudioFile*, bool /*isUpdate*/) {}
    virtual void audioEngineViewRangeChanged (VAudioFile*, bool /*isUpdate*/) {}
};
