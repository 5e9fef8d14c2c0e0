/*
 * Numbers the jobs and tells a job's listeners once that it is gone.
 */
#include "batch/VBatchJob.h"

#include <atomic>

namespace
{
juce::int64 nextJobId()
{
    static std::atomic<juce::int64> counter { 0 };
    // Increments first, so ids start at 1 and 0 is never one.
    return ++counter;
}
}

VBatchJob::VBatchJob (const juce::String& kindName)
    : name (kindName), id (nextJobId())
{
}

juce::String VBatchJob::getDisplayText() const
{
    return TRANS (name);
}

VBatchJob::~VBatchJob()
{
    // Derived parts are already destroyed here, so listeners reached this way may use only the
    // base.
    notifyRemoved();
}

void VBatchJob::notifyRemoved()
{
    if (removed)
        return;

    // Set before the calls, so a listener that calls back in finds nothing to do.
    removed = true;
    listeners.call ([this] (Listener& l) { l.batchJobRemoved (*this); });
}
