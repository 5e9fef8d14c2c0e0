#include "platform/VChildProcessCoordinator.h"
#include "platform/VProcessSpawn.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// What juce::ChildProcessWorker expects of its coordinator.
constexpr int magicConnectionHeader = 0x712baf04;
constexpr const char* startMessage = "__ipc_st";
constexpr const char* killMessage = "__ipc_k_";
constexpr const char* pingMessage = "__ipc_p_";
constexpr size_t specialMessageSize = 8;
constexpr int defaultTimeoutMs = 8000;
constexpr int pingIntervalMs = 1000;
/** How long the connection's and the ping's threads get to end once the pipe is closed; they
    end within a write's or read's time-out, so this is a last resort. */
constexpr int threadStopMs = 10000;
/** How long a killed child gets to be reaped here before a detached thread takes over. */
constexpr int reapWaitMs = 2000;

bool isMessageType (const juce::MemoryBlock& message, const char* type)
{
    return message.matches (type, specialMessageSize);
}
} // namespace

//==============================================================================
/** The child process (see VProcessSpawn) in a process group of its own, so that what it starts
    ends with it; its standard output on /dev/null, its errors where ours go. */
class VChildProcessCoordinator::Process
{
public:
    ~Process() { end (0, 0); }

    bool start (const juce::StringArray& arguments)
    {
        pid = (pid_t) VProcessSpawn::start (arguments, true);
        return pid > 0;
    }

    int getPid() const noexcept { return (int) pid; }

    /** True once the child has ended and been reaped (or was never started). */
    bool hasEnded()
    {
        if (pid <= 0)
            return true;
        int status = 0;
        const pid_t result = waitpid (pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD))
            pid = 0;
        return pid <= 0;
    }

    bool waitForEnd (int timeoutMs)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        while (! hasEnded())
        {
            if (juce::Time::getMillisecondCounter() >= until)
                return false;
            juce::Thread::sleep (5);
        }
        return true;
    }

    /** Waits for the child to quit on its own, then SIGTERM, then SIGKILL, to its whole group. */
    void end (int quitWaitMs, int terminateWaitMs)
    {
        if (waitForEnd (quitWaitMs))
            return;
        ::kill (-pid, SIGTERM);
        if (waitForEnd (terminateWaitMs))
            return;
        ::kill (-pid, SIGKILL);
        if (waitForEnd (reapWaitMs))
            return;
        // Not even SIGKILL has ended it yet (a process in the kernel's uninterruptible wait):
        // reaped when it goes, without holding this thread.
        std::thread ([child = pid]
        {
            int status = 0;
            while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        pid = 0;
    }

private:
    pid_t pid = 0;
};

//==============================================================================
/** The pipe to the worker and the ping that tells whether it is still there: a ping goes out
    every second, and a worker silent for the time-out (or a failed write) loses the connection. */
class VChildProcessCoordinator::Connection : public juce::InterprocessConnection,
                                             private juce::Thread
{
public:
    Connection (VChildProcessCoordinator& ownerToUse, int timeout)
        : juce::InterprocessConnection (false, (juce::uint32) magicConnectionHeader),
          juce::Thread ("VChildProcess ping"),
          owner (ownerToUse),
          timeoutMs (timeout)
    {
        pingReceived();
    }

    ~Connection() override { end(); }

    bool create (const juce::String& pipeName) { return createPipe (pipeName, timeoutMs, true); }
    void startPinging() { startThread (juce::Thread::Priority::low); }
    bool hasHeardFromWorker() const noexcept { return heard.load(); }

    /** Stops the ping and the connection's thread; no callback comes after it. The pipe closes
        first: that ends a ping waiting to write and a read waiting for input, so neither thread
        is stopped by force while it holds the pipe's lock, which would leave the lock held for
        good and the next close waiting on it forever. */
    void end()
    {
        signalThreadShouldExit();
        notify();
        disconnect (threadStopMs, Notify::no);
        stopThread (threadStopMs);
    }

private:
    void connectionMade() override {}
    void connectionLost() override { lose(); }

    void messageReceived (const juce::MemoryBlock& message) override
    {
        pingReceived();
        heard = true;
        if (! isMessageType (message, pingMessage))
            owner.handleMessageFromWorker (message);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (--countdown <= 0 || ! sendMessage ({ pingMessage, specialMessageSize }))
            {
                if (! threadShouldExit())   // a write failing because end() closed the pipe is no loss
                    lose();
                return;
            }
            wait (pingIntervalMs);
        }
    }

    void pingReceived() noexcept { countdown = timeoutMs / 1000 + 1; }

    void lose()
    {
        if (! lost.exchange (true))
            owner.handleConnectionLost();
    }

    VChildProcessCoordinator& owner;
    const int timeoutMs;
    std::atomic<int> countdown { 0 };
    std::atomic<bool> heard { false }, lost { false };
};

//==============================================================================
VChildProcessCoordinator::VChildProcessCoordinator() = default;

VChildProcessCoordinator::~VChildProcessCoordinator()
{
    killWorkerProcess();
}

bool VChildProcessCoordinator::launchWorkerProcess (const juce::File& executable, const juce::String& commandLineUniqueID,
                                                    int timeoutMs)
{
    killWorkerProcess();
    // Checked here: where a spawn runs as a plain fork (under an emulator) a failed exec in the
    // child would still count as started.
    if (! executable.existsAsFile())
        return false;

    const auto pipeName = "p" + juce::String::toHexString (juce::Random().nextInt64());
    auto newConnection = std::make_unique<Connection> (*this, timeoutMs <= 0 ? defaultTimeoutMs : timeoutMs);
    // The pipe exists before the child looks for it.
    if (! newConnection->create (pipeName))
        return false;

    auto newProcess = std::make_unique<Process>();
    if (! newProcess->start ({ executable.getFullPathName(), "--" + commandLineUniqueID + ":" + pipeName }))
        return false;

    process = std::move (newProcess);
    connection = std::move (newConnection);
    connection->startPinging();
    sendMessageToWorker ({ startMessage, specialMessageSize });
    return true;
}

void VChildProcessCoordinator::killWorkerProcess (bool askToQuit)
{
    if (askToQuit && connection != nullptr && process != nullptr && connection->hasHeardFromWorker() && ! process->hasEnded())
        connection->sendMessage ({ killMessage, specialMessageSize });
    // The child goes first: with its end of the pipe closed nothing of ours can wait on it.
    if (process != nullptr)
        process->end (askToQuit ? quitWaitMs : 0, askToQuit ? terminateWaitMs : 0);
    if (connection != nullptr)
        connection->end();
    connection.reset();
    process.reset();
}

bool VChildProcessCoordinator::sendMessageToWorker (const juce::MemoryBlock& message)
{
    return connection != nullptr && connection->sendMessage (message);
}

int VChildProcessCoordinator::getWorkerProcessId() const noexcept
{
    return process != nullptr ? process->getPid() : 0;
}
