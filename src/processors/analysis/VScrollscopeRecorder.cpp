#include "processors/analysis/VScrollscopeRecorder.h"

#include <algorithm>

VScrollscopeRecorder::VScrollscopeRecorder (int numTracesToUse)
    : numTraces (std::max (0, numTracesToUse)),
      traceSums ((size_t) numTraces, 0.0),
      minMaxA ((size_t) (2 * defaultNumPoints), 0.0f),
      minMaxB ((size_t) (2 * defaultNumPoints), 0.0f),
      traces ((size_t) numTraces, std::vector<float> ((size_t) defaultNumPoints, 0.0f))
{
}

void VScrollscopeRecorder::push (float a, float b, const float* values) noexcept
{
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

    scroll (minMaxA, lowestA, highestA);
    scroll (minMaxB, lowestB, highestB);
    for (int t = 0; t < numTraces; ++t)
    {
        auto& trace = traces[(size_t) t];
        std::move (trace.begin() + 1, trace.end(), trace.begin());
        trace.back() = (float) (traceSums[(size_t) t] / (double) samplesPerPoint);
    }
    count = 0;
}

void VScrollscopeRecorder::scroll (std::vector<float>& minMax, float lowest, float highest) noexcept
{
    std::move (minMax.begin() + 2, minMax.end(), minMax.begin());
    minMax[minMax.size() - 2] = lowest;
    minMax[minMax.size() - 1] = highest;
}

std::vector<const float*> VScrollscopeRecorder::copyTraces() const
{
    std::vector<const float*> pointers;
    for (const auto& trace : traces)
        pointers.push_back (trace.data());
    return pointers;
}
