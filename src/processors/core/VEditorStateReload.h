#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a processor whose state goes beyond its parameters (a drawn curve, a path) asks of its
    open editor after loading settings or resetting: show that state again. The editor implements
    this; the processor finds it through getActiveEditor(), without knowing the interface above it. */
class VEditorStateReload
{
public:
    virtual ~VEditorStateReload() = default;

    /** Message thread: re-read the processor's state. */
    virtual void processorStateReloaded() = 0;

    /** Tells the processor's open editor, when it has one that listens. Only on the message thread:
        loads elsewhere (batch jobs) run on processors without an editor. */
    static void tellEditorOf (juce::AudioProcessor& processor)
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return;
        if (auto* editor = dynamic_cast<VEditorStateReload*> (processor.getActiveEditor()))
            editor->processorStateReloaded();
    }
};
