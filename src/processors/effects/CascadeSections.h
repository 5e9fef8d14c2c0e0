#pragma once

#include "processors/filters/VCascadeFilter.h"

/** Runs the second-order sections of cascade filters over whole runs of samples: every section of
    a filter per sample with the state held in registers, and two channels whose filters share
    their coefficients side by side. The arithmetic is DirectFormFilter's, in the same order, so the
    results are identical to calling VCascadeFilter::processSample sample by sample. Audio thread,
    under the owner's lock; allocates nothing.
*/
struct CascadeSections
{
    static constexpr int maxSections = 4;

    /** Whether run can take the filter: 1 to maxSections sections, each of order 2 with coefficients. */
    static bool canRun (const VCascadeFilter& filter) noexcept;
    /** Whether two runnable filters have the same sections with the same coefficients. */
    static bool haveSameCoefficients (const VCascadeFilter& a, const VCascadeFilter& b) noexcept;

    /** The samples through the filter, in place (any filter: others go sample by sample). */
    static void run (VCascadeFilter& filter, double* samples, int numSamples) noexcept;
    /** Two channels' samples through their filters, in place; the filters must pass
        haveSameCoefficients. */
    static void run (VCascadeFilter& filter0, VCascadeFilter& filter1, double* samples0, double* samples1,
                     int numSamples) noexcept;
};
