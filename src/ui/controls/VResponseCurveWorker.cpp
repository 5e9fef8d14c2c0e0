/*
 * Runs jobs one at a time on a dedicated thread through a single waiting slot, which a newer job
 * overwrites. The thread takes the slot's job, runs it without holding the lock, then sends a
 * change message through the owner. Slot and running flag share one lock.
 */
#include "VResponseCurveWorker.h"

#include <exception>
#include <utility>

class VResponseCurveWorker::WorkerThread : public juce::Thread
{
public:
    WorkerThread (const juce::String& name, VResponseCurveWorker& ownerToNotify)
        : juce::Thread (name), owner (ownerToNotify)
    {
    }

    void post (std::function<void()> job)
    {
        {
            const juce::ScopedLock sl (jobLock);
            pending = std::move (job);
        }
        wakeUp.signal();
    }

    bool isBusy() const
    {
        const juce::ScopedLock sl (jobLock);
        return running || pending != nullptr;
    }

    void dropPendingJob()
    {
        const juce::ScopedLock sl (jobLock);
        pending = nullptr;
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::function<void()> job;
            {
                const juce::ScopedLock sl (jobLock);
                // A moved-from std::function has an unspecified value, so the slot is cleared
                // explicitly. Setting running under the same lock leaves no moment when a taken
                // job looks idle to isBusy.
                job = std::move (pending);
                pending = nullptr;
                running = job != nullptr;
            }

            if (job == nullptr)
            {
                // The event stays signalled until a wait consumes it, so a post between the check
                // above and this wait is not lost.
                wakeUp.wait (-1);
                continue;
            }

            // An exception leaving the job would skip clearing running and the change message.
            try
            {
                job();
            }
            catch (const std::exception& e)
            {
                DBG ("Response curve job failed: " << e.what());
            }
            catch (...)
            {
                DBG ("Response curve job failed");
            }

            {
                const juce::ScopedLock sl (jobLock);
                running = false;
            }
            owner.sendChangeMessage();
        }
    }

    void stop()
    {
        // The exit flag must precede the signal, or the woken loop could go back to its endless
        // wait.
        dropPendingJob();
        signalThreadShouldExit();
        wakeUp.signal();
        stopThread (-1);
    }

private:
    VResponseCurveWorker& owner;
    juce::CriticalSection jobLock;
    juce::WaitableEvent wakeUp;
    std::function<void()> pending;
    bool running = false;
};

VResponseCurveWorker::VResponseCurveWorker (const juce::String& threadName)
    : thread (std::make_unique<WorkerThread> (threadName, *this))
{
    thread->startThread();
}

VResponseCurveWorker::~VResponseCurveWorker()
{
    thread->stop();
    thread.reset();
}

void VResponseCurveWorker::request (std::function<void()> job)
{
    if (job != nullptr)
        thread->post (std::move (job));
}

bool VResponseCurveWorker::isBusy() const
{
    return thread->isBusy();
}

const juce::Thread& VResponseCurveWorker::getThread() const noexcept
{
    return *thread;
}
