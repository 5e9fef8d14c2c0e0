/*
 * Runs short shell scripts as workers of VChildProcessCoordinator, none of which ever speaks to
 * it, and checks that the loss is reported and that the kill clears up after them. The pid is read
 * right after the launch, the message loop is pumped until the connection counts as lost, and only
 * then is the worker killed and looked for in the system. A missing program has to fail at the
 * launch instead.
 */
#include "KlangornTestSupport.h"

#include "platform/VChildProcessCoordinator.h"

#include <atomic>
#include <cerrno>
#include <csignal>

using klangorn::test::TempFolder;
using klangorn::test::pumpMessagesUntil;

namespace
{
class RecordingCoordinator : public VChildProcessCoordinator
{
public:
    // Kills here, while the override and the flag still exist, and so also ends the child when an
    // ASSERT leaves a test early.
    ~RecordingCoordinator() override { killWorkerProcess(); }
    void handleMessageFromWorker (const juce::MemoryBlock&) override {}
    void handleConnectionLost() override { lost = true; }
    std::atomic<bool> lost { false };
};

/** The processes of the group (the child and what it started) that still run; a zombie whose
    parent is gone is left to whoever reaps orphans and not counted. */
int livingProcessesInGroup (int group)
{
    int living = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // "pid (name) state ppid pgrp ...": the name may hold spaces, so read after its ")".
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
        if (fields.size() > 2 && fields[2].getIntValue() == group && fields[0] != "Z")
            ++living;
    }
    return living;
}
} // namespace

TEST (VChildProcessCoordinator, EndingTheConversationEndsAndReapsAChildInAnyState)
{
    struct Case
    {
        const char* what;
        const char* script;
    };
    // Ignored signals are inherited, so in the second case both the shell and its sleep ignore
    // SIGTERM; the exec in the first leaves a single process.
    const Case cases[] = {
        { "never connects", "#!/bin/sh\nexec sleep 60\n" },
        { "ignores SIGTERM and started another process", "#!/bin/sh\ntrap '' TERM\nsleep 60\nsleep 60\n" },
        { "died at once", "#!/bin/sh\nexit 3\n" },
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto child = folder["child.sh"];
        ASSERT_TRUE (child.replaceWithText (c.script, false, false, "\n") && child.setExecutePermission (true));
        RecordingCoordinator coordinator;
        ASSERT_TRUE (coordinator.launchWorkerProcess (child, "VChildTest", 1000));
        // Kept in a copy, as the coordinator's own value is 0 after the kill.
        const int pid = coordinator.getWorkerProcessId();
        ASSERT_GT (pid, 0);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return coordinator.lost.load(); }))
            << "a child that says nothing is lost at the time-out";
        coordinator.killWorkerProcess();
        EXPECT_EQ (coordinator.getWorkerProcessId(), 0);
        EXPECT_EQ (livingProcessesInGroup (pid), 0) << "the child and its own children are gone";
        errno = 0;
        // Signal 0 only probes, and it still succeeds for a zombie, so ESRCH shows that the child
        // was waited for.
        EXPECT_TRUE (::kill (pid, 0) != 0 && errno == ESRCH) << "the child itself is reaped";
    }
}

TEST (VChildProcessCoordinator, AMissingProgramIsNotStarted)
{
    TempFolder folder;
    RecordingCoordinator coordinator;
    EXPECT_FALSE (coordinator.launchWorkerProcess (folder["missing"], "VChildTest", 1000));
    EXPECT_EQ (coordinator.getWorkerProcessId(), 0);
}
