#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The messages between the plug-in list page and its scan child: one value tree per message,
    named by its "Status", in the framework's binary value-tree form. Names are defined once here
    for both sides. */
namespace VPluginScanProtocol
{
/** Command-line identifier of the scan child. */
inline constexpr const char* childIdentifier = "VPluginScan";
/** The crash list ("dead-man's pedal") beside "PluginList.xml". */
inline constexpr const char* crashListFileName = "PluginCrashList";
/** Connection time-out in ms; 0 is the framework's default of 8000 ms. */
inline constexpr int connectionTimeoutMs = 0;

/** How long the child may spend on one file (loading it, its first blocks of audio, its state)
    before the parent ends it and excludes the file. */
inline constexpr int fileResponseTimeoutMs = 20000;
/** Overrides fileResponseTimeoutMs (tests run hanging plug-ins and need no 20 s per file). */
inline constexpr const char* fileResponseTimeoutVariable = "KLANGORN_SCAN_FILE_TIMEOUT_MS";
/** fileResponseTimeoutMs, or the positive value of that environment variable. */
int getFileResponseTimeoutMs();
/** Names a file (for tests of the program): a file under test whose full path is a line of it
    counts as not responding at once, whatever its time-out. A test so ends a hanging plug-in on
    its own signal rather than on a clock that a slow machine may outrun. The program only reads
    the file; the test that writes it takes its lines out. */
inline constexpr const char* timedOutFilesVariable = "KLANGORN_SCAN_TIMED_OUT_FILES";
/** Whether that file names the file under test; none when the variable names no file. */
std::function<bool (const juce::String& file)> getTimedOutFilesSignal();
/** How long a cancelled child gets to answer before it is ended. */
inline constexpr int cancelAnswerTimeoutMs = 300;

/** Reasons for an exclusion, stored as they stand and shown translated. */
namespace Reason
{
inline constexpr const char* didNotRespond = "did not respond";
inline constexpr const char* crashed = "crashed";
inline constexpr const char* threw = "threw an exception";
} // namespace Reason

inline constexpr const char* messageType = "MESSAGE";
inline constexpr const char* replyType = "REPLY";

namespace Status
{
inline constexpr const char* init = "Init";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* finishedOnCancelReceived = "FinishedOnCancelReiceived";
inline constexpr const char* helloWorld = "HelloWorld";
inline constexpr const char* testing = "Testing";
inline constexpr const char* listUpdate = "ListUpdate";
inline constexpr const char* finished = "Finished";
inline constexpr const char* finishedOnCancel = "FinishedOnCancel";
/** Child to parent, before it loads a file: "PluginFile" is the file's full path. */
inline constexpr const char* loading = "Loading";
/** Child to parent: it excluded "PluginFile" for "Reason". */
inline constexpr const char* excluded = "Excluded";
} // namespace Status

namespace Property
{
inline constexpr const char* status = "Status";
inline constexpr const char* pluginType = "PluginType";
inline constexpr const char* numSearchPaths = "NumSearchPaths";
inline constexpr const char* searchPath = "SearchPath";
inline constexpr const char* pluginName = "PluginName";
inline constexpr const char* progress = "Progress";
inline constexpr const char* numFailedPlugins = "NumFailedPlugins";
inline constexpr const char* failedPlugin = "FailedPlugin";
inline constexpr const char* pluginFile = "PluginFile";
inline constexpr const char* reason = "Reason";
} // namespace Property

/** Bounds on the numbered entries a receiver reads, whatever count a message claims. */
inline constexpr int maxSearchPaths = 1024;
inline constexpr int maxFailedPlugins = 65536;

/** A message of the given type and status. */
juce::ValueTree makeMessage (const char* type, const char* status);

/** Appends the numbered entries prefix + "0", prefix + "1", ... and the count under countKey. */
void writeList (juce::ValueTree& message, const char* countKey, const char* prefix, const juce::StringArray& items,
                bool countAsText);

/** The numbered entries present, at most min (the count in countKey, limit). */
juce::StringArray readList (const juce::ValueTree& message, const char* countKey, const char* prefix, int limit);
} // namespace VPluginScanProtocol

namespace VPluginScanProtocol
{
/** The reasons kept under VSettingKeys::pluginExclusionReasons: file -> reason (case-sensitive paths). */
juce::StringPairArray readExclusionReasons (juce::PropertiesFile& properties);
void writeExclusionReasons (juce::PropertiesFile& properties, const juce::StringPairArray& reasons);
/** Takes the file out of a dead-man's-pedal file (one path a line). */
void removeFromCrashList (const juce::File& crashList, const juce::String& file);
} // namespace VPluginScanProtocol

/** The message's bytes (the framework's binary value-tree stream). */
juce::MemoryBlock encodeScanMessage (const juce::ValueTree& message);

/** The message back from its bytes; bytes that are not one complete, well-formed message give an
    invalid tree, never a hang or a huge allocation. */
juce::ValueTree decodeScanMessage (const juce::MemoryBlock& bytes);
