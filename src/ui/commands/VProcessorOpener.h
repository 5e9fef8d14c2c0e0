#pragma once

#include "processors/core/VAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VAudioProcessorFactory;
class VProcessorBatchJob;

/** The one way the interface opens a processor's window, whoever asks (the menu bar's processor
    and plug-in items, the transport bar's quick buttons, Generate Noise, a batch job's Configure):
    a built-in processor by its identifier, a plug-in by its description. A plug-in opens only when
    it is usable (VAudioProcessorFactory::findAvailablePlugin: the known list's entry of that
    identity, wherever the list now keeps it, with its file present and not excluded by a scan);
    otherwise one box names it and no window opens. A plug-in loads asynchronously and its window opens when it is ready, unless the
    host or the batch job went meanwhile. The window itself is its host's. The application owns the
    opener and hands it to the views in VUiContext. Message thread only. */
class VProcessorOpener
{
public:
    /** What opens the windows: the main view's floating windows. */
    class Host
    {
    public:
        virtual ~Host() = default;
        /** Opens the processor's window on the current file, in batch mode for a job; a null
            processor is made from the identifier. */
        virtual void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr processor, VProcessorBatchJob* job) = 0;
    };

    explicit VProcessorOpener (VAudioProcessorFactory& factory);
    ~VProcessorOpener();

    /** The host the windows open in; null detaches (a host detaches itself when it goes). */
    void setHost (Host* host) noexcept { windowHost = host; }
    Host* getHost() const noexcept { return windowHost; }

    /** Opens a built-in processor, for a batch job when one is given. */
    void open (const juce::String& identifier, VProcessorBatchJob* job = nullptr);
    /** Opens a plug-in, for a batch job when one is given; false (and the box) when it is not
        usable. */
    bool open (const juce::PluginDescription& plugin, VProcessorBatchJob* job = nullptr);

private:
    VAudioProcessorFactory& factory;
    Host* windowHost = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VProcessorOpener)
    JUCE_DECLARE_NON_COPYABLE (VProcessorOpener)
};
