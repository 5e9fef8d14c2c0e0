#pragma once

#include "document/actions/VAction.h"
#include "document/actions/VActionProcessor.h"

/** Runs a processor over a range and crossfades the result into the untouched audio at both ends.
    The entry replaces its replaced range by the processed frames, which may be more or fewer
    (an offline processor may change the length). */
class VProcessAction : public VAction
{
public:
    VProcessAction (VAudioFile* file, VActionProcessor* processor, juce::Range<juce::int64> processed);

protected:
    void run() override;

    VActionProcessor::Ptr processor;

private:
    /** Reads frames at any position: what lies before the file start or past its end is silence.
        False (and the action failed) when the document cannot deliver its frames. */
    bool readPadded (juce::AudioBuffer<float>& buffer, juce::int64 position, juce::int64 fileLength);
};
