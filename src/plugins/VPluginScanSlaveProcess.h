#pragma once

#include "plugins/VVstPluginFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The whole of the scan child: a second copy of the program, started with the identifier
    "VPluginScan", that builds no window and scans the folders its parent names, one file per
    20 ms tick, keeping "PluginList.xml" current and reporting progress and the end of the scan.
    Before it touches a file it names it to the parent ("Loading"), which ends this process when
    the file crashes or hangs it, excludes the file and starts a new child that goes on with the
    rest; the path also stays in "PluginCrashList", which the next child applies. A plug-in whose
    entry point throws is excluded here. Messages are handled on the message thread. */
class VPluginScanSlaveProcess : public juce::ChildProcessWorker,
                                public juce::DeletedAtShutdown,
                                private juce::Timer,
                                private juce::ChangeListener
{
public:
    /** Loads the known list, moves the files of "PluginCrashList" onto its excluded files and
        deletes that file. */
    VPluginScanSlaveProcess();
    ~VPluginScanSlaveProcess() override;

    void handleMessageFromCoordinator (const juce::MemoryBlock& message) override;
    void handleConnectionMade() override;
    /** Quits the application (the process serves nothing else). */
    void handleConnectionLost() override;

    static constexpr int scanIntervalMs = 20;

private:
    void handleMessage (const juce::ValueTree& message);
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sendFinished (const char* status);
    /** Excludes the file from every later scan and tells the parent why. */
    void exclude (const juce::String& file, const char* reason);
    void send (const juce::ValueTree& message);

    juce::FileSearchPath searchPath;
    VVstPluginFormat vstFormat;
    juce::KnownPluginList knownList;
    juce::File crashListFile;
    std::unique_ptr<juce::PluginDirectoryScanner> scanner;
    juce::StringArray filesToScan;
    int nextIndex = 0;   // filesToScan[nextIndex - 1] is scanned next
    bool allowAsync = false;
    double progress = 0.0;
    bool finished = false;
    juce::String currentPluginName;
    bool cancelled = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VPluginScanSlaveProcess)
    JUCE_DECLARE_NON_COPYABLE (VPluginScanSlaveProcess)
};

/** At start-up, before anything else: when the command line names this process as the scan child,
    creates the child (which lives until shut-down) and returns true; the program then builds no
    window and creates no settings or cache folder. False for any other command line. */
bool startPluginScanSlave (const juce::String& commandLine);
