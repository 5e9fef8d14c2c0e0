/*
 * Checks what a batch job guarantees without an engine or an audio file: the empty state it starts
 * in, its id, the single removal notice and the weak reference. Jobs sit in a shared_ptr where a
 * test has to end their life at a chosen moment.
 */
#include "batch/VProcessorBatchJob.h"

#include <gtest/gtest.h>

namespace
{
struct RemovalCounter : VBatchJob::Listener
{
    void batchJobRemoved (VBatchJob&) override { ++count; }
    int count = 0;
};
}

TEST (VBatchJobTest, NewProcessorJobIsEmpty)
{
    VProcessorBatchJob job;
    EXPECT_EQ (job.name, "Processor");
    EXPECT_TRUE (job.processorIdentifier.isEmpty());
    EXPECT_EQ (job.pluginDescription, nullptr);
    EXPECT_TRUE (job.processorName.isEmpty());
    EXPECT_EQ (job.settings.getSize(), 0u);
    EXPECT_FALSE (job.isPlugin());
    EXPECT_FALSE (job.wasRemoved());
}

TEST (VBatchJobTest, IdsAreUniqueAndNeverReused)
{
    juce::int64 firstId = 0;
    {
        // Destroyed before the next two are made, so an id handed back on destruction would show
        // up as a repeat.
        VProcessorBatchJob first;
        firstId = first.getId();
    }
    VProcessorBatchJob second, third;
    EXPECT_NE (second.getId(), firstId);
    EXPECT_NE (third.getId(), firstId);
    EXPECT_NE (second.getId(), third.getId());
}

// A window editing a job must learn once that the job is gone, whether it was removed from the
// list or destroyed with it.
TEST (VBatchJobTest, ListenersAreToldOnceWhenTheJobLeaves)
{
    RemovalCounter counter;
    auto job = std::make_shared<VProcessorBatchJob>();
    job->addListener (&counter);
    job->notifyRemoved();
    job->notifyRemoved();
    EXPECT_EQ (counter.count, 1);
    EXPECT_TRUE (job->wasRemoved());
    job.reset();
    EXPECT_EQ (counter.count, 1);

    RemovalCounter onDestruction;
    auto other = std::make_shared<VProcessorBatchJob>();
    other->addListener (&onDestruction);
    // Nobody called notifyRemoved() here, so destruction itself has to deliver the notice.
    other.reset();
    EXPECT_EQ (onDestruction.count, 1);
}

TEST (VBatchJobTest, WeakReferenceExpiresWithTheJob)
{
    auto job = std::make_shared<VProcessorBatchJob>();
    auto weak = job->weakRef();
    ASSERT_EQ (weak.lock(), job);
    job.reset();
    EXPECT_TRUE (weak.expired());

    // A job on the stack has no shared_ptr owner; weakRef() must then give an expired reference.
    VProcessorBatchJob unowned;
    EXPECT_TRUE (unowned.weakRef().expired());
}
