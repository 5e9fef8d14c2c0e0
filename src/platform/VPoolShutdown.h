#pragma once

#include <juce_core/juce_core.h>

/** Ends the threads of a pool that has no jobs left, waiting for them however long it takes.

    A pool's destructor gives each thread half a second to leave and then kills it; a thread still
    deleting its last job, or not scheduled in time on a loaded machine, dies inside a catch-all
    and the process aborts. After this call the destructor finds every thread gone.
    Call it after removeAllJobs, from a thread that is not one of the pool's. */
void stopPoolThreadsWithoutKilling (juce::ThreadPool& pool);
