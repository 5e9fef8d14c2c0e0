#pragma once

#include "dsp/CircularBuffer.h"
#include "dsp/Noncopyable.h"

#include <cmath>

namespace Orbalune::SignalProcessing
{
namespace Detail
{
/** Element k relative to the base: a ring is read from its read index, anything else directly. */
template <typename Buffer, typename T>
struct LagrangeAccess
{
    static T get (const Buffer& buffer, int k) { return buffer[k]; }
};

template <typename T>
struct LagrangeAccess<CircularBuffer<T>, T>
{
    static T get (const CircularBuffer<T>& buffer, int k)
    {
        return buffer[static_cast<std::uint32_t> (buffer.readIndex + static_cast<std::uint32_t> (k))];
    }
};
} // namespace Detail

/** Lagrange interpolation through the samples at offsets First ... Last of a base index (Neville's
    scheme). The instance with First = Last = -1 is the abstract interface. */
template <typename Buffer, typename T, int First = -1, int Last = -1>
class LagrangeInterpolator;

template <typename Buffer, typename T>
class LagrangeInterpolator<Buffer, T, -1, -1> : private Noncopyable
{
public:
    /** The value at index + fraction, 0 <= fraction < 1. */
    virtual T interpolate (int index, T fraction) const = 0;
    /** The value at a position split into floor (position) and the rest. */
    virtual T interpolateAt (T position) const = 0;
    virtual int getOrder() const = 0;
    virtual ~LagrangeInterpolator() = default;
};

template <typename Buffer, typename T>
class LagrangeInterpolatorDynamic : public LagrangeInterpolator<Buffer, T, -1, -1>
{
};

template <typename Buffer, typename T, int First, int Last>
class LagrangeInterpolator : public LagrangeInterpolatorDynamic<Buffer, T>
{
    static_assert ((First == -2 && Last == 2) || (First == -1 && Last == 1),
                   "five-point (-2 ... 2) and three-point (-1 ... 1) interpolators are provided");

public:
    explicit LagrangeInterpolator (const Buffer& b) : buffer (b) {}

    T interpolate (int index, T t) const override
    {
        auto s = [this, index] (int k) { return Detail::LagrangeAccess<Buffer, T>::get (buffer, index + k); };

        const T pm10 = -t * s (-1) + (t + T (1)) * s (0);
        const T p01 = (T (1) - t) * s (0) + t * s (1);

        if constexpr (First == -1)
        {
            return ((T (1) - t) * pm10 + (t + T (1)) * p01) * T (0.5);
        }
        else
        {
            const T pm2m1 = (t + T (2)) * s (-1) - (t + T (1)) * s (-2);
            const T p12 = (T (2) - t) * s (1) + (t - T (1)) * s (2);
            const T pm101 = ((T (1) - t) * pm10 + (t + T (1)) * p01) / T (2);
            const T pm2m10 = (-t * pm2m1 + (t + T (2)) * pm10) / T (2);
            const T p012 = ((T (2) - t) * p01 + t * p12) / T (2);
            const T pm2to1 = ((t + T (2)) * pm101 + (T (1) - t) * pm2m10) / T (3);
            const T pm1to2 = ((T (2) - t) * pm101 + (t + T (1)) * p012) / T (3);
            return ((T (2) - t) * pm2to1 + (t + T (2)) * pm1to2) * T (0.25);
        }
    }

    T interpolateAt (T position) const override
    {
        const auto index = static_cast<int> (std::floor (position));
        return interpolate (index, position - static_cast<T> (index));
    }

    int getOrder() const override { return Last - First; }

private:
    const Buffer& buffer;
};
} // namespace Orbalune::SignalProcessing
