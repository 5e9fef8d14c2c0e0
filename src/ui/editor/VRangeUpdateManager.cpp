/*
 * Queues the range updates that views post and hands them to the owner in batches. postUpdate
 * either applies the queue at once or starts the timer, whose callback applies what has gathered.
 * Both paths end in applyPendingUpdates, which thins the batch before the owner sees it.
 */
#include "ui/editor/VRangeUpdateManager.h"

#include "document/engine/VAudioEngine.h"

VRangeUpdateManager::VRangeUpdateManager (Owner& ownerToUse, VUiContext& contextToUse) : context (contextToUse), owner (ownerToUse) {}

VRangeUpdateManager::~VRangeUpdateManager()
{
    stopTimer();
}

void VRangeUpdateManager::postUpdate (const RangeUpdate& update)
{
    JUCE_ASSERT_MESSAGE_THREAD
    queue.add (update);
    if (isTimerRunning())
        return;
    if (update.delay <= 0)
        applyPendingUpdates();
    else
        startTimer (update.delay);
}

void VRangeUpdateManager::timerCallback()
{
    if (! queue.isEmpty())
    {
        applyPendingUpdates();
        stopTimer();
    }
}

void VRangeUpdateManager::applyPendingUpdates()
{
    juce::Array<RangeUpdate> batch;
    // Swapping empties the queue first, so an update posted from within applyRangeUpdate cannot
    // alter the batch being walked.
    batch.swapWith (queue);

    juce::Array<RangeUpdate> kept;
    // Walking backwards keeps the last post of each type: Selection A, VisibleRange B, Selection C
    // leaves C, then B.
    for (int i = batch.size(); --i >= 0;)
    {
        const auto& update = batch.getReference (i);
        const bool seen = std::any_of (kept.begin(), kept.end(),
                                       [&update] (const RangeUpdate& k) { return k.type == update.type; });
        if (! seen)
            kept.add (update);
    }

    const bool hasVisibleRange = std::any_of (kept.begin(), kept.end(),
                                              [] (const RangeUpdate& k) { return k.type == VisibleRange; });
    if (hasVisibleRange)
        kept.removeIf ([] (const RangeUpdate& k) { return k.type == PlaybackScroll; });

    for (const auto& update : kept)
        owner.applyRangeUpdate (update);
}

bool VRangeUpdateManager::hasPendingUpdates() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return ! queue.isEmpty();
}

juce::int64 VRangeUpdateManager::getTotalLength() const
{
    return context.engine.isRecording() ? recordingLength : context.engine.getTotalLength();
}

void VRangeUpdateManager::extendRecordingLength (double sampleRate)
{
    // The cast drops any fraction of a frame; at 44100 Hz each call adds 5 * 44100 = 220500.
    recordingLength += (juce::int64) (recordingExtensionSeconds * sampleRate);
}
