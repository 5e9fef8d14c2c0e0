#include "plugins/VPluginScanSlaveProcess.h"

#include "document/VSettingKeys.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VPluginScanProtocol.h"

using namespace VPluginScanProtocol;

VPluginScanSlaveProcess::VPluginScanSlaveProcess()
{
    auto* settings = VPluginListSettings::getInstance();
    if (auto xml = settings->getXmlValue (VSettingKeys::pluginList))
        knownList.recreateFromXml (*xml);

    knownList.addChangeListener (this);

    crashListFile = settings->getFile().getSiblingFile (crashListFileName);
    juce::PluginDirectoryScanner::applyBlacklistingsFromDeadMansPedal (knownList, crashListFile);
    crashListFile.deleteFile();
}

VPluginScanSlaveProcess::~VPluginScanSlaveProcess()
{
    stopTimer();
    knownList.removeChangeListener (this);
    scanner.reset();
}

void VPluginScanSlaveProcess::handleMessageFromCoordinator (const juce::MemoryBlock& bytes)
{
    // The connection's own thread: the scan state belongs to the message thread.
    auto message = decodeScanMessage (bytes);
    juce::WeakReference<VPluginScanSlaveProcess> self (this);
    juce::MessageManager::callAsync ([self, message]
    {
        if (self != nullptr)
            self->handleMessage (message);
    });
}

void VPluginScanSlaveProcess::handleConnectionMade()
{
    send (makeMessage (replyType, Status::helloWorld));
}

void VPluginScanSlaveProcess::handleConnectionLost()
{
    juce::JUCEApplicationBase::quit();
}

void VPluginScanSlaveProcess::handleMessage (const juce::ValueTree& message)
{
    const auto status = message.getProperty (Property::status).toString();

    if (status == Status::init)
    {
        if (scanner != nullptr)
            return;

        for (const auto& folder : readList (message, Property::numSearchPaths, Property::searchPath, maxSearchPaths))
            if (juce::File::isAbsolutePath (folder))
                searchPath.add (juce::File (folder));

        if (message.getProperty (Property::pluginType).toString() == vstFormat.getName())
        {
            scanner = std::make_unique<juce::PluginDirectoryScanner> (knownList, vstFormat, searchPath, true,
                                                                      crashListFile, allowAsync);
            // The scanner takes the files from the last; the same list here tells which is next.
            filesToScan = vstFormat.searchPathsForPlugins (searchPath, true, allowAsync);
            scanner->setFilesOrIdentifiersToScan (filesToScan);
            nextIndex = filesToScan.size();
        }

        if (scanner != nullptr)
            startTimer (scanIntervalMs);
    }
    else if (status == Status::cancel)
    {
        cancelled = true;
        finished = true;
        sendFinished (Status::finishedOnCancel);
    }
}

void VPluginScanSlaveProcess::timerCallback()
{
    if (! cancelled && scanner != nullptr)
    {
        // The parent is told before the file is touched: if it never comes back, the parent knows
        // which file to blame.
        const auto file = filesToScan[nextIndex - 1];
        if (file.isNotEmpty())
        {
            auto loading = makeMessage (messageType, Status::loading);
            loading.setProperty (Property::pluginFile, file, nullptr);
            send (loading);
        }

        const bool more = scanner->scanNextFile (true, currentPluginName);
        --nextIndex;
        if (file.isNotEmpty() && vstFormat.getLastFileWhoseEntryPointThrew() == file)
            exclude (file, Reason::threw);

        if (more)
        {
            progress = scanner->getProgress();
            if (cancelled)
                stopTimer();
            else
                startTimer (scanIntervalMs);
        }
        else
        {
            finished = true;
        }
    }

    if (finished)
    {
        stopTimer();
        sendFinished (Status::finished);
        return;
    }

    auto message = makeMessage (messageType, Status::testing);
    message.setProperty (Property::pluginName, currentPluginName, nullptr);
    message.setProperty (Property::progress, juce::String (progress), nullptr);
    send (message);
}

void VPluginScanSlaveProcess::exclude (const juce::String& file, const char* reason)
{
    // Listed as excluded, with its reason, before the parent hears of it (the list is saved on
    // its change); while a child runs, only the child writes the list file.
    auto* settings = VPluginListSettings::getInstance();
    auto reasons = readExclusionReasons (*settings);
    reasons.set (file, reason);
    writeExclusionReasons (*settings, reasons);
    knownList.addToBlacklist (file);
    knownList.dispatchPendingMessages();
    auto message = makeMessage (messageType, Status::excluded);
    message.setProperty (Property::pluginFile, file, nullptr);
    message.setProperty (Property::reason, juce::String (reason), nullptr);
    send (message);
}

void VPluginScanSlaveProcess::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &knownList)
        return;

    // The parent rebuilds its list from the file, so it is written before the parent hears of it.
    auto* settings = VPluginListSettings::getInstance();
    if (auto xml = knownList.createXml())
        settings->setValue (VSettingKeys::pluginList, xml.get());
    settings->saveIfNeeded();
    send (makeMessage (replyType, Status::listUpdate));
}

void VPluginScanSlaveProcess::sendFinished (const char* status)
{
    // A change of the last scanned file is still queued; the parent reloads the list on the end
    // of the scan, so the file must hold it by then.
    knownList.dispatchPendingMessages();

    // An excluded file is reported as such, not as failed.
    juce::StringArray failed;
    if (scanner != nullptr)
        for (const auto& file : scanner->getFailedFiles())
            if (! knownList.getBlacklistedFiles().contains (file))
                failed.add (file);

    auto message = makeMessage (replyType, status);
    writeList (message, Property::numFailedPlugins, Property::failedPlugin, failed, true);
    send (message);
}

void VPluginScanSlaveProcess::send (const juce::ValueTree& message)
{
    sendMessageToCoordinator (encodeScanMessage (message));
}

bool startPluginScanSlave (const juce::String& commandLine)
{
    // Only a command line made for the child creates one: the child applies and deletes the
    // crash list at construction, which an ordinary start must not do.
    if (! commandLine.trim().startsWith ("--" + juce::String (childIdentifier) + ":"))
        return false;

    auto slave = std::make_unique<VPluginScanSlaveProcess>();
    if (! slave->initialiseFromCommandLine (commandLine, childIdentifier, connectionTimeoutMs))
        return false;

    slave.release(); // lives until the deleted-at-shutdown clean-up
    return true;
}
