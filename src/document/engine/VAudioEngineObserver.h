#pragma once

class VAudioFile;

/** What the user interface learns from the engine, always on the message thread. Every callback
    does nothing unless overridden. Observers register with VAudioEngine::addObserver and remove
    themselves before they go. */
class VAudioEngineObserver
{
public:
    /** Close answers, returned by audioEngineFileModifiedAlert and taken and returned by
        VAudioEngine::closeFile. */
    enum CloseAnswer : int
    {
        noAnswer = 0,
        cancel = 1,
        saveAndClose = 2,
        saveAll = 3,
        closeWithoutSaving = 4,
        closeAllWithoutSaving = 5
    };

    virtual ~VAudioEngineObserver() = default;

    virtual void audioEngineFilesChanged() {}
    virtual void audioEngineFileLoaded (VAudioFile*) {}
    virtual void audioEngineFileStatusChanged (VAudioFile*) {}
    virtual void audioEngineFileDataChanged (VAudioFile*) {}
    virtual void audioEngineSaveAsRequested (VAudioFile*) {}
    /** Whether a modified document is saved before it closes: one of CloseAnswer. */
    virtual int audioEngineFileModifiedAlert (VAudioFile*) { return noAnswer; }
    virtual void audioEngineActionFinished (VAudioFile*) {}
    virtual void audioEnginePlaybackStateChanged() {}
    virtual void audioEngineRecordStateChanged() {}
    virtual void audioEngineCurrentFileChanged() {}
    virtual void audioEnginePlayHeadChanged() {}
    virtual void audioEngineSelectionChanged (VAudioFile*, bool /*isUpdate*/) {}
    virtual void audioEngineViewRangeChanged (VAudioFile*, bool /*isUpdate*/) {}
};
