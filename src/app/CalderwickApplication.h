#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class VAudioProcessorFactory;
class VFileOpener;
class VProcessorOpener;
class VMainWindow;
class VQuitSequence;
class VMenuCommands;
struct VUiContext;
class VSingleInstanceLock;
class VTestProbe;
class VXEventWaker;

/** The application object. A start without arguments takes the per-user single-instance lock, or
    hands over and ends at once while another copy holds it; a start with file or folder arguments
    runs as an independent copy that opens them; the plug-in scan child runs without any window.
    Every quit request (close button, "Exit", SIGINT, SIGTERM, the session) goes to the quit
    sequence (VQuitSequence), which asks the save questions and ends the message loop or keeps
    the program running. */
class CalderwickApplication : public juce::JUCEApplication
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

    /** The paths named on a command line, made absolute against the working folder. */
    static juce::StringArray getPathArguments (const juce::StringArray& arguments, const juce::File& workingFolder);

private:
    /** Names the command line's paths that opened nothing, on stderr and, each with its cause, in
        the engine's error box. */
    static void reportPathsNotOpened (const juce::StringArray& paths);
    /** Names a command line's path that opened nothing, or whose file could not be read, on stderr,
        with the reason the box gives on the next line. */
    static void reportCannotOpen (const juce::String& path, const juce::String& reason);

    std::unique_ptr<VSingleInstanceLock> instanceLock;
    std::unique_ptr<VXEventWaker> xEventWaker;
    // The processor factory, the commands behind the menu bar and the keys, the one way to open
    // files and the one to open processor windows, and the context that hands them, the engine and
    // the settings to every view; all outlive the main window.
    std::unique_ptr<VAudioProcessorFactory> processorFactory;
    std::unique_ptr<VMenuCommands> menuCommands;
    std::unique_ptr<VFileOpener> fileOpener;
    std::unique_ptr<VProcessorOpener> processorOpener;
    std::unique_ptr<VUiContext> uiContext;
    std::unique_ptr<VMainWindow> mainWindow;
    std::unique_ptr<VQuitSequence> quitSequence;
    std::unique_ptr<juce::Timer> autoQuitTimer;
    std::unique_ptr<VTestProbe> probe;
    // Only a copy that opened its window touched the desktop; a scan child or a copy that handed
    // over must not create one while it shuts down (an X connection and timers at exit).
    bool desktopInUse = false;
};
