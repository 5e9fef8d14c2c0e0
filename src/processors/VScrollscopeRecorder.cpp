/*
 * Condenses a running signal into a scrolling display history. Samples gather in windows of
 * samplesPerPoint; each full window becomes one point, a minimum and maximum for the two signals
 * and a mean for each trace, while the oldest point drops out at the front.
 */
#include "processors/VScrollscopeRecorder.h"

#include <algorithm>

VScrollscopeRecorder::VScrollscopeRecorder (int numTracesToUse)
    : numTraces (std::max (0, numTracesToUse)),
      minMaxA ((size_t) (2 * defaultNumPoints), 0.0f), windowA ((size_t) defaultSamplesPerPoint, 0.0f),
      minMaxB ((size_t) (2 * defaultNumPoints), 0.0f), windowB ((size_t) defaultSamplesPerPoint, 0.0f),
      traces ((size_t) numTraces, std::vector<float> ((size_t) defaultNumPoints, 0.0f)),
      traceWindows ((size_t) numTraces, std::vector<float> ((size_t) defaultSamplesPerPoint, 0.0f))
{
}

// With null values the trace windows keep their earlier samples, so their means are formed from
// those again.
void VScrollscopeRecorder::push (float a, float b, const float* values) noexcept
{
    windowA[(size_t) count] = a;
    windowB[(size_t) count] = b;
    if (values != nullptr)
        for (int t = 0; t < numTraces; ++t)
            traceWindows[(size_t) t][(size_t) count] = values[t];

    if (++count < samplesPerPoint)
        return;

    scrollMinMax (minMaxA, windowA);
    scrollMinMax (minMaxB, windowB);
    for (int t = 0; t < numTraces; ++t)
    {
        auto& trace = traces[(size_t) t];
        const auto& window = traceWindows[(size_t) t];
        double sum = 0.0;
        for (const float v : window)
            sum += v;
        std::move (trace.begin() + 1, trace.end(), trace.begin());
        trace.back() = (float) (sum / (double) samplesPerPoint);
    }
    count = 0;
}

// Points are stored as minimum, maximum pairs, oldest first, hence the shift by two. The window
// must not be empty, because both iterators are dereferenced.
void VScrollscopeRecorder::scrollMinMax (std::vector<float>& minMax, const std::vector<float>& window) noexcept
{
    const auto [lowest, highest] = std::minmax_element (window.begin(), window.end());
    std::move (minMax.begin() + 2, minMax.end(), minMax.begin());
    minMax[minMax.size() - 2] = *lowest;
    minMax[minMax.size() - 1] = *highest;
}

// Copies only the pointers: they show the live traces, which later pushes scroll in place.
std::vector<const float*> VScrollscopeRecorder::copyTraces() const
{
    std::vector<const float*> pointers;
    for (const auto& trace : traces)
        pointers.push_back (trace.data());
    return pointers;
}
