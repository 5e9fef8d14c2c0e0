#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/** The parent end of a conversation with a juce::ChildProcessWorker in another process: the same
    command line, pipe protocol, start, ping and kill messages as juce::ChildProcessCoordinator, but
    this side owns the child's process id. Ending the conversation ends the child: it is asked to
    quit, then terminated and killed, each step with a time limit, and reaped; only then are the
    pipe and its threads closed, so a child that died, hangs in its own crash handling or never
    answered cannot hold the parent up, and none is left running. */
class VChildProcessCoordinator
{
public:
    VChildProcessCoordinator();
    /** Ends the child as killWorkerProcess does. A subclass whose callbacks use its own members
        must call killWorkerProcess in its own destructor. */
    virtual ~VChildProcessCoordinator();

    /** Creates the pipe, starts `executable --<commandLineUniqueID>:<pipe name>` and waits for it to
        connect. timeoutMs (0: 8000) is how long the child may stay silent before the connection
        counts as lost. False when the child could not be started or did not connect. */
    bool launchWorkerProcess (const juce::File& executable, const juce::String& commandLineUniqueID, int timeoutMs = 0);

    /** Ends the child and the connection (see the class comment); returns within a few seconds
        whatever state the child is in. A child known not to answer (hung) is killed at once when
        askToQuit is false. Call from the thread that launched it. */
    void killWorkerProcess (bool askToQuit = true);

    /** False when no child is connected or the message could not be written. Any thread. */
    bool sendMessageToWorker (const juce::MemoryBlock& message);

    /** The child's process id while one runs, else 0. */
    int getWorkerProcessId() const noexcept;

    /** A message from the child, on the connection's thread. */
    virtual void handleMessageFromWorker (const juce::MemoryBlock& message) = 0;
    /** The child went silent or closed its end; on the connection's or ping thread. */
    virtual void handleConnectionLost() {}

    /** How long the child gets to quit after the kill message, and then after SIGTERM. */
    static constexpr int quitWaitMs = 1000;
    static constexpr int terminateWaitMs = 1000;

private:
    class Connection;
    class Process;

    std::unique_ptr<Process> process;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (VChildProcessCoordinator)
};
