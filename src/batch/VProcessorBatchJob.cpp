#include "batch/VProcessorBatchJob.h"

VProcessorBatchJob::VProcessorBatchJob()
    : VBatchJob (processorKind)
{
}
