// The edit operations of VAudioFile: each builds one action and queues it.
#include "document/VAudioFile.h"

#include "document/actions/VCopyAction.h"
#include "document/actions/VInsertAction.h"
#include "document/actions/VNormalizeAction.h"
#include "document/actions/VProcessAction.h"
#include "document/actions/VRemoveAction.h"
#include "document/actions/VSampleEditAction.h"

namespace
{
// For a document with audio the position must fall on an existing frame: with a length of 100, 99
// is accepted and 100 is refused. While the length is zero or below, every position from 0 up is
// accepted, so an empty document can still receive an insert.
bool isInsertPositionAccepted (const VAudioFile& file, juce::int64 position)
{
    const auto length = file.getLength();
    return position >= 0 && (length <= 0 || position < length);
}
} // namespace

void VAudioFile::removeRange (juce::Range<juce::int64> rangeToRemove)
{
    addAction (std::unique_ptr<VAction> (new VRemoveAction (this, rangeToRemove)));
}

void VAudioFile::process (VActionProcessor* processor, juce::Range<juce::int64> rangeToProcess)
{
    // An empty range stands for the whole document. A length of zero or below gives { 0, 0 }, and
    // the action is queued all the same.
    if (rangeToProcess.isEmpty())
        rangeToProcess = { 0, juce::jmax ((juce::int64) 0, getLength()) };
    addAction (std::unique_ptr<VAction> (new VProcessAction (this, processor, rangeToProcess)));
}

void VAudioFile::applyProcessor (VActionProcessor* processor, juce::Range<juce::int64> rangeToProcess,
                                 juce::int64 insertPosition)
{
    // The sign of the position picks the operation: below zero the processor runs over the given
    // range, otherwise it is handed to an insert action and rangeToProcess plays no part.
    if (insertPosition < 0)
    {
        process (processor, rangeToProcess);
        return;
    }

    auto action = std::make_unique<VInsertAction> (this, nullptr, processor);
    // The insert point travels as a range one frame long, so position 500 becomes { 500, 501 }.
    action->setRange ({ insertPosition, insertPosition + 1 });
    addAction (std::move (action));
}

bool VAudioFile::insertCache (VAudioCache* cache, juce::int64 position)
{
    // False means that nothing was queued; true says only that the action was queued, not that it
    // has run.
    if (cache == nullptr || ! isInsertPositionAccepted (*this, position))
        return false;

    auto action = std::make_unique<VInsertAction> (this, cache, nullptr);
    action->setRange ({ position, position + 1 });
    addAction (std::move (action));
    return true;
}

bool VAudioFile::insertClipboard (std::shared_ptr<VCopyAction> clipboard, juce::int64 position)
{
    if (clipboard == nullptr || ! isInsertPositionAccepted (*this, position))
        return false;

    auto action = std::make_unique<VInsertAction> (this, std::move (clipboard));
    action->setRange ({ position, position + 1 });
    addAction (std::move (action));
    return true;
}

void VAudioFile::editSamples (juce::int64 position, const juce::AudioBuffer<float>& samples)
{
    addAction (std::unique_ptr<VAction> (new VSampleEditAction (this, position, samples)));
}

void VAudioFile::normalize (bool channelsIndependent, bool removeDC, float targetMaximum)
{
    addAction (std::unique_ptr<VAction> (new VNormalizeAction (this, channelsIndependent, removeDC, targetMaximum)));
}
