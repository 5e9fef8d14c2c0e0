#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** A thread of its own on which an editor recomputes a response curve, so that the message thread
    never waits for a long design or evaluation. The editor hands it jobs; the newest job replaces
    one still waiting (a curve is only worth computing for the latest settings), and after each job
    the worker sends a change message, which reaches the editor's listener on the message thread.

    Destroying the worker stops its thread first, letting a running job finish, so whatever the jobs
    read (filter copies owned by the editor) may be destroyed after the worker. */
class VResponseCurveWorker : public juce::ChangeBroadcaster
{
public:
    /** Starts the thread, named threadName ("Equalizer Thread", ...). */
    explicit VResponseCurveWorker (const juce::String& threadName);
    /** Drops a waiting job, waits for a running one and stops the thread. */
    ~VResponseCurveWorker() override;

    /** Queues job to run on the worker's thread, replacing a job that has not started yet. Never
        waits for a running job; callable from any thread. */
    void request (std::function<void()> job);

    /** True while a job is waiting or running. */
    bool isBusy() const;

    /** The worker's thread, for callers that check where they run. */
    const juce::Thread& getThread() const noexcept;

private:
    class WorkerThread;
    std::unique_ptr<WorkerThread> thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VResponseCurveWorker)
};
