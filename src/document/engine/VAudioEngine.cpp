/*
 * Owns the open documents, the audio device and the main track, and passes the documents' change
 * messages on to the observers. At most one document is current; the transport is stopped before
 * another takes its place. Closes go through a queue of runs worked from the front: a run can
 * pause for the user's answer or for saves, and continues when closeFile brings the answer or a
 * document reports the end of an action. Separate locks guard the document list, the tracks and
 * the device, and another marks a running disk step.
 */
#include "document/engine/VAudioEngine.h"

#include "document/actions/VAction.h"
#include "document/VAudioFile.h"
#include "document/VPropertyNames.h"
#include "document/engine/VAudioTrack.h"
#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VLogger.h"
#include "document/selftest/VAudioEngineSelfTest.h"
#include "document/selftest/VSampleTypeConvertSelfTest.h"
#include "document/settings/VSettings.h"
#include "document/VSettingKeys.h"
#include "platform/VJackAudioIODeviceType.h"
#include "platform/VTestAudioDeviceType.h"

JUCE_IMPLEMENT_SINGLETON (VAudioEngine)

namespace
{
constexpr int numDeviceInputs = 2;
constexpr int numDeviceOutputs = 2;
constexpr double sampleRateWithoutDevice = 44100.0;
} // namespace

VAudioEngine::VAudioEngine()
    : formatManager (std::make_unique<VAudioFormatManager>())
{
    createDiskThread();
    {
        const juce::ScopedLock sl (tracksLock);
        tracks.add (new VAudioTrack());
    }
    tracks.getFirst()->setPlayHead (this);
    VSampleTypeConvertSelfTest::getInstance().setEngine (this); // also registers it with the framework's list
    VAudioEngineSelfTest::getInstance().setEngine (this);
    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    deviceManager->addAudioCallback (this);
    restoreDeviceState();
    readRecentFiles();
    // The engine listens to itself as well, so its own property changes reach the observers by the
    // same route as those of the documents.
    addChangeListener (this);
}

// Teardown goes from the users to what they use: transport, disk thread and device stop first,
// then the documents go, and after them the device manager, the tracks and the format manager.
VAudioEngine::~VAudioEngine()
{
    // Nothing may render or record from documents while they are deleted: stop the transport and
    // the device first.
    stopPlayback();
    stopDiskThread();
    {
        const juce::ScopedLock sl (deviceLock);
        deviceManager->removeAudioCallback (this);
        deviceManager->closeAudioDevice();
    }
    setMainTrackFile (nullptr);

    VSampleTypeConvertSelfTest::getInstance().setEngine (nullptr);
    VAudioEngineSelfTest::getInstance().setEngine (nullptr);
    removeChangeListener (this);
    currentFile = nullptr;
    {
        // The documents move to a local list under the lock but are deleted outside it, because
        // deleting one waits for its running action and the list must not stay locked meanwhile.
        juce::OwnedArray<VAudioFile> closing;
        {
            const juce::ScopedLock sl (filesLock);
            closing.swapWith (files);
        }
        for (auto* file : closing)
            file->removeChangeListener (this);
        closing.clear();   // each document stops and waits for its running action
    }
    deviceManager.reset();
    {
        const juce::ScopedLock sl (tracksLock);
        tracks.clear();
    }
    formatManager.reset();
    clearSingletonInstance();
}

void VAudioEngine::restoreDeviceState()
{
    std::unique_ptr<juce::XmlElement> saved;
    if (auto* settings = VSettings::getInstance())
        saved = settings->getXmlValue (VSettingKeys::audioDeviceState);

    // Without any device the manager simply stays closed; the program works without sound.
    const bool testDevice = addTestDeviceTypeIfRequested();
    // The types must be added before initialise, since the device manager creates its default set
    // only when it has none.
    if (! testDevice)
    {
        // The platform's types, with JACK's own reopen replaced by one that keeps connections.
        deviceManager->addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
        deviceManager->addAudioDeviceType (VJackAudioIODeviceType::create());
    }
    const auto error = deviceManager->initialise (numDeviceInputs, numDeviceOutputs, saved.get(), true,
                                                  testDevice ? juce::String (VTestAudioDevice::deviceName) : juce::String());
    VLogger::log (false, "audio device: " + error);
}

