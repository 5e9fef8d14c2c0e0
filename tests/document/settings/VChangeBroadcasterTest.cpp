/*
 * Checks when and to whom VChangeBroadcaster delivers its messages. A send only queues work for
 * the message loop, so the tests send first, possibly change the registrations, then call
 * deliverPending() and look at what each RecordingListener has stored. Counts and order are
 * compared, since repeated properties must not be merged. The later tests change the set of
 * listeners, or delete the broadcaster, between send and delivery or during a callback.
 */
#include "KlangornTestSupport.h"

#include "document/settings/VChangeBroadcaster.h"

#include <vector>

namespace
{
// Keeps every call it receives in order of arrival, and can run extra code from inside the
// callback.
struct RecordingListener : public VChangeListener
{
    void changeMessageCallback (VChangeBroadcaster* source, const juce::String& property) override
    {
        // Stored before onCall runs, so a call in which the listener unregisters itself still
        // counts.
        received.push_back ({ source, property });
        if (onCall)
            onCall();
    }

    struct Call { VChangeBroadcaster* source; juce::String property; };
    std::vector<Call> received;
    // Optional: an empty function tests false and is skipped.
    std::function<void()> onCall;
};

// Leaves out the sources so that a whole delivery can be compared with a plain list of names.
std::vector<juce::String> propertiesOf (const RecordingListener& listener)
{
    std::vector<juce::String> result;
    for (auto& c : listener.received)
        result.push_back (c.property);
    return result;
}

// Delivers everything queued so far: a marker message posted last arrives after them.
void deliverPending()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    ASSERT_TRUE (klangorn::test::pumpMessagesUntil ([&done] { return done; }, 5000));
}
} // namespace

TEST (VChangeBroadcaster, EverySendReachesEveryListenerInOrderWithoutCoalescing)
{
    VChangeBroadcaster broadcaster;
    RecordingListener a, b;
    broadcaster.addChangeListener (&a);
    broadcaster.addChangeListener (&b);

    // The same property twice in a row must arrive twice.
    broadcaster.sendChangeMessage ("status");
    broadcaster.sendChangeMessage ("status");
    broadcaster.sendChangeMessage ("data");
    EXPECT_TRUE (a.received.empty()) << "delivery happens later, on the message loop";

    deliverPending();
    const std::vector<juce::String> expected { "status", "status", "data" };
    EXPECT_EQ (propertiesOf (a), expected);
    EXPECT_EQ (propertiesOf (b), expected);
    for (auto& c : a.received)
        EXPECT_EQ (c.source, &broadcaster);
}

TEST (VChangeBroadcaster, SendFromAnotherThreadIsDeliveredOnTheMessageThread)
{
    VChangeBroadcaster broadcaster;
    RecordingListener listener;
    bool onMessageThread = false;
    // Evaluated inside the callback, where the current thread is the one that delivers.
    listener.onCall = [&] { onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); };
    broadcaster.addChangeListener (&listener);

    std::thread sender ([&] { broadcaster.sendChangeMessage ("progress"); });
    // Joined before the marker is posted, so the send from the other thread is already queued
    // ahead of it.
    sender.join();
    deliverPending();
    ASSERT_EQ (propertiesOf (listener), std::vector<juce::String> { "progress" });
    EXPECT_TRUE (onMessageThread);
}

TEST (VChangeBroadcaster, RegistrationRules)
{
    // A listener gets a message only if it is registered both at the send and at the delivery. At
    // the first send these are twice, removed and readded; by the delivery removed has gone, and
    // lateComer has joined too late to count.
    VChangeBroadcaster broadcaster;
    RecordingListener twice, removed, lateComer, readded;

    broadcaster.addChangeListener (&twice);
    broadcaster.addChangeListener (&twice);
    // A null listener has to be ignored, or the delivery below would call through it.
    broadcaster.addChangeListener (nullptr);
    broadcaster.addChangeListener (&removed);
    broadcaster.addChangeListener (&readded);

    broadcaster.sendChangeMessage ("selection");
    broadcaster.removeChangeListener (&removed);      // between send and delivery
    broadcaster.removeChangeListener (&readded);
    broadcaster.addChangeListener (&readded);         // back before delivery
    broadcaster.addChangeListener (&lateComer);       // after the send
    deliverPending();

    EXPECT_EQ (twice.received.size(), 1u) << "a listener added twice is registered once";
    EXPECT_TRUE (removed.received.empty());
    EXPECT_TRUE (lateComer.received.empty());
    // Leaving and coming back before the delivery neither loses the message nor doubles it.
    EXPECT_EQ (readded.received.size(), 1u);

    broadcaster.removeChangeListener (&twice);        // one removal unregisters it
    // This send reaches lateComer, which is registered by now, while the count of twice stays at
    // 1.
    broadcaster.sendChangeMessage ("view");
    deliverPending();
    EXPECT_EQ (twice.received.size(), 1u);
    EXPECT_EQ (lateComer.received.size(), 1u);
}

TEST (VChangeBroadcaster, DeletedBroadcasterDeliversNothing)
{
    RecordingListener listener;
    {
        // The inner scope destroys the broadcaster while both messages are still queued, so the
        // loop later meets messages whose sender is gone.
        VChangeBroadcaster broadcaster;
        broadcaster.addChangeListener (&listener);
        broadcaster.sendChangeMessage ("data");
        broadcaster.sendChangeMessage ("action");
    }
    deliverPending();
    EXPECT_TRUE (listener.received.empty());
}

TEST (VChangeBroadcaster, SendWithoutListenersPostsNothing)
{
    // Nothing to observe but a crash or a stray delivery; a listener added later gets nothing.
    VChangeBroadcaster broadcaster;
    broadcaster.sendChangeMessage ("status");
    RecordingListener listener;
    broadcaster.addChangeListener (&listener);
    deliverPending();
    EXPECT_TRUE (listener.received.empty());
}

TEST (VChangeBroadcaster, ListenerMayRemoveItselfAndOthersDuringCallback)
{
    VChangeBroadcaster broadcaster;
    RecordingListener first, second;
    // Within one send the listeners are called in a fixed order; whichever runs first removes both.
    auto removeBoth = [&] {
        // Runs while the broadcaster is still delivering, so the removal has to take effect on the
        // listeners not yet called.
        broadcaster.removeChangeListener (&first);
        broadcaster.removeChangeListener (&second);
    };
    first.onCall = removeBoth;
    second.onCall = removeBoth;
    broadcaster.addChangeListener (&first);
    broadcaster.addChangeListener (&second);
    broadcaster.sendChangeMessage ("status");
    deliverPending();
    // The sum is tested because either listener may come first: 1 + 0 and 0 + 1 both pass, while 2
    // would mean that a removed listener was still called.
    EXPECT_EQ (first.received.size() + second.received.size(), 1u);
}
