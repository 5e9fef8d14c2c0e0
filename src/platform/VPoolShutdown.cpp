#include "VPoolShutdown.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
struct ExitedThreads
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<juce::Thread*> threads;
};

/** Run once by each pool thread: tells it to leave its loop after this job, and says which thread
    it was. A thread that has run it takes no further job. */
class LeaveJob : public juce::ThreadPoolJob
{
public:
    explicit LeaveJob (ExitedThreads& exitedThreads) : ThreadPoolJob ("leave"), exited (exitedThreads) {}

    JobStatus runJob() override
    {
        auto* thread = juce::Thread::getCurrentThread();
        thread->signalThreadShouldExit();
        // Notified under the lock: the caller cannot wake, return and free `exited` before the
        // lock is released, and the job touches nothing of it afterwards.
        const std::lock_guard<std::mutex> lock (exited.mutex);
        exited.threads.push_back (thread);
        exited.changed.notify_all();
        return jobHasFinished;
    }

private:
    ExitedThreads& exited;
};
} // namespace

void stopPoolThreadsWithoutKilling (juce::ThreadPool& pool)
{
    const auto numThreads = (size_t) pool.getNumThreads();
    ExitedThreads exited;
    for (size_t i = 0; i < numThreads; ++i)
        pool.addJob (new LeaveJob (exited), true);

    std::unique_lock<std::mutex> lock (exited.mutex);
    exited.changed.wait (lock, [&] { return exited.threads.size() == numThreads; });
    const auto threads = exited.threads;
    lock.unlock();

    for (auto* thread : threads)
        thread->waitForThreadToExit (-1);
}
