#pragma once

#include "batch/VBatchJob.h"

/** A batch job that normalises each whole file to a peak. */
class VNormalizeBatchJob : public VBatchJob
{
public:
    VNormalizeBatchJob();

    bool channelIndependent = false;
    bool removeDC = false;
    /** Linear peak; the job does nothing while it is not above 0. */
    float targetMaximum = 0.0f;
    /** What the Normalize dialog last returned for this job. */
    juce::HashMap<juce::String, juce::var> values { 101 };
};
