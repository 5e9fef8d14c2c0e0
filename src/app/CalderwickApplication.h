#pragma once

#include "document/engine/VAudioEngineObserver.h"

#include <juce_gui_extra/juce_gui_extra.h>

class VAudioProcessorFactory;
class VFileOpener;
class VMainWindow;
class VMenuCommands;
struct VUiContext;
class VSingleInstanceLock;
class VTestProbe;
class VXEventWaker;

/** The application object. A start without arguments takes the per-user single-instance lock, or
    hands over and ends at once while another copy holds it; a start with file or folder arguments
    runs as an independent copy that opens them; the plug-in scan child runs without any window.
    Every quit request (close button, "Exit", SIGINT, SIGTERM, the session) goes through the save
    question; a quit that cannot complete (cancelled, a save that failed, an export dialog closed
    without saving) is abandoned and the program keeps running. */
class CalderwickApplication : public juce::JUCEApplication,
                              public VAudioEngineObserver
{
public:
    CalderwickApplication();
    ~CalderwickApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    void audioEngineFilesChanged() override;
    void audioEngineActionFinished (VAudioFile*) override;

    /** The paths named on a command line, made absolute against the working folder. */
    static juce::StringArray getPathArguments (const juce::StringArray& arguments, const juce::File& workingFolder);

private:
    void abandonQuit (const juce::String& reason);
    /** The rest of a quit once every document's close has an answer. */
    void allFilesClosedForQuit (VAudioEngineObserver::CloseAnswer);
    /** Names the command line's paths that opened nothing, on stderr and in the engine's error box. */
    static void reportPathsNotOpened (const juce::StringArray& paths);
    void saveAsFinished (VAudioFile* file, bool saved);

    std::unique_ptr<VSingleInstanceLock> instanceLock;
    std::unique_ptr<VXEventWaker> xEventWaker;
    // The processor factory, the commands behind the menu bar and the keys, the one way to open
    // files, and the context that hands them, the engine and the settings to every view; all
    // outlive the main window.
    std::unique_ptr<VAudioProcessorFactory> processorFactory;
    std::unique_ptr<VMenuCommands> menuCommands;
    std::unique_ptr<VFileOpener> fileOpener;
    std::unique_ptr<VUiContext> uiContext;
    std::unique_ptr<VMainWindow> mainWindow;
    std::unique_ptr<juce::Timer> autoQuitTimer;
    std::unique_ptr<VTestProbe> probe;
    // Only a copy that opened its window touched the desktop; a scan child or a copy that handed
    // over must not create one while it shuts down (an X connection and timers at exit).
    bool desktopInUse = false;
    bool quitPending = false;
    bool quitInProgress = false;
    VAudioFile* quitAwaitingSaveAs = nullptr;
};
