#pragma once

#include <vector>

/** Reduces a stream of values to a scrolling history of points, oldest first: for two value
    streams (a, b) the minimum and maximum of each point, and for each trace the mean. One point
    covers samplesPerPoint pushes (441: 10 ms at 44.1 kHz, 6 s of history). Fed from processBlock,
    allocating nothing; views read the arrays without a lock. */
class VScrollscopeRecorder
{
public:
    static constexpr int defaultNumPoints = 600;
    static constexpr int defaultSamplesPerPoint = 441;

    explicit VScrollscopeRecorder (int numTraces);

    /** Audio thread: one value of each stream; values holds one value per trace. */
    void push (float a, float b, const float* values) noexcept;

    /** The traces' histories (numPoints floats each), pointers into the live arrays. */
    std::vector<const float*> copyTraces() const;
    int getNumPoints() const noexcept { return numPoints; }
    int getNumTraces() const noexcept { return numTraces; }
    /** Per point (minimum, maximum) of the first stream: 2 × numPoints floats. */
    const float* getMinMaxA() const noexcept { return minMaxA.data(); }
    const float* getMinMaxB() const noexcept { return minMaxB.data(); }

private:
    static void scroll (std::vector<float>& minMax, float lowest, float highest) noexcept;

    int numPoints = defaultNumPoints;
    int samplesPerPoint = defaultSamplesPerPoint;
    int count = 0;
    int numTraces = 0;
    // The point being gathered: running extremes of both streams and sums of the traces, so a push
    // touches a few values only.
    float lowestA = 0.0f, highestA = 0.0f, lowestB = 0.0f, highestB = 0.0f;
    std::vector<double> traceSums;
    std::vector<float> minMaxA, minMaxB;
    std::vector<std::vector<float>> traces;
};
