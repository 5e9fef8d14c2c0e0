// Coalescing of range updates and the hub of UI change observers.
#include "EditorTestSupport.h"

#include "ui/editor/VUiChangeObserverHub.h"

using namespace klangorn::test;

namespace
{
using Update = VRangeUpdateManager::RangeUpdate;

// Stands in for the editor and logs what the manager applies, in order. The tests post updates,
// let the message loop run the manager's timer and compare this log: only the newest update of a
// type survives, a batch applies from newest to oldest, and delay 0 applies at once when no timer
// is running.
struct LoggingOwner : VRangeUpdateManager::Owner
{
    void applyRangeUpdate (const Update& update) override { applied.add (update); }
    juce::Array<Update> applied;
};

// A hover has a position rather than a range, so the cases pass it as an empty range with start
// and end equal.
Update make (VRangeUpdateManager::UpdateType type, double start, double end, int delay)
{
    Update u;
    u.type = type;
    u.range = { start, end };
    u.delay = delay;
    return u;
}
} // namespace

TEST (VRangeUpdateManager, CoalescesToTheNewestUpdateOfEachTypeNewestFirst)
{
    struct Case
    {
        const char* name;
        std::vector<Update> posted;
        std::vector<Update> expected;   // in the order applied
    };
    using T = VRangeUpdateManager;
    // Each expected list is the posted one read backwards with the superseded entries left out. In
    // the first case the range from 0.3 comes first as the newest, the selection follows, and the
    // two older visible ranges are gone.
    const Case cases[] = {
        { "three visible ranges and a selection apply as two",
          { make (T::VisibleRange, 0.1, 0.2, 60), make (T::VisibleRange, 0.2, 0.3, 60), make (T::Selection, 0.0, 0.5, 60),
            make (T::VisibleRange, 0.3, 0.4, 60) },
          { make (T::VisibleRange, 0.3, 0.4, 60), make (T::Selection, 0.0, 0.5, 60) } },
        { "a playback scroll gives way to a visible range of the same batch",
          { make (T::PlaybackScroll, 0.5, 0.6, 60), make (T::VisibleRange, 0.1, 0.2, 60) },
          { make (T::VisibleRange, 0.1, 0.2, 60) } },
        { "a page turn is never dropped",
          { make (T::PageTurn, 0.5, 0.6, 60), make (T::VisibleRange, 0.1, 0.2, 60) },
          { make (T::VisibleRange, 0.1, 0.2, 60), make (T::PageTurn, 0.5, 0.6, 60) } },
        { "a hover posted into a running timer applies with its batch",
          { make (T::VisibleRange, 0.1, 0.2, 60), make (T::HoverPosition, 40.0, 40.0, 25) },
          { make (T::HoverPosition, 40.0, 40.0, 25), make (T::VisibleRange, 0.1, 0.2, 60) } },
    };

    for (const auto& c : cases)
    {
        // Each case has its own owner and manager, so nothing pending is carried over. The owner
        // comes first because the manager refers to it until it is destroyed.
        LoggingOwner owner;
        VRangeUpdateManager manager (owner, programUiContext());
        for (const auto& u : c.posted)
            manager.postUpdate (u);
        EXPECT_TRUE (owner.applied.isEmpty()) << c.name << ": nothing applies before the timer";
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! owner.applied.isEmpty(); })) << c.name;
        // Waits longer than the 60 ms of the longest delay, so that a second batch, if there were
        // one, would arrive and upset the size check.
        pumpMessages (80);
        ASSERT_EQ ((size_t) owner.applied.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (owner.applied[(int) i].type, c.expected[i].type) << c.name << ", update " << i;
            EXPECT_EQ (owner.applied[(int) i].range, c.expected[i].range) << c.name << ", update " << i;
        }
    }
}

