#include "plugins/VPluginScanCoordinator.h"

#include "document/VSettingKeys.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VPluginScanProtocol.h"

using namespace VPluginScanProtocol;

VPluginScanCoordinator::VPluginScanCoordinator (juce::KnownPluginList& listToUpdate, juce::PropertiesFile* properties,
                                                const juce::File& crashListFile, const juce::String& format,
                                                const juce::StringArray& paths, NotRespondingSignal notResponding)
    : list (listToUpdate),
      propertiesToUse (properties),
      crashList (crashListFile),
      formatName (format),
      searchPaths (paths),
      fileTimeoutMs (getFileResponseTimeoutMs()),
      notRespondingSignal (std::move (notResponding))
{
    // Made here, so the connection thread only copies it.
    self = this;
}

VPluginScanCoordinator::~VPluginScanCoordinator()
{
    stopTimer();
    // Ends the child and the connection thread while this object is whole; a child inside a
    // plug-in would not hear the request to quit.
    killWorkerProcess (fileUnderTest.isEmpty());
}

bool VPluginScanCoordinator::launch (const juce::File& executableToUse)
{
    executable = executableToUse;
    ++childNumber;
    fileUnderTest.clear();
    // A program that is not there would only be noticed by the connection's time-out.
    if (! executable.existsAsFile() || ! launchWorkerProcess (executable, childIdentifier, connectionTimeoutMs))
        return false;
    startTimer (watchdogIntervalMs);
    return true;
}

void VPluginScanCoordinator::handleMessageFromWorker (const juce::MemoryBlock& bytes)
{
    auto message = decodeScanMessage (bytes);
    auto target = self;
    const int child = childNumber.load();
    juce::MessageManager::callAsync ([target, message, child]
    {
        if (auto* master = target.get(); master != nullptr && master->childNumber.load() == child)
            master->handleMessage (message);
    });
}

void VPluginScanCoordinator::handleConnectionLost()
{
    auto target = self;
    const int child = childNumber.load();
    juce::MessageManager::callAsync ([target, child]
    {
        if (auto* master = target.get(); master != nullptr && master->childNumber.load() == child)
            master->childLost();
    });
}

void VPluginScanCoordinator::childLost()
{
    if (finished)
        return;
    if (fileUnderTest.isNotEmpty() && ! cancelRequested)
    {
        excludeFileUnderTestAndGoOn (Reason::crashed);
        return;
    }
    connectionLost = true;
    finish();
}

void VPluginScanCoordinator::timerCallback()
{
    if (finished)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (cancelRequested)
    {
        if (now - cancelRequestedAt < (juce::uint32) cancelAnswerTimeoutMs)
            return;
        // The child is stuck in a plug-in: it is ended, and the file is not blamed for the
        // user's impatience (the next scan gives it its full time).
        if (fileUnderTest.isNotEmpty())
            removeFromCrashList (crashList, fileUnderTest);
        killWorkerProcess (false);
        finish();
        return;
    }

    if (fileUnderTest.isNotEmpty()
        && (now - fileUnderTestSince >= (juce::uint32) fileTimeoutMs || (notRespondingSignal && notRespondingSignal (fileUnderTest))))
        treatFileUnderTestAsNotResponding();
}

void VPluginScanCoordinator::treatFileUnderTestAsNotResponding()
{
    if (finished || cancelRequested || fileUnderTest.isEmpty() || list.getBlacklistedFiles().contains (fileUnderTest))
        return;
    excludeFileUnderTestAndGoOn (Reason::didNotRespond);
}

void VPluginScanCoordinator::excludeFileUnderTestAndGoOn (const char* reason)
{
    const auto file = fileUnderTest;
    killWorkerProcess (false);
    exclude (file, reason);

    // The new child reads the list with the file excluded and passes over what is listed already.
    if (! launch (executable))
    {
        connectionLost = true;
        finish();
    }
}

void VPluginScanCoordinator::exclude (const juce::String& file, const juce::String& reason)
{
    excluded.set (file, reason);
    auto* properties = propertiesToUse;
    if (properties != nullptr)
    {
        // The child may have saved more than it told us before it went.
        properties->reload();
        if (auto xml = properties->getXmlValue (VSettingKeys::pluginList))
            list.recreateFromXml (*xml);
    }
    list.addToBlacklist (file);

    if (properties != nullptr)
    {
        auto reasons = readExclusionReasons (*properties);
        reasons.set (file, reason);
        writeExclusionReasons (*properties, reasons);
        if (auto xml = list.createXml())
            properties->setValue (VSettingKeys::pluginList, xml.get());
        // Recorded in the list now; in the crash list it would come back without its reason.
        if (properties->saveIfNeeded())
            removeFromCrashList (crashList, file);
    }
}

void VPluginScanCoordinator::finish()
{
    if (finished)
        return;
    finished = true;
    stopTimer();
    fileUnderTest.clear();
    sendChangeMessage (finishedProperty);
}

void VPluginScanCoordinator::handleMessage (const juce::ValueTree& message)
{
    if (finished)
        return;

    const auto status = message.getProperty (Property::status).toString();

    if (status.startsWith (Status::finished))
    {
        for (const auto& file : readList (message, Property::numFailedPlugins, Property::failedPlugin, maxFailedPlugins))
            failedSoFar.addIfNotAlreadyThere (file);
        if (status == Status::finishedOnCancel)
            send (makeMessage (messageType, Status::finishedOnCancelReceived));
        finish();
    }
    else if (status == Status::loading)
    {
        fileUnderTest = message.getProperty (Property::pluginFile).toString();
        fileUnderTestSince = juce::Time::getMillisecondCounter();
        // The window names the file that is being tested, not the last one that came back.
        pluginBeingScanned = juce::File::isAbsolutePath (fileUnderTest) ? juce::File (fileUnderTest).getFileName()
                                                                              : fileUnderTest;
        sendChangeMessage (updateProgressProperty);
    }
    else if (status == Status::excluded)
    {
        // The child has saved it in the list file already.
        excluded.set (message.getProperty (Property::pluginFile).toString(), message.getProperty (Property::reason).toString());
    }
    else if (status == Status::testing)
    {
        fileUnderTest.clear();
        pluginBeingScanned = message.getProperty (Property::pluginName).toString();
        progress = message.getProperty (Property::progress).toString().getDoubleValue();
        sendChangeMessage (updateProgressProperty);
    }
    else if (status == Status::helloWorld)
    {
        connectionLost = false;
        auto init = makeMessage (messageType, Status::init);
        init.setProperty (Property::pluginType, formatName, nullptr);
        writeList (init, Property::numSearchPaths, Property::searchPath, searchPaths, false);
        send (init);
    }
    else if (status == Status::listUpdate)
    {
        if (auto* properties = propertiesToUse)
        {
            properties->reload();
            if (auto xml = properties->getXmlValue (VSettingKeys::pluginList))
                list.recreateFromXml (*xml);
        }
    }
}

void VPluginScanCoordinator::sendCancel()
{
    if (! cancelRequested)
    {
        cancelRequested = true;
        cancelRequestedAt = juce::Time::getMillisecondCounter();
    }
    if (! connectionLost)
        send (makeMessage (messageType, Status::cancel));
}

void VPluginScanCoordinator::send (const juce::ValueTree& message)
{
    sendMessageToWorker (encodeScanMessage (message));
}
