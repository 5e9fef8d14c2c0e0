#include "ui/editor/VUiChangeObserverHub.h"

void VUiChangeObserver::uiSelectionDragged (VAudioFile*, juce::Range<juce::int64>) {}
void VUiChangeObserver::uiPlayStartChanged (VAudioFile*) {}

VUiChangeObserverHub& VUiChangeObserverHub::getInstance()
{
    // Never deleted: observers may unregister during shut-down in any order.
    static auto* hub = new VUiChangeObserverHub();
    return *hub;
}

void VUiChangeObserverHub::addObserver (VUiChangeObserver* observer)
{
    if (observer != nullptr)
        observers.addIfNotAlreadyThere (observer);
}

void VUiChangeObserverHub::removeObserver (VUiChangeObserver* observer)
{
    observers.removeAllInstancesOf (observer);
}

void VUiChangeObserverHub::sendSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames)
{
    if (file == nullptr)
        return;
    // A copy of the list: an observer may unregister from inside its callback.
    const auto current = observers;
    for (auto* observer : current)
        observer->uiSelectionDragged (file, frames);
}

void VUiChangeObserverHub::sendPlayStartChanged (VAudioFile* file)
{
    if (file == nullptr)
        return;
    const auto current = observers;
    for (auto* observer : current)
        observer->uiPlayStartChanged (file);
}
