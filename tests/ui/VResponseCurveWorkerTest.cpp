// The response-curve worker: jobs run on its named thread, the newest waiting job wins, a request
// made while a job runs is picked up after it, and destruction waits for a running job.
#include "KlangornTestSupport.h"

#include "ui/controls/VResponseCurveWorker.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace klangorn::test;

namespace
{
/** Records job names in order and counts the change messages that reach the message thread. */
struct JobLog : juce::ChangeListener
{
    void add (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        names.add (name);
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return names;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++changeMessages;
    }

    std::mutex mutex;
    juce::StringArray names;
    int changeMessages = 0;
};

/** A job that holds the worker's thread until released. */
struct Gate
{
    std::function<void()> job (JobLog& log, const juce::String& name)
    {
        return [this, &log, name]
        {
            entered.signal();
            released.wait (-1);
            log.add (name);
        };
    }

    juce::WaitableEvent entered, released;
};
} // namespace

TEST (VResponseCurveWorker, RunsJobsOnItsNamedThreadAndAnnouncesEachOnTheMessageThread)
{
    JobLog log;
    VResponseCurveWorker worker ("Equalizer Thread");
    worker.addChangeListener (&log);

    std::atomic<bool> onWorkerThread { false };
    worker.request ([&]
    {
        auto* current = juce::Thread::getCurrentThread();
        onWorkerThread = current != nullptr && current->getThreadName() == "Equalizer Thread";
        log.add ("curve");
    });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return log.changeMessages == 1; }));
    EXPECT_TRUE (onWorkerThread.load());
    EXPECT_EQ (log.get(), juce::StringArray ("curve"));
    EXPECT_FALSE (worker.isBusy());
    worker.removeChangeListener (&log);
}

TEST (VResponseCurveWorker, TheNewestWaitingRequestReplacesTheOthersAndRunsAfterTheRunningJob)
{
    JobLog log;
    Gate gate;
    VResponseCurveWorker worker ("TextBookFilter Thread");
    worker.addChangeListener (&log);

    worker.request (gate.job (log, "running"));
    ASSERT_TRUE (gate.entered.wait (5000));

    // Requests made while a job runs return at once (the job is still held) and wait for it.
    for (auto name : { "first", "second", "newest" })
        worker.request ([&log, name] { log.add (name); });
    EXPECT_TRUE (worker.isBusy());
    EXPECT_EQ (log.get(), juce::StringArray());

    gate.released.signal();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! worker.isBusy() && log.get().size() == 2; }));
    pumpMessages (50);
    EXPECT_EQ (log.get(), juce::StringArray ("running", "newest"));
    EXPECT_GE (log.changeMessages, 1);
    worker.removeChangeListener (&log);
}

TEST (VResponseCurveWorker, DestructionLetsTheRunningJobFinishAndDropsTheWaitingOne)
{
    JobLog log;
    Gate gate;
    auto worker = std::make_unique<VResponseCurveWorker> ("Equalizer Thread");

    // The running job reads this vector; it must still be there until the worker is gone.
    auto filterCopy = std::make_unique<std::vector<double>> (1000, 1.0);
    std::atomic<double> sum { 0.0 };
    worker->request ([&, copy = filterCopy.get()]
    {
        gate.entered.signal();
        gate.released.wait (-1);
        double total = 0.0;
        for (auto v : *copy)
            total += v;
        sum = total;
        log.add ("running");
    });
    ASSERT_TRUE (gate.entered.wait (5000));
    worker->request ([&log] { log.add ("waiting"); });

    std::thread releaser ([&gate] { juce::Thread::sleep (100); gate.released.signal(); });
    worker.reset();
    EXPECT_EQ (log.get(), juce::StringArray ("running"));
    EXPECT_DOUBLE_EQ (sum.load(), 1000.0);
    filterCopy.reset();
    releaser.join();
    pumpMessages (50);
}