//==============================================================================
void VAudioEngine::readRecentFiles()
{
    juce::StringArray lines;
    if (auto* settings = VSettings::getInstance())
        lines.addLines (settings->getValue (VSettingKeys::recentFiles));   // LF or CR LF
    lines.removeEmptyStrings (true);
    while (lines.size() > maxRecentFiles)
        lines.remove (lines.size() - 1);
    recentFiles = lines;
}

void VAudioEngine::storeRecentFiles()
{
    if (auto* settings = VSettings::getInstance())
        settings->setValue (VSettingKeys::recentFiles, recentFiles.joinIntoString ("\n"));
}

void VAudioEngine::setErrorHandler (VErrorFunnel::Handler handler)
{
    errors.setHandler (std::move (handler));
}

void VAudioEngine::reportError (const juce::String& title, const juce::String& message)
{
    errors.report (title, message);
}

void VAudioEngine::removeMissingRecentFiles()
{
    juce::StringArray kept;
    // A stored entry can be any text, and juce::File expects an absolute path, so relative entries
    // are dropped before a File is made from them.
    for (const auto& path : recentFiles)
        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
            kept.add (path);
    if (kept == recentFiles)
        return;
    recentFiles = kept;
    storeRecentFiles();
}

void VAudioEngine::addRecentFile (const juce::String& path)
{
    // Removing the path first keeps it unique and moves it to the front: with A, B, C stored,
    // opening C gives C, A, B. The comparison respects case, as two paths differing in case can be
    // two files.
    recentFiles.removeString (path, false);
    recentFiles.insert (0, path);
    while (recentFiles.size() > juce::jmax (1, (int) maxRecentFiles))
        recentFiles.remove (recentFiles.size() - 1);
    storeRecentFiles();
}

//==============================================================================
VAudioFile* VAudioEngine::openFile (const juce::String& path, const VAudioFileInfo& info)
{
    if (path.isEmpty())
        return nullptr;
    // A relative path is resolved against the working directory, while an absolute one is taken as
    // it is. From here on the full path is used, so the recent list does not depend on where the
    // program was started.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile())
        return nullptr;

    const auto fullPath = file.getFullPathName();
    auto* document = new VAudioFile (fullPath);
    document->setInfo (info);
    document->setDisplayName (file.getFileName());
    document->setHost (this);
    // Host and listener are set before load, so that messages sent while loading find the engine.
    document->addChangeListener (this);
    document->load();
    {
        const juce::ScopedLock sl (filesLock);
        files.add (document);
    }
    notifyFilesChanged();

    addRecentFile (fullPath);

    // The document becomes current only when it is the sole one open; opening a further one leaves
    // the current document and its transport alone.
    if (getNumFiles() == 1)
        setCurrentFile (document);
    return document;
}

VAudioFile* VAudioEngine::newFile (const juce::String& name, double sampleRate, int numChannels)
{
    // The range is tested before the cast because converting a NaN or an oversized double to int
    // is undefined. Such a rate becomes 0 and isUsableFormat judges that; 44100.5 becomes 44100.
    const int rate = sampleRate > 0.0 && sampleRate <= VAudioFormatLimits::maxSampleRate ? (int) sampleRate : 0;
    if (! VAudioFile::isUsableFormat (rate, numChannels))
        return nullptr;

    auto* document = new VAudioFile ({});
    document->setDisplayName (name);
    VAudioFileInfo info;
    info.codec = codecPCM;
    info.format = formatWAV;
    info.bitsPerSample = 16;
    info.sampleRate = rate;
    info.numChannels = numChannels;
    document->setInfo (info);
    document->setHost (this);
    document->addChangeListener (this);
    document->load();
    document->setStatus (statusReady);
    {
        const juce::ScopedLock sl (filesLock);
        files.add (document);
    }
    notifyFilesChanged();
    return document;
}