TEST (VRangeUpdateManager, DelayZeroWithoutARunningTimerAppliesBeforePostReturns)
{
    LoggingOwner owner;
    VRangeUpdateManager manager (owner, programUiContext());
    manager.postUpdate (make (VRangeUpdateManager::Selection, 0.25, 0.75, 0));
    ASSERT_EQ (owner.applied.size(), 1);
    EXPECT_EQ (owner.applied[0].range, juce::Range<double> (0.25, 0.75));
    EXPECT_FALSE (manager.hasPendingUpdates());

    // With a timer running, delay 0 waits for that timer's batch.
    manager.postUpdate (make (VRangeUpdateManager::VisibleRange, 0.0, 0.5, 60));
    manager.postUpdate (make (VRangeUpdateManager::Selection, 0.1, 0.2, 0));
    // Both updates are held back: the visible range started a 60 ms timer, and the selection joins
    // it in spite of its delay of 0. Newest first then puts the selection ahead of the visible
    // range.
    EXPECT_EQ (owner.applied.size(), 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.applied.size() == 3; }));
    EXPECT_EQ (owner.applied[1].type, VRangeUpdateManager::Selection);
    EXPECT_EQ (owner.applied[2].type, VRangeUpdateManager::VisibleRange);
}

TEST (VRangeUpdateManager, AnUpdatePostedWhileABatchAppliesIsNotLost)
{
    struct ReentrantOwner : VRangeUpdateManager::Owner
    {
        void applyRangeUpdate (const Update& update) override
        {
            applied.add (update);
            // Posts only during the first update. Without the size check each applied update would
            // post another one and the exchange would never end.
            if (manager != nullptr && applied.size() == 1)
                manager->postUpdate (make (VRangeUpdateManager::VisibleRange, 0.4, 0.6, 60));
        }
        VRangeUpdateManager* manager = nullptr;
        juce::Array<Update> applied;
    } owner;
    VRangeUpdateManager manager (owner, programUiContext());
    // The owner must exist before the manager, so the pointer back to it can only be set here,
    // before the first post.
    owner.manager = &manager;
    // With delay 0 the first update is applied inside this call, so the owner's own post reaches
    // the manager while it is still working through a batch.
    manager.postUpdate (make (VRangeUpdateManager::Selection, 0.0, 1.0, 0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.applied.size() == 2; }));
    EXPECT_EQ (owner.applied[1].range, juce::Range<double> (0.4, 0.6));
}

TEST (VUiChangeObserverHub, SendsToEveryObserverInOrderAndNothingForANullFile)
{
    struct Observer : VUiChangeObserver
    {
        Observer (juce::StringArray& l, const char* n) : log (l), name (n) {}
        void uiSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames) override
        {
            log.add (juce::String (name) + (file != nullptr ? " dragged " : " null ") + juce::String (frames.getStart())
                     + "-" + juce::String (frames.getEnd()));
        }
        void uiPlayStartChanged (VAudioFile*) override { log.add (juce::String (name) + " playStart"); }
        // Both observers write to one list, which is how the order between them becomes visible.
        juce::StringArray& log;
        const char* name;
    };

    juce::StringArray log;
    Observer first (log, "first"), second (log, "second");
    // The hub is shared by the whole process and the observers live on this stack, so both must be
    // removed before the test returns. The checks are EXPECT, not ASSERT, so that a failure still
    // reaches the removals.
    auto& hub = VUiChangeObserverHub::getInstance();
    hub.addObserver (&first);
    hub.addObserver (&second);

    auto* someFile = reinterpret_cast<VAudioFile*> (&log);   // never dereferenced by the hub
    hub.sendSelectionDragged (nullptr, { 1, 2 });
    hub.sendPlayStartChanged (nullptr);
    EXPECT_TRUE (log.isEmpty());

    hub.sendSelectionDragged (someFile, { 100, 200 });
    hub.sendPlayStartChanged (someFile);
    hub.removeObserver (&first);
    hub.sendPlayStartChanged (someFile);
    hub.removeObserver (&second);
    // Two sends reach both observers, four entries; the third comes after the first observer was
    // removed and adds only the second one's.
    EXPECT_EQ (log, juce::StringArray ({ "first dragged 100-200", "second dragged 100-200", "first playStart",
                                         "second playStart", "second playStart" }));
}
