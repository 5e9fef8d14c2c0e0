#pragma once

#include "batch/VBatchJob.h"

/** A batch job that converts each file's sample rate, channel count and bit depth. The batch
    window does not offer it; the engine runs it when it is in the list. */
class VSampleTypeBatchJob : public VBatchJob
{
public:
    VSampleTypeBatchJob();

    /** The job does nothing while the rate is not above 0. */
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    /** VConversionQuality and VDitherType. */
    int quality = 0;
    int dither = 0;
};