// Takes one of three routes: it answers the question a paused run has open for this document,
// closes at once with the answer given, or queues a run that may ask. answerLater means that the
// close has not been decided yet, either because its question is open or because another run is
// ahead of it.
VAudioEngineObserver::CloseAnswer VAudioEngine::closeFile (VAudioFile* file, VAudioEngineObserver::CloseAnswer answer)
{
    // Null would end a take into any document (endRecordingBeforeClose's "all") and start a run.
    if (file == nullptr)
        return answer;
    endRecordingBeforeClose (file);
    if (file != nullptr && file == awaitedAnswer)
    {
        // The answer to the open question: the close that asked it goes on.
        if (answer == VAudioEngineObserver::noAnswer || answer == VAudioEngineObserver::answerLater)
            return VAudioEngineObserver::answerLater;
        // Must be cleared before runCloses, which does nothing while an answer is awaited.
        awaitedAnswer = nullptr;
        VAudioEngineObserver::CloseAnswer result;
        {
            // While this is set, resumeCloses does nothing. A message arriving during closeOne
            // therefore cannot continue the run before its result is recorded.
            const juce::ScopedValueSetter<bool> running (closesRunning, true);
            result = closeOne (file, answer);
            // The front run is the one that asked: runs leave the queue only in runCloses, which
            // stands still while an answer is awaited.
            closeRuns.front()->record (file, result);
        }
        runCloses();
        return result;
    }
    if (answer != VAudioEngineObserver::noAnswer)
    {
        // A close with its answer given (a document closing after its save, say) may be what a
        // waiting close run waits for.
        const auto result = closeOne (file, answer);
        resumeCloses();
        return result;
    }

    auto run = std::make_unique<CloseRun>();
    run->files.add (file);
    const auto ended = startClose (std::move (run));
    return ended != nullptr ? ended->lastResult : VAudioEngineObserver::answerLater;
}

// Returns the answer that took effect, which may differ from the one passed in: an unmodified
// document gives closeWithoutSaving, and a save that is refused gives cancel. After a save answer
// the document may still be open, because its deletion comes through closeRequested.
VAudioEngineObserver::CloseAnswer VAudioEngine::closeOne (VAudioFile* file, VAudioEngineObserver::CloseAnswer answer)
{
    // The lookup compares addresses without touching the document, so a pointer to one already
    // deleted is recognised here.
    if (file == nullptr || indexOfFile (file) < 0)
        return answer;

    endRecordingBeforeClose (file);
    if (file->isModified())
    {
        if (answer == VAudioEngineObserver::noAnswer)
            answer = askFileModified (file);
        if (answer == VAudioEngineObserver::answerLater)
            return answer;

        // A document without a usable path cannot be saved here: its save only asks for a path
        // ("saveAs"), so the close is cancelled and the user asked again after saving.
        if ((answer == VAudioEngineObserver::saveAndClose || answer == VAudioEngineObserver::saveAll)
            && ! file->save (true))
            answer = VAudioEngineObserver::cancel;
    }
    else
    {
        answer = VAudioEngineObserver::closeWithoutSaving;
    }

    // Afterwards the pointer is a mere address: callers may compare it or look it up, but must not
    // use the document.
    if (answer == VAudioEngineObserver::closeWithoutSaving || answer == VAudioEngineObserver::closeAllWithoutSaving)
        removeAndDeleteFile (file);

    return answer;
}

// Keeps the last result for a single close; closing all also collects the saves to wait for and
// the answer to carry on. saveAll or closeAllWithoutSaving spares the next document its question,
// while any other result, including that of an unmodified document, resets it to noAnswer.
void VAudioEngine::CloseRun::record (VAudioFile* file, VAudioEngineObserver::CloseAnswer result)
{
    lastResult = result;
    if (! closingAll)
        return;
    if (result == VAudioEngineObserver::cancel)
        cancelled = true;
    if (result == VAudioEngineObserver::saveAndClose || result == VAudioEngineObserver::saveAll)
        saves.addIfNotAlreadyThere (file);

    if (result == VAudioEngineObserver::closeAllWithoutSaving)
        carried = VAudioEngineObserver::closeAllWithoutSaving;
    else if (result == VAudioEngineObserver::saveAll)
        carried = VAudioEngineObserver::saveAll;
    else
        carried = VAudioEngineObserver::noAnswer;
}

