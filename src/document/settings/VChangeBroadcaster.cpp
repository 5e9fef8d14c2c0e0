/*
 * Delivers property changes as one posted message per listener, with a reference-counted anchor
 * between the broadcaster and its messages. Sending takes the listeners from the anchor; delivery
 * looks at the same anchor again to see whether both ends still exist. The anchor's lock guards
 * its owner and listeners on every path.
 */
#include "document/settings/VChangeBroadcaster.h"

struct VChangeBroadcaster::VChangeMessage::Anchor : public juce::ReferenceCountedObject
{
    explicit Anchor (VChangeBroadcaster* ownerIn) : owner (ownerIn) {}

    juce::CriticalSection lock;
    VChangeBroadcaster* owner; // null once the broadcaster is destroyed
    juce::SortedSet<VChangeListener*> listeners;
};

VChangeBroadcaster::VChangeBroadcaster()
    : anchor (new VChangeMessage::Anchor (this))
{
}

// Pending messages may keep the anchor alive after this, and find a null owner. The lock is
// released before the anchor member drops its reference.
VChangeBroadcaster::~VChangeBroadcaster()
{
    const juce::ScopedLock sl (anchor->lock);
    anchor->owner = nullptr;
    anchor->listeners.clear();
}

void VChangeBroadcaster::addChangeListener (VChangeListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (anchor->lock);
    anchor->listeners.add (listener);
}

// Also cancels messages already posted to this listener but not yet delivered, since
// messageCallback looks it up again.
void VChangeBroadcaster::removeChangeListener (VChangeListener* listener)
{
    const juce::ScopedLock sl (anchor->lock);
    anchor->listeners.removeValue (listener);
}

void VChangeBroadcaster::sendChangeMessage (const juce::String& property)
{
    // The lock is held while one send posts, so a listener added or removed concurrently is
    // either wholly in or wholly out of it. A message that cannot be posted deletes itself.
    const juce::ScopedLock sl (anchor->lock);
    for (int i = anchor->listeners.size(); --i >= 0;)
        (new VChangeMessage (anchor, property, anchor->listeners.getUnchecked (i)))->post();
}

VChangeBroadcaster::VChangeMessage::VChangeMessage (juce::ReferenceCountedObjectPtr<Anchor> sourceIn,
                                                    const juce::String& propertyIn,
                                                    VChangeListener* targetIn)
    : source (std::move (sourceIn)), property (propertyIn), target (targetIn)
{
}

// Defined here because releasing the source needs the complete Anchor type.
VChangeBroadcaster::VChangeMessage::~VChangeMessage() = default;

void VChangeBroadcaster::VChangeMessage::messageCallback()
{
    VChangeBroadcaster* broadcaster = nullptr;
    {
        const juce::ScopedLock sl (source->lock);
        if (source->owner == nullptr || ! source->listeners.contains (target))
            return;
        // Copied out so that the lock is free before the listener runs.
        broadcaster = source->owner;
    }
    target->changeMessageCallback (broadcaster, property);
}
