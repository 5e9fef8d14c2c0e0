/*
 * Constructs the conversion job under its kind's name, leaving the header's zero defaults.
 */
#include "batch/VSampleTypeBatchJob.h"

VSampleTypeBatchJob::VSampleTypeBatchJob()
    : VBatchJob (sampleTypeKind)
{
}
