#include "document/actions/VActionProcessor.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace
{
/** Owns a processor until the message thread delivers it; a message that cannot be posted is
    deleted on the posting thread, and the processor with it. */
class ProcessorDeletion : public juce::MessageManager::MessageBase
{
public:
    explicit ProcessorDeletion (VActionProcessor* processorToDelete) : processor (processorToDelete) {}

    void messageCallback() override { processor.reset(); }

private:
    std::unique_ptr<VActionProcessor> processor;
};
} // namespace

void VActionProcessor::destroy (VActionProcessor* processor)
{
    if (processor == nullptr)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        delete processor;
    else
        (new ProcessorDeletion (processor))->post();
}
