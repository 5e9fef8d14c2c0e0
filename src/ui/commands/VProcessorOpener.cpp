/*
 * Turns a request for a processor into a window of the attached host. A built-in one goes straight
 * to the host, which makes it from its identifier; a plug-in is looked up, loaded, and handed to
 * the host from the load's callback.
 */
#include "ui/commands/VProcessorOpener.h"

#include "batch/VProcessorBatchJob.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "processors/core/VAudioProcessorFactory.h"

VProcessorOpener::VProcessorOpener (VAudioProcessorFactory& factoryToUse)
    : factory (factoryToUse)
{
}

VProcessorOpener::~VProcessorOpener() = default;

// Without a host, or with an empty identifier, the request is dropped silently.
void VProcessorOpener::open (const juce::String& identifier, VProcessorBatchJob* job)
{
    if (windowHost != nullptr && identifier.isNotEmpty())
        windowHost->openProcessorWindow (identifier, nullptr, job);
}

bool VProcessorOpener::open (const juce::PluginDescription& plugin, VProcessorBatchJob* job)
{
    const auto available = factory.findAvailablePlugin (plugin);
    if (available == nullptr)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, VPlatform::makerName,
                                          factory.describeUnavailablePlugin (plugin));
        return false;
    }

    // The opener, its host and the job may all go while the plug-in loads.
    const bool forJob = job != nullptr;
    factory.createExternalProcessorAndOpenUI (available.get(),
        [self = juce::WeakReference<VProcessorOpener> (this), forJob, weakJob = forJob ? job->weakRef() : std::weak_ptr<VProcessorBatchJob>()]
        (const juce::String& identifier, VAudioProcessor::Ptr processor)
        {
            // Holds the job for the whole callback. A null result alone is ambiguous, since it
            // also comes from a request without a job; forJob tells the two apart.
            const auto held = weakJob.lock();
            if (forJob && (held == nullptr || held->wasRemoved()))
                return;
            if (auto* opener = self.get(); opener != nullptr && opener->windowHost != nullptr)
                opener->windowHost->openProcessorWindow (identifier, std::move (processor), held.get());
        });
    // True means that the load was started, not that a window has opened.
    return true;
}
