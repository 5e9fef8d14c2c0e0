#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "document/VAudioFileHost.h"
#include "document/VErrorFunnel.h"
#include "document/engine/VClipboard.h"
#include "document/formats/VAudioFileInfo.h"
#include "document/settings/VChangeBroadcaster.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class VAudioFile;
class VAudioTrack;
class VCopyAction;
class VAudioFormatManager;

/** The program's one audio engine: owns the open documents and knows the current one, keeps the
    recently used files and the audio device manager, runs the close protocol with its observers
    and turns document announcements into observer calls on the message thread.

    Playback and recording plug in here: the transport state below is what documents consult
    (through VAudioFileHost) before and after an edit. The class spans two source files:
    VAudioEngine.cpp holds the documents, the current one, the recent files, the close protocol
    and the announcements to observers; VAudioEngineTransport.cpp holds the transport (start and
    stop, looping, play position, recording, the disk thread, the audio callback and the play
    head). The transport stays members rather than a class of its own because the engine itself
    is the device's callback, the disk thread's owner and the processors' play head, and opening,
    closing and switching documents stop it and hand the main track over under the same locks.
    The clipboard, which needs none of that, is VClipboard.
    All operations run on the message thread unless said otherwise. */
class VAudioEngine : public juce::DeletedAtShutdown,
                     public juce::AudioIODeviceCallback,
                     public VChangeListener,
                     public VChangeBroadcaster,
                     public juce::AudioPlayHead,
                     public VAudioFileHost
{
public:
    static constexpr int maxRecentFiles = 10;
    /** What the user is told when the device went away during a take into that file. */
    static juce::String describeTakeEndedByDeviceLoss (const juce::String& fileName);

    VAudioEngine();
    ~VAudioEngine() override;

    JUCE_DECLARE_SINGLETON (VAudioEngine, false)

    //==============================================================================
    /** Opens an existing file: a new document that starts loading, or null when the path names no
        existing file. The first open document becomes current; the path goes to the recent files. */
    VAudioFile* openFile (const juce::String& path, const VAudioFileInfo& info = {});
    /** An empty document of the given rate (cut to an integer) and channel count, or null for a
        rate or channel count outside what documents support. */
    VAudioFile* newFile (const juce::String& name, double sampleRate, int numChannels);
    /** Runs the close protocol for one document and returns the answer acted on (see
        VAudioEngineObserver::CloseAnswer). With no answer given, a modified document's question
        goes to the observers; answerLater comes back while the question is open (or while another
        close waits for its answer, after which this one runs). The answer to an open question
        comes back through this call with its document. A take recording into the document ends
        first, whole in its history, as Stop ends it, before anything is asked or saved; a take
        into another document goes on. A null document closes nothing: the answer comes back. */
    VAudioEngineObserver::CloseAnswer closeFile (VAudioFile* file, VAudioEngineObserver::CloseAnswer answer);
    /** Closes every document, modified ones first (newest first), an answer "to All" carrying on
        to the documents after it. A running take first ends into its document, whole in its
        history, as Stop ends it. Each question waits until the saves answered before it have
        ended (saved and closed, refused, failed or stopped), so that a failure says so first; a
        document whose save to close runs already is not asked again but waited for. The outcome
        (cancelled, or once every save has ended, whether every document closed) goes to finished
        (when given) once known, and is returned too unless a question or a save is still awaited. */
    using CloseAllOutcome = VAudioEngineObserver::CloseAllOutcome;
    CloseAllOutcome closeAllFiles (std::function<void (CloseAllOutcome)> finished = nullptr);

    void setCurrentFile (VAudioFile* file);
    void setCurrentFileIndex (int index);
    VAudioFile* getCurrentFile() const noexcept { return currentFile.load(); }
    int getNumFiles() const;
    VAudioFile* getFile (int index) const;
    int indexOfFile (const VAudioFile* file) const;
    /** Whether a document held by pointer is still open (null is not). */
    bool isOpen (const VAudioFile* file) const { return file != nullptr && indexOfFile (file) >= 0; }

    //==============================================================================
    juce::StringArray getRecentFiles() const { return recentFiles; }
    /** Moves or inserts the path at the front, keeps at most maxRecentFiles and stores the list in
        the setting "recentFiles". */
    void addRecentFile (const juce::String& path) override;
    /** Drops the entries whose files no longer exist and stores the list when it changed. */
    void removeMissingRecentFiles();

    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    /** Held by every change of the device manager, and while using a device that a change could
        delete: the disk thread's start of playback and its reopening of a lost device, and the
        Audio page of the preferences on the message thread, so that they never overlap. The audio
        callback never takes it. */
    juce::CriticalSection& getDeviceLock() const noexcept { return deviceLock; }
    VAudioFormatManager& getFormatManager() noexcept { return *formatManager; }
    /** The open device's rate, or 44100 without a device. */
    double getDeviceSampleRate() const;
    /** The playback track that carries the current document. */
    VAudioTrack* getMainTrack() const;

    //==============================================================================
    // The clipboard against the current document (VClipboard); message thread.
    bool copy() { auto* file = getCurrentFile(); return file != nullptr && clipboard.copy (*file); }
    bool cut() { auto* file = getCurrentFile(); return file != nullptr && clipboard.cut (*file); }
    bool paste() { auto* file = getCurrentFile(); return file != nullptr && clipboard.paste (*file); }
    void clearClipboard() { clipboard.clear(); }
    std::shared_ptr<VCopyAction> getClipboard() const { return clipboard.get(); }

    //==============================================================================
    void addObserver (VAudioEngineObserver* observer);
    void removeObserver (VAudioEngineObserver* observer);
    void notifyFilesChanged();
    void notifyCurrentFileChanged();
    /** The first answer of the observers, or saveAndClose when none answers. */
    VAudioEngineObserver::CloseAnswer askFileModified (VAudioFile* file);

    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override;

    //==============================================================================
    // Transport: plays, loops and records the current document through the audio device. The
    // disk thread "VAudioEngine Disk Thread" opens the device and prepares the tracks at each
    // start, then refills the idle disk buffer whenever the callback has used one up.
    bool isPlaying() const noexcept { return playing.load(); }
    bool isRecording() const noexcept { return recording.load(); }
    /** True while a start is being prepared on the disk thread. */
    bool isStartPending() const noexcept { return pendingStart.load() != 0; }
    /** Starts playing the current document from the play position when it is ready. */
    void startPlayback();
    /** Any thread: stops playback (ending a recording) and cancels a start being prepared. */
    void stopPlayback();
    void togglePlayback();
    /** A current document with its loop switch on and a non-empty edit range. */
    bool isLooping() const;
    void setLooping (bool shouldLoop);
    void toggleLooping();
    void setPlayPosition (juce::int64 position);
    juce::int64 getPlayPosition() const noexcept { return playPosition.load(); }
    /** Starts recording into the current document at the play position, or ends the recording,
        leaving the play position at the end of the take. A recording that cannot start (no ready
        document, no device, no input) is rolled back. */
    void toggleRecording();
    /** The longest document among the tracks; while recording, plus 3 seconds at the device rate. */
    juce::int64 getTotalLength() const;

    /** The play head of every processor prepared for a document: 120 bpm in 4/4, the play
        position and the transport flags. Any thread; no lock. */
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override;

    //==============================================================================
    // What the documents ask of their owner (VAudioFileHost).
    bool stopPlaybackForAction (VAudioFile& file) override;
    void resumePlaybackAfterAction (VAudioFile& file) override;
    void selectionChanged (VAudioFile& file, juce::Range<juce::int64> selection) override;
    void closeRequested (VAudioFile& file) override;
    bool isPlaybackRunning() const override { return isPlaying(); }
    juce::AudioPlayHead* getPlayHead() override { return this; }
    /** The engine's error funnel: its own handler when set (a batch collects the errors of every
        document it runs on), otherwise a warning box. The transport's errors without a document
        take it too. Any thread. */
    void reportError (const juce::String& title, const juce::String& message) override;
    void setErrorHandler (VErrorFunnel::Handler handler);

    //==============================================================================
    // Audio device thread: renders the tracks and advances the play position. No file access, no
    // allocation, no lock it waits for: it reads what was published for it (the track's prepared
    // rate and length, the document's lock-free selection copy), never a document's lock.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    /** The device closed under the engine (its server went away, or another device was chosen):
        the disk thread ends playback and recording as a stop would. */
    void audioDeviceStopped() override;

private:
    VErrorFunnel errors;

    void restoreDeviceState();
    void readRecentFiles();
    void storeRecentFiles();
    void removeAndDeleteFile (VAudioFile* file);
    /** Ends a recording into the document (any document when null) as Stop does, before a close
        asks about it or saves it. */
    void endRecordingBeforeClose (const VAudioFile* file);

    /** Closes of one document or of all, worked through one after the other: the first runs until
        it is done or waits for the answer to its question or, closing all, for its saves. */
    struct CloseRun
    {
        juce::Array<VAudioFile*> files;
        int next = 0;
        /** Closing all: an answer "to All" carries on, a cancel ends the run. */
        bool closingAll = false;
        VAudioEngineObserver::CloseAnswer carried = VAudioEngineObserver::noAnswer;
        bool cancelled = false;
        /** The answer acted on for the last document (what closing one returns). */
        VAudioEngineObserver::CloseAnswer lastResult = VAudioEngineObserver::noAnswer;
        /** Closing all: set when the run ends. */
        CloseAllOutcome outcome = CloseAllOutcome::awaited;
        /** Closing all: the documents it saves to close, until each save has ended. */
        juce::Array<VAudioFile*> saves;
        std::function<void (CloseAllOutcome)> finished;

        void record (VAudioFile* file, VAudioEngineObserver::CloseAnswer result);
        bool isDone() const { return cancelled || next >= files.size(); }
    };
    /** Queues the run and works through the queue: the first run that ended meanwhile, null when
        the first one waits (the new run may be behind another). */
    std::unique_ptr<CloseRun> startClose (std::unique_ptr<CloseRun>);
    /** Works through the queued closes until one waits for an answer or for its saves; returns
        the first run that ended, null when none did. */
    std::unique_ptr<CloseRun> runCloses();
    /** Goes on with a close waiting for a save, once that save may have ended: the document's
        action message (it survived the save) or its removal (closed after saving, or by hand). */
    void resumeCloses();
    /** Drops the run's saves that have ended: a save ends with its document closed, or with its
        close cleared (refused, failed, stopped). */
    void dropEndedSaves (CloseRun&) const;
    /** Closing all, every question answered: cancelled, or whether its documents all closed. */
    CloseAllOutcome outcomeOf (const CloseRun&) const;
    /** Set while runCloses works, so that the closes it makes itself (and their notices) do not
        start it again from within. */
    bool closesRunning = false;
    /** One document's close with the answer given (noAnswer: ask); answerLater when asked later. */
    VAudioEngineObserver::CloseAnswer closeOne (VAudioFile* file, VAudioEngineObserver::CloseAnswer answer);
    std::deque<std::unique_ptr<CloseRun>> closeRuns;
    /** The document whose question is open, or null. */
    VAudioFile* awaitedAnswer = nullptr;

    juce::Array<VAudioEngineObserver*> observers;
    mutable juce::CriticalSection filesLock;
    juce::OwnedArray<VAudioFile> files;
    std::atomic<VAudioFile*> currentFile { nullptr };
    juce::StringArray recentFiles;

    class DiskThread;
    /** Gives the main track a document, under the tracks' lock that the audio callback holds. */
    void setMainTrackFile (VAudioFile* file);
    void createDiskThread();
    void stopDiskThread();
    void runDiskStep();
    juce::Array<VAudioTrack*> getTracks() const;
    /** What a start of playback needs of the device, read once it runs (at the document's rate
        when it offers it); exists is false without a device. */
    struct DeviceState
    {
        bool exists = false;
        double sampleRate = 0.0;
        int outputs = 0, inputs = 0, bufferSize = 0;
        juce::BigInteger recordInputs;   // which of the callback's inputs are recorded
        bool reopening = false;   // the lost device is being reopened: the start waits for it
    };
    DeviceState prepareDevice (juce::uint32 startId);
    void runFirstStep (juce::uint32 startId);
    void failStart (juce::uint32 startId, const juce::String& message);
    /** Ends a running recording (after playback has stopped) and moves the play position to the
        end of the take; false when none was running. */
    bool endRecording();
    void finishStop();
    /** The open device. One closed under the engine is reopened from its last setup on the
        message thread, once for each start: reopening is set while that is pending. */
    juce::AudioIODevice* getRunningDevice (juce::uint32 startId, bool& reopening);
    class DeviceReopener;
    /** Message thread: deletes the lost device and opens its setup again, then wakes the disk thread. */
    void reopenLostDevice();
    /** Offers the device without hardware when KLANGORN_TEST_AUDIO_DEVICE or the setting
        "testAudioDevice" asks for it; true when it was added. */
    bool addTestDeviceTypeIfRequested();
    /** The play position after a callback of numFrames device frames; carry holds the fraction of
        a document frame left over, in 1/device rate of a frame, from one callback to the next. */
    juce::int64 advancePosition (const VAudioTrack& track, const VAudioFile& file, juce::int64 position,
                                 int numFrames, juce::int64& carry) const noexcept;

    std::atomic<bool> playing { false }, recording { false };
    std::atomic<juce::int64> playPosition { 0 }, readPosition { 0 };
    std::atomic<juce::int64> positionCarry { 0 };   // audio thread; reset by every start
    static constexpr int maxRecordInputs = 31;   // a buffer wraps fewer than 32 channels without allocating
    // Bit k: the callback's input k is one the user chose; set by each start for the callback.
    std::atomic<juce::uint32> recordInputs { ~(juce::uint32) 0 };
    std::atomic<bool> positionLooping { false };
    std::atomic<juce::uint32> pendingStart { 0 }, startCounter { 0 };
    // A stop and the disk thread's switching a prepared start on exclude each other: a stop that
    // came between the start's claim and playing going on would otherwise be lost.
    juce::CriticalSection startCommitLock;
    // Tests only (through VAudioEngineTestSeam): called on the disk thread between a start's
    // claim and playing going on.
    std::function<void()> startClaimedHook;
    // Tests only: called on the audio thread once the tracks have rendered a block, before the
    // block moves the position. Set only while no callback runs.
    std::function<void()> blockRenderedHook;
    friend struct VAudioEngineTestSeam;
    std::atomic<bool> refillRequested { false };
    std::atomic<double> callbackSampleRate { 0.0 };

    mutable juce::CriticalSection tracksLock;
    juce::OwnedArray<VAudioTrack> tracks;
    std::unique_ptr<juce::Thread> diskThread;
    std::atomic<bool> endReached { false };
    std::atomic<bool> deviceStopped { false };
    std::atomic<bool> reconfiguringDevice { false };   // the disk thread changes the device itself
    // Held by the disk thread for each step: a step may still use the current document it read
    // before a close cleared it, so the close takes this once before deleting the document.
    juce::CriticalSection diskStepLock;
    std::optional<juce::AudioDeviceManager::AudioDeviceSetup> lostDeviceSetup;   // under deviceLock
    // A lost device is deleted on the message thread: its JACK client's notification thread may
    // still have posted to the device's message-thread dispatcher, which only that thread may delete.
    std::unique_ptr<juce::AsyncUpdater> deviceReopener;
    std::atomic<bool> reopenInFlight { false };
    juce::uint32 reopenRequestedFor = 0;   // disk thread only: the start that asked for the last reopen

    std::unique_ptr<VAudioFormatManager> formatManager;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    mutable juce::CriticalSection deviceLock;
    VClipboard clipboard;

    JUCE_DECLARE_NON_COPYABLE (VAudioEngine)
};
