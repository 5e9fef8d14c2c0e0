/*
 * Constructs the normalise job, passing the base the untranslated name that getDisplayText looks
 * up.
 */
#include "batch/VNormalizeBatchJob.h"

VNormalizeBatchJob::VNormalizeBatchJob()
    : VBatchJob (normalizeKind)
{
}
