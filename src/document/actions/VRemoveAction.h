#pragma once

#include "document/actions/VAction.h"

/** Takes a range out of the document. Its cache holds only the short crossfade that closes the
    gap; the entry's range is then widened by the crossfade length on both sides. */
class VRemoveAction : public VAction
{
public:
    VRemoveAction (VAudioFile* file, juce::Range<juce::int64> removed);

protected:
    void run() override;
};
