/*
 * Pushed values are gathered into one point at a time; a finished point scrolls into the writer's
 * own history, which is then handed over whole. The reader copies the newest handed-over history
 * into its own arrays before returning pointers to them. Writer and reader thus share only the
 * hand-over object.
 */
#include "processors/analysis/VScrollscopeRecorder.h"

#include <algorithm>

VScrollscopeRecorder::VScrollscopeRecorder (int numTracesToUse)
    : numTraces (std::max (0, numTracesToUse)),
      traceSums ((size_t) numTraces, 0.0)
{
    // All sizes are fixed here, since copyHistory writes into its target without resizing it.
    recorded.minMaxA.assign ((size_t) (2 * numPoints), 0.0f);
    recorded.minMaxB.assign ((size_t) (2 * numPoints), 0.0f);
    recorded.traces.assign ((size_t) numTraces, std::vector<float> ((size_t) numPoints, 0.0f));
    handOver.reset (recorded);
    shown = recorded;
}

void VScrollscopeRecorder::push (float a, float b, const float* values) noexcept
{
    // The first push seeds the extremes with real values; starting from 0 would give an
    // all-positive stream a false minimum of 0.
    if (count == 0)
    {
        lowestA = highestA = a;
        lowestB = highestB = b;
        std::fill (traceSums.begin(), traceSums.end(), 0.0);
    }
    else
    {
        lowestA = std::min (lowestA, a);
        highestA = std::max (highestA, a);
        lowestB = std::min (lowestB, b);
        highestB = std::max (highestB, b);
    }
    if (values != nullptr)
        for (int t = 0; t < numTraces; ++t)
            traceSums[(size_t) t] += values[t];

    if (++count < samplesPerPoint)
        return;

    scroll (recorded.minMaxA, lowestA, highestA);
    scroll (recorded.minMaxB, lowestB, highestB);
    for (int t = 0; t < numTraces; ++t)
    {
        auto& trace = recorded.traces[(size_t) t];
        std::move (trace.begin() + 1, trace.end(), trace.begin());
        // The sum is divided by the full point size: 441 pushes adding up to 220.5 give 0.5.
        // Pushes without trace values count as zeros.
        trace.back() = (float) (traceSums[(size_t) t] / (double) samplesPerPoint);
    }
    copyHistory (recorded, handOver.getWriteFrame());
    handOver.publish();
    count = 0;
}

void VScrollscopeRecorder::scroll (std::vector<float>& minMax, float lowest, float highest) noexcept
{
    // With 600 points, floats 2 to 1199 move to 0 to 1197, and the new pair lands at 1198 and
    // 1199.
    std::move (minMax.begin() + 2, minMax.end(), minMax.begin());
    minMax[minMax.size() - 2] = lowest;
    minMax[minMax.size() - 1] = highest;
}

void VScrollscopeRecorder::copyHistory (const History& from, History& to) noexcept
{
    std::copy (from.minMaxA.begin(), from.minMaxA.end(), to.minMaxA.begin());
    std::copy (from.minMaxB.begin(), from.minMaxB.end(), to.minMaxB.begin());
    for (size_t t = 0; t < from.traces.size(); ++t)
        std::copy (from.traces[t].begin(), from.traces[t].end(), to.traces[t].begin());
}

void VScrollscopeRecorder::takeNewest() noexcept
{
    // Copying into the existing arrays keeps earlier pointers valid. Any getter may bring all the
    // arrays forward, so values behind a pointer from one getter can change when another is
    // called.
    if (handOver.acquire())
        copyHistory (handOver.getReadFrame(), shown);
}

const float* VScrollscopeRecorder::getMinMaxA() noexcept
{
    takeNewest();
    return shown.minMaxA.data();
}

const float* VScrollscopeRecorder::getMinMaxB() noexcept
{
    takeNewest();
    return shown.minMaxB.data();
}

std::vector<const float*> VScrollscopeRecorder::copyTraces()
{
    takeNewest();
    std::vector<const float*> pointers;
    for (const auto& trace : shown.traces)
        pointers.push_back (trace.data());
    return pointers;
}