// Cancelling takes precedence over the state of the documents, even if some have closed already.
// The run's pointers may be stale by now, so they are only looked up.
VAudioEngine::CloseAllOutcome VAudioEngine::outcomeOf (const CloseRun& run) const
{
    if (run.cancelled)
        return CloseAllOutcome::cancelled;
    for (auto* file : run.files)
        if (isOpen (file))
            return CloseAllOutcome::documentsLeftOpen;
    return CloseAllOutcome::everyDocumentClosed;
}

// Returns the ended run, or null when it must wait. The new run is alone in the queue when
// runCloses starts here, so the first run to end is this one and not a stranger's.
std::unique_ptr<VAudioEngine::CloseRun> VAudioEngine::startClose (std::unique_ptr<CloseRun> run)
{
    closeRuns.push_back (std::move (run));
    // Another close waits for its answer: this one follows it.
    if (closeRuns.size() > 1)
        return nullptr;
    return runCloses();
}

// Works through the queue until it is empty or something has to be waited for. A return in the
// middle leaves the run at the front with its position kept, so the next call picks up there. Only
// the first run that ended is handed back; a later one reports through its finished callback if it
// has one.
std::unique_ptr<VAudioEngine::CloseRun> VAudioEngine::runCloses()
{
    const juce::ScopedValueSetter<bool> running (closesRunning, true);
    std::unique_ptr<CloseRun> firstEnded;
    while (! closeRuns.empty() && awaitedAnswer == nullptr)
    {
        auto& run = *closeRuns.front();
        while (! run.isDone())
        {
            auto* file = run.files[run.next];
            // The run may have paused since its list was made, and a document can have closed in
            // between. This test must come before isModified, which would use a deleted document.
            if (run.closingAll && ! isOpen (file))
            {
                ++run.next;
                continue;
            }
            if (run.closingAll && file->isModified())
            {
                // A save that closes it runs already (asked by a close of its own): waited for,
                // not asked about again.
                if (file->isCloseAfterSavePending())
                {
                    run.saves.addIfNotAlreadyThere (file);
                    ++run.next;
                    continue;
                }
                // The next question waits for the saves answered before it: one that fails says
                // so in a box first, and the user answers knowing it.
                if (run.carried == VAudioEngineObserver::noAnswer)
                {
                    dropEndedSaves (run);
                    // next has not moved yet, so after the pause this same document is looked at
                    // again, and its question is asked then if it is still needed.
                    if (! run.saves.isEmpty())
                        return firstEnded;
                }
            }
            // Steps on before closing: if the answer comes later, closeFile finishes this document
            // and records the result itself, and the run must then continue with the following
            // one.
            ++run.next;
            const auto result = closeOne (file, run.carried);
            if (result == VAudioEngineObserver::answerLater)
            {
                awaitedAnswer = file;
                return firstEnded;
            }
            run.record (file, result);
        }

        // Closing all ends once its saves have: its outcome says whether they closed everything.
        if (run.closingAll && ! run.cancelled)
        {
            dropEndedSaves (run);
            if (! run.saves.isEmpty())
                return firstEnded;
        }

        // The run leaves the queue before its callback is called, so a callback that starts
        // another close does not queue up behind a run that is already over.
        std::unique_ptr<CloseRun> ended (std::move (closeRuns.front()));
        closeRuns.pop_front();
        if (ended->closingAll)
        {
            ended->outcome = outcomeOf (*ended);
            if (ended->finished)
                ended->finished (ended->outcome);
        }
        if (firstEnded == nullptr)
            firstEnded = std::move (ended);
    }
    return firstEnded;
}

// Harmless to call at any time: it does nothing when no run waits, when the user's answer is still
// open, or when a close is being worked on further up the call stack.
void VAudioEngine::resumeCloses()
{
    if (! closeRuns.empty() && awaitedAnswer == nullptr && ! closesRunning)
        runCloses();
}

// isOpen is tested first because a saved document may be deleted by now, and only an open one can
// be asked about its save.
void VAudioEngine::dropEndedSaves (CloseRun& run) const
{
    // A completed save leaves its close set until the document has closed; a refused, failed or
    // stopped one clears it before its document announces the action's end.
    run.saves.removeIf ([this] (VAudioFile* file) { return ! isOpen (file) || ! file->isCloseAfterSavePending(); });
}

