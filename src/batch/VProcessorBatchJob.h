#pragma once

#include "batch/VBatchJob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A batch job that runs a processor, built-in or plug-in, over the whole of each file with a
    stored state. The processor window in batch mode replaces that state ("Set for batch job");
    without one the batch takes the processor's "Last used" preset once and keeps it. */
class VProcessorBatchJob : public VBatchJob
{
public:
    VProcessorBatchJob();

    /** A built-in identifier, or "com.quellmooraudio.processor.external." + a plug-in's name;
        empty until set (the batch then skips the job). */
    juce::String processorIdentifier;
    /** A copy of the known list's description of the plug-in; null for a built-in processor. The
        job knows its plug-in by this alone, never by where a menu or the list showed it. */
    std::unique_ptr<juce::PluginDescription> pluginDescription;
    /** The display name: the factory's long name, or the plug-in's name. It also names the
        processor's folder of presets. */
    juce::String processorName;
    /** Exactly what the processor's getStateInformation gives and setStateInformation takes. */
    juce::MemoryBlock settings;

    bool isPlugin() const { return processorIdentifier.contains (".external"); }

    juce::String getDisplayText() const override;

    /** Stores a processor's state; the files started after this get it. */
    void setSettings (const juce::MemoryBlock& state) { settings = state; }

    /** The job, or null for a job of another kind or none. */
    static VProcessorBatchJob* cast (VBatchJob* job) noexcept { return dynamic_cast<VProcessorBatchJob*> (job); }

    /** A weak reference to this job for whatever may outlive it; empty for a job that no
        shared pointer owns. */
    std::weak_ptr<VProcessorBatchJob> weakRef()
    {
        return std::static_pointer_cast<VProcessorBatchJob> (weak_from_this().lock());
    }
};
