#pragma once

/** The spectrogram's transform sizes: powers of two from 2^minimumOrder to 2^maximumOrder. The
    resolution commands enable their steps by them and the view keeps its size between them; the
    settings and the view start at defaultSize. */
struct VSpectralFftSizes
{
    static constexpr int minimumOrder = 6;
    static constexpr int maximumOrder = 14;
    static constexpr int minimum = 1 << minimumOrder;
    static constexpr int maximum = 1 << maximumOrder;
    static constexpr int defaultSize = 1024;
};
