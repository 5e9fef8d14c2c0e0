#pragma once

#include <juce_events/juce_events.h>

class VChangeBroadcaster;

/** Receives the property-named change messages of the broadcasters it registered with.
    The destructor unregisters nothing: a listener must remove itself from every broadcaster
    it listens to before it goes. */
class VChangeListener
{
public:
    virtual ~VChangeListener() = default;

    /** Called on the message thread, once per message sent while this listener was registered. */
    virtual void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) = 0;
};

/** Announces that a named property changed. Unlike juce::ChangeBroadcaster nothing is coalesced:
    every send posts one message per registered listener, carrying the property name. Messages
    are delivered on the message thread only while both the broadcaster and the listener are
    still registered; a listener is never called under the broadcaster's lock. */
class VChangeBroadcaster
{
public:
    VChangeBroadcaster();
    virtual ~VChangeBroadcaster();

    /** Registers a listener; one already registered or a null pointer is ignored. */
    void addChangeListener (VChangeListener* listener);
    void removeChangeListener (VChangeListener* listener);

    /** Posts one message per listener; callable from any thread, never calls a listener directly. */
    void sendChangeMessage (const juce::String& property);

    /** One posted message for one listener. It keeps only the broadcaster's anchor alive, not the
        broadcaster: a message whose broadcaster is gone is dropped at delivery. */
    class VChangeMessage : public juce::MessageManager::MessageBase
    {
    public:
        ~VChangeMessage() override;
        void messageCallback() override;

    private:
        friend class VChangeBroadcaster;
        struct Anchor;
        VChangeMessage (juce::ReferenceCountedObjectPtr<Anchor> source, const juce::String& property,
                        VChangeListener* target);

        juce::ReferenceCountedObjectPtr<Anchor> source;
        juce::String property;
        VChangeListener* target;
    };

private:
    // Shared with pending messages: the lock, the listener set and the pointer to the broadcaster,
    // cleared first when the broadcaster is destroyed.
    juce::ReferenceCountedObjectPtr<VChangeMessage::Anchor> anchor;

    JUCE_DECLARE_NON_COPYABLE (VChangeBroadcaster)
};