void VAudioEngine::endRecordingBeforeClose (const VAudioFile* file)
{
    // The take ends as Stop ends it, whole in the history, before anything is asked or saved: a
    // save that ran while blocks kept arriving would write the document as it was being changed.
    if (recording.load() && (file == nullptr || file == currentFile.load()))
        stopPlayback();
}

// Detaches the document step by step before deleting it. Observers hear of the cleared current
// document while it still exists, and of the changed list once it is gone.
void VAudioEngine::removeAndDeleteFile (VAudioFile* file)
{
    if (file == currentFile.load())
    {
        stopPlayback();
        // Cleared before the wait on diskStepLock below; the other way round, a new disk step
        // could pick up the document just after the wait.
        currentFile = nullptr;
        setMainTrackFile (nullptr);
        // A disk step that began before currentFile was cleared (a stop at the end, a start being
        // prepared) may still use the document: wait for it to end. Later steps see no document.
        {
            const juce::ScopedLock stepEnded (diskStepLock);
        }
        notifyCurrentFileChanged();
    }

    file->removeChangeListener (this);
    // The list gives up ownership under filesLock, but the deletion happens after the lock is
    // released, since it waits for the document's running action.
    std::unique_ptr<VAudioFile> closing;
    {
        const juce::ScopedLock sl (filesLock);
        files.removeObject (file, false);
        closing.reset (file);
    }
    closing.reset();
    notifyFilesChanged();
}

// The document is deleted by the time this returns, so its own code must not touch it afterwards.
// If the user was still being asked about it, this call serves as the answer.
void VAudioEngine::closeRequested (VAudioFile& file)
{
    closeFile (&file, VAudioEngineObserver::closeWithoutSaving);
}

// The outcome is returned when the run ends within this call, otherwise awaited is returned.
// finished is called in both cases, in the first one before this returns. Documents opened after
// the list is made are not part of the run.
VAudioEngine::CloseAllOutcome VAudioEngine::closeAllFiles (std::function<void (CloseAllOutcome)> finished)
{
    endRecordingBeforeClose (nullptr);
    auto run = std::make_unique<CloseRun>();
    run->closingAll = true;
    run->finished = std::move (finished);
    {
        const juce::ScopedLock sl (filesLock);
        for (auto* file : files)
        {
            // Modified documents go first, so that no unmodified one resets a carried saveAll
            // between them. With b and d modified, the list a, b, c, d becomes d, b, a, c.
            if (file->isModified())
                run->files.insert (0, file);
            else
                run->files.add (file);
        }
    }
    const auto ended = startClose (std::move (run));
    return ended != nullptr && ended->closingAll ? ended->outcome : CloseAllOutcome::awaited;
}

//==============================================================================
void VAudioEngine::setCurrentFile (VAudioFile* file)
{
    if (file == currentFile.load())
        return;

    // Stops while the old document is still current, so that a running take or playback ends in
    // the document it belongs to.
    stopPlayback();
    currentFile = file;
    setMainTrackFile (file);
    if (file != nullptr)
    {
        // Position and loop state belong to the document, so switching back to one restores where
        // it was.
        setPlayPosition (file->getPlayHead());
        setLooping (file->isLooping());
    }
    notifyCurrentFileChanged();
}

void VAudioEngine::setCurrentFileIndex (int index)
{
    // An index outside the list gives null, so -1, for example, leaves no document current.
    if (auto* file = getFile (index))
    {
        setCurrentFile (file);
    }
    else if (currentFile.load() != nullptr)
    {
        stopPlayback();
        currentFile = nullptr;
        setMainTrackFile (nullptr);
        notifyCurrentFileChanged();
    }
}

int VAudioEngine::getNumFiles() const
{
    const juce::ScopedLock sl (filesLock);
    return files.size();
}

// The lock covers the lookup alone; the pointer stays good only until the document is closed.
VAudioFile* VAudioEngine::getFile (int index) const
{
    const juce::ScopedLock sl (filesLock);
    return files[index];
}

int VAudioEngine::indexOfFile (const VAudioFile* file) const
{
    const juce::ScopedLock sl (filesLock);
    return files.indexOf (file);
}

double VAudioEngine::getDeviceSampleRate() const
{
    const juce::ScopedLock sl (deviceLock);
    if (auto* device = deviceManager->getCurrentAudioDevice())
        return device->getCurrentSampleRate();
    return sampleRateWithoutDevice;
}

