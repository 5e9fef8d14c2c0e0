#pragma once

#include "ui/editor/VUiChangeObserver.h"

/** The process-wide list of VUiChangeObservers, in registration order. The editor and the
    transport bar register in their constructors and unregister in their destructors. Message
    thread only; created on first use and kept until the process ends. */
class VUiChangeObserverHub
{
public:
    static VUiChangeObserverHub& getInstance();

    void addObserver (VUiChangeObserver* observer);
    void removeObserver (VUiChangeObserver* observer);

    /** Nothing for a null file; otherwise every observer, first to last. */
    void sendSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames);
    void sendPlayStartChanged (VAudioFile* file);

private:
    VUiChangeObserverHub() = default;

    juce::Array<VUiChangeObserver*> observers;

    JUCE_DECLARE_NON_COPYABLE (VUiChangeObserverHub)
};
