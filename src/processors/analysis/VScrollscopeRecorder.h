#pragma once

#include "processors/core/VFrameHandOver.h"

#include <vector>

/** Reduces a stream of values to a scrolling history of points, oldest first: for two value
    streams (a, b) the minimum and maximum of each point, and for each trace the mean. One point
    covers samplesPerPoint pushes (441: 10 ms at 44.1 kHz, 6 s of history). Fed from processBlock,
    allocating nothing; each finished point hands the whole history to the view's thread through a
    VFrameHandOver, so neither side waits for the other and a reader never sees a half-moved one. */
class VScrollscopeRecorder
{
public:
    static constexpr int defaultNumPoints = 600;
    static constexpr int defaultSamplesPerPoint = 441;

    explicit VScrollscopeRecorder (int numTraces);

    /** Audio thread: one value of each stream; values holds one value per trace. */
    void push (float a, float b, const float* values) noexcept;

    // Reader (one thread, the view's): each call first takes the newest whole history handed
    // over. The arrays stay where they are for the recorder's life; their values change only in
    // these calls.

    /** The traces' histories (numPoints floats each). */
    std::vector<const float*> copyTraces();
    /** Per point (minimum, maximum) of the first stream: 2 × numPoints floats. */
    const float* getMinMaxA() noexcept;
    const float* getMinMaxB() noexcept;

    int getNumPoints() const noexcept { return numPoints; }
    int getNumTraces() const noexcept { return numTraces; }

private:
    struct History
    {
        std::vector<float> minMaxA, minMaxB;
        std::vector<std::vector<float>> traces;
    };

    static void scroll (std::vector<float>& minMax, float lowest, float highest) noexcept;
    /** Copies between histories of the same sizes, allocating nothing. */
    static void copyHistory (const History& from, History& to) noexcept;
    void takeNewest() noexcept;

    int numPoints = defaultNumPoints;
    int samplesPerPoint = defaultSamplesPerPoint;
    int count = 0;
    int numTraces = 0;
    // The point being gathered: running extremes of both streams and sums of the traces, so a push
    // touches a few values only.
    float lowestA = 0.0f, highestA = 0.0f, lowestB = 0.0f, highestB = 0.0f;
    std::vector<double> traceSums;
    History recorded;                    // the audio thread's own
    VFrameHandOver<History> handOver;
    History shown;                       // the reader's own
};
