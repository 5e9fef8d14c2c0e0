/*
 * Constructs the export job under its kind's name; the base draws the id.
 */
#include "batch/VExportBatchJob.h"

VExportBatchJob::VExportBatchJob()
    : VBatchJob (exportKind)
{
}