//==============================================================================
void VAudioEngine::addObserver (VAudioEngineObserver* observer)
{
    observers.add (observer);
}

void VAudioEngine::removeObserver (VAudioEngineObserver* observer)
{
    observers.removeFirstMatchingValue (observer);
}

void VAudioEngine::notifyFilesChanged()
{
    // An observer may remove (and delete) another one; a removed observer hears nothing more.
    for (auto* observer : juce::Array<VAudioEngineObserver*> (observers))
        if (observers.contains (observer))
            observer->audioEngineFilesChanged();
}

void VAudioEngine::notifyCurrentFileChanged()
{
    for (auto* observer : juce::Array<VAudioEngineObserver*> (observers))
        if (observers.contains (observer))
            observer->audioEngineCurrentFileChanged();
}

// The first observer with a real answer decides and later ones are not asked. If none answers, the
// document is saved, so that changes are not dropped silently.
VAudioEngineObserver::CloseAnswer VAudioEngine::askFileModified (VAudioFile* file)
{
    for (auto* observer : juce::Array<VAudioEngineObserver*> (observers))
    {
        if (! observers.contains (observer))
            continue;
        if (const auto answer = observer->audioEngineFileModifiedAlert (file); answer != VAudioEngineObserver::noAnswer)
            return answer;
    }
    return VAudioEngineObserver::saveAndClose;
}

void VAudioEngine::changeMessageCallback (VChangeBroadcaster* source, const juce::String& property)
{
    // Null when the engine itself is the source; observers of status, data or selection changes
    // then receive a null file.
    auto* file = dynamic_cast<VAudioFile*> (source);
    // Works on a copy because a callback may add or remove observers. One removed meanwhile is
    // skipped, and one added hears from the next message on.
    const juce::Array<VAudioEngineObserver*> targets (observers);
    auto each = [this, &targets] (auto&& call)
    {
        for (auto* observer : targets)
            if (observers.contains (observer))
                call (*observer);
    };

    if (property == VPropertyNames::status || property == VPropertyNames::progress)
    {
        each ([file] (auto& o) { o.audioEngineFileStatusChanged (file); });
    }
    else if (property == VPropertyNames::data)
    {
        // Loading and editing announce the same property; the type of the document's newest action
        // tells them apart.
        if (file != nullptr && file->getNewestActionType() == actionLoad)
            each ([file] (auto& o) { o.audioEngineFileLoaded (file); });
        else
            each ([file] (auto& o) { o.audioEngineFileDataChanged (file); });
    }
    else if (property == VPropertyNames::action)
    {
        each ([file] (auto& o) { o.audioEngineActionFinished (file); });
        // A close waiting for a save that its document survived goes on (a failure's box is on
        // its way by now: it was posted before this message).
        resumeCloses();
    }
    else if (property == VPropertyNames::playbackState)
    {
        each ([] (auto& o) { o.audioEnginePlaybackStateChanged(); });
    }
    else if (property == VPropertyNames::recordState)
    {
        each ([] (auto& o) { o.audioEngineRecordStateChanged(); });
    }
    else if (property == VPropertyNames::playHead)
    {
        // Only the current document moves the transport's position, though observers are told
        // about the play head of any.
        if (file != nullptr && file == currentFile.load())
            playPosition = file->getPlayHead();
        each ([] (auto& o) { o.audioEnginePlayHeadChanged(); });
    }
    else if (property == VPropertyNames::selection || property == VPropertyNames::selectionUpdate)
    {
        const bool isUpdate = property == VPropertyNames::selectionUpdate;
        each ([file, isUpdate] (auto& o) { o.audioEngineSelectionChanged (file, isUpdate); });
    }
    else if (property == VPropertyNames::view || property == VPropertyNames::viewUpdate)
    {
        const bool isUpdate = property == VPropertyNames::viewUpdate;
        each ([file, isUpdate] (auto& o) { o.audioEngineViewRangeChanged (file, isUpdate); });
    }
    else if (property == VPropertyNames::saveAs)
    {
        each ([file] (auto& o) { o.audioEngineSaveAsRequested (file); });
    }
}
