#pragma once

#include "document/VAudioEngineObserver.h"
#include "document/VAudioFileInfo.h"
#include "document/VChangeBroadcaster.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

class VAudioFile;
class VCopyAction;
class VAudioFormatManager;

/** The program's one audio engine: owns the open documents and knows the current one, keeps the
    recently used files and the audio device manager, runs the close protocol with its observers
    and turns document announcements into observer calls on the message thread.

    Playback and recording plug in here: the transport state below is what documents consult
    before and after an edit; the device callback renders silence until a playback track is
    attached. All operations run on the message thread unless said otherwise. */
class VAudioEngine : public juce::DeletedAtShutdown,
                     public juce::AudioIODeviceCallback,
                     public VChangeListener,
                     public VChangeBroadcaster
{
public:
    static constexpr int maxRecentFiles = 10;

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
        VAudioEngineObserver::CloseAnswer). */
    int closeFile (VAudioFile* file, int answer);
    /** Closes every document, modified ones first (newest first): 1 cancelled, 2 saves still
        running (documents close when they finish), 4 all closed. */
    int closeAllFiles();

    void setCurrentFile (VAudioFile* file);
    void setCurrentFileIndex (int index);
    VAudioFile* getCurrentFile() const noexcept { return currentFile.load(); }
    int getNumFiles() const;
    VAudioFile* getFile (int index) const;
    int indexOfFile (const VAudioFile* file) const;

    //==============================================================================
    juce::StringArray getRecentFiles() const { return recentFiles; }
    /** Moves or inserts the path at the front, keeps at most maxRecentFiles and stores the list in
        the setting "recentFiles". */
    void addRecentFile (const juce::String& path);

    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    VAudioFormatManager& getFormatManager() noexcept { return *formatManager; }
    /** The open device's rate, or 44100 without a device. */
    double getDeviceSampleRate() const;

    /** The quit sequence of the application: stores the device state in the setting "audio",
        then closes all files. At 4 quit is called at once; at 2 it is called when the last
        document has closed after its save; at 1 nothing more happens. Returns the answer. */
    int closeAllFilesForQuit (std::function<void()> quit);

    //==============================================================================
    // Clipboard (VAudioEngineClipboard.cpp); message thread.
    /** Copies the current document's selection (all of it, then selected, when nothing is) into a
        new clipboard; the previous clipboard lives on only while a job still uses it. */
    bool copy();
    /** copy(), then removes the selection. */
    bool cut();
    /** Inserts the clipboard at the play head, or in place of the selection. */
    bool paste();
    void clearClipboard();
    std::shared_ptr<VCopyAction> getClipboard() const;

    //==============================================================================
    void addObserver (VAudioEngineObserver* observer);
    void removeObserver (VAudioEngineObserver* observer);
    void notifyFilesChanged();
    void notifyCurrentFileChanged();
    /** The first non-zero answer of the observers, or 2 (save) when none answers. */
    int askFileModified (VAudioFile* file);

    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override;

    //==============================================================================
    // Transport state. Callable from any thread.
    bool isPlaying() const noexcept { return playing.load(); }
    bool isRecording() const noexcept { return recording.load(); }
    void startPlayback();
    void stopPlayback();
    void setPlayPosition (juce::int64 position);
    juce::int64 getPlayPosition() const noexcept { return playPosition.load(); }
    void setLooping (bool shouldLoop);
    bool isLooping() const noexcept { return looping.load(); }

    //==============================================================================
    // Audio device thread: renders silence while no playback track is attached.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    void restoreDeviceState();
    void readRecentFiles();
    void storeRecentFiles();
    void removeAndDeleteFile (VAudioFile* file);
    void quitWhenAllClosed();

    juce::Array<VAudioEngineObserver*> observers;
    mutable juce::CriticalSection filesLock;
    juce::OwnedArray<VAudioFile> files;
    std::atomic<VAudioFile*> currentFile { nullptr };
    juce::StringArray recentFiles;

    std::atomic<bool> playing { false }, recording { false }, looping { false };
    std::atomic<juce::int64> playPosition { 0 };

    std::unique_ptr<VAudioFormatManager> formatManager;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    mutable juce::CriticalSection clipboardLock;
    std::shared_ptr<VCopyAction> clipboard;
    std::function<void()> pendingQuit;

    JUCE_DECLARE_NON_COPYABLE (VAudioEngine)
};
