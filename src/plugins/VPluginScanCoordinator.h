#pragma once

#include "document/settings/VChangeBroadcaster.h"
#include "platform/VChildProcessCoordinator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** The parent end of the scan protocol: sends "Init" when the child says "HelloWorld", turns the
    child's messages into the scan's state (the plug-in list, the excluded files, the file being
    tested and the progress) and announces "UpdateProgress" and "Finished". It
    watches every file the child names before loading it: a file that crashes the child, keeps it
    busy longer than the file time-out, or is treated as not responding, is excluded (in
    "PluginList.xml", with its reason) and a new child goes on with the rest. A lost child with no
    file to blame, the end of the scan and a cancel the child does not answer in time announce
    "Finished". Messages are handled on the message thread; ending the scan ends the child,
    whatever state it is in. */
class VPluginScanCoordinator : public VChildProcessCoordinator,
                               public VChangeBroadcaster,
                               private juce::Timer
{
public:
    /** Asked on the watchdog's ticks about the file under test: true treats it as not responding. */
    using NotRespondingSignal = std::function<bool (const juce::String& file)>;

    /** The list and properties are those the plug-ins page shows and saves ("PluginList.xml");
        the crash list is the file a child names before it loads a file. */
    VPluginScanCoordinator (juce::KnownPluginList& list, juce::PropertiesFile* properties, const juce::File& crashListFile,
                            const juce::String& formatName, const juce::StringArray& searchPaths,
                            NotRespondingSignal notResponding = {});
    ~VPluginScanCoordinator() override;

    /** Starts a child; false when it cannot be started. */
    bool launch (const juce::File& executable);
    void handleMessageFromWorker (const juce::MemoryBlock& message) override;
    void handleConnectionLost() override;
    /** Asks the child to stop; one that does not answer within cancelAnswerTimeoutMs is ended. */
    void sendCancel();
    /** Ends the child, excludes the file under test as not responding and goes on with the rest,
        as when its time-out has passed. Nothing between files, after a cancel or the end, and for
        a file the list excludes already (the child passes over it without loading it). */
    void treatFileUnderTestAsNotResponding();
    bool hasLostConnection() const noexcept { return connectionLost; }
    /** The files this scan excluded, each with its reason, in the order it met them. */
    const juce::StringPairArray& getExcludedFiles() const noexcept { return excluded; }
    const juce::StringArray& getSearchPaths() const noexcept { return searchPaths; }
    /** The file the child is busy with, empty between files. */
    const juce::String& getFileUnderTest() const noexcept { return fileUnderTest; }
    /** What "UpdateProgress" announces: the plug-in (or file) being tested and the scan's progress. */
    const juce::String& getPluginBeingScanned() const noexcept { return pluginBeingScanned; }
    double getProgress() const noexcept { return progress; }
    /** The files that failed to load, as the children reported them. */
    const juce::StringArray& getFailedFiles() const noexcept { return failedSoFar; }

    static constexpr const char* finishedProperty = "Finished";
    static constexpr const char* updateProgressProperty = "UpdateProgress";
    static constexpr int watchdogIntervalMs = 50;

private:
    void handleMessage (const juce::ValueTree& message);
    void childLost();
    /** Ends the child, excludes the file under test for the reason and starts the next child. */
    void excludeFileUnderTestAndGoOn (const char* reason);
    /** Records the file as excluded in the list and in "PluginList.xml" (only while no child runs). */
    void exclude (const juce::String& file, const juce::String& reason);
    /** Announces "Finished" once. */
    void finish();
    void timerCallback() override;
    void send (const juce::ValueTree& message);

    juce::KnownPluginList& list;
    juce::PropertiesFile* propertiesToUse;
    juce::File crashList;
    juce::String formatName;
    juce::StringArray searchPaths;
    juce::File executable;
    bool connectionLost = false;
    juce::String fileUnderTest;
    juce::uint32 fileUnderTestSince = 0;
    const int fileTimeoutMs;
    const NotRespondingSignal notRespondingSignal;
    bool cancelRequested = false;
    juce::uint32 cancelRequestedAt = 0;
    bool finished = false;
    juce::StringPairArray excluded { false };
    juce::StringArray failedSoFar;
    juce::String pluginBeingScanned;
    double progress = 0.0;
    /** Counts the children; a message or loss of an ended child is dropped. */
    std::atomic<int> childNumber { 0 };
    juce::WeakReference<VPluginScanCoordinator> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VPluginScanCoordinator)
    JUCE_DECLARE_NON_COPYABLE (VPluginScanCoordinator)
};
