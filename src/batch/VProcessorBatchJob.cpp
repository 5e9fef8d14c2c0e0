#include "batch/VProcessorBatchJob.h"

VProcessorBatchJob::VProcessorBatchJob()
    : VBatchJob (processorKind)
{
}

std::unique_ptr<juce::PluginDescription> VProcessorBatchJob::findPluginIn (const juce::KnownPluginList& list) const
{
    if (pluginDescription == nullptr)
        return nullptr;
    for (const auto& type : list.getTypes())
        if (type.pluginFormatName == pluginDescription->pluginFormatName && type.isDuplicateOf (*pluginDescription))
            return std::make_unique<juce::PluginDescription> (type);
    return nullptr;
}
