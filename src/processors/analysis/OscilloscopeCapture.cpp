/*
 * Waits for a rising zero crossing, then records across blocks until the buffer is full.
 */
#include "processors/analysis/OscilloscopeCapture.h"

#include <algorithm>

// At 48000 Hz the trace holds 48000 * 0.025 = 1200 samples; the minimum of 1 keeps the buffer from
// being empty.
OscilloscopeCapture::OscilloscopeCapture (float rate)
    : capacity (std::max<std::int32_t> (1, (std::int32_t) ((double) rate * traceSeconds))),
      sampleRate (rate),
      buffer ((size_t) capacity, 0.0f)
{
}

void OscilloscopeCapture::reset() noexcept
{
    full = false;
    writePosition = 0;
}

void OscilloscopeCapture::capture (const float* samples, int count) noexcept
{
    if (full || count <= 0)
        return;

    if (! triggered)
    {
        // A crossing between two blocks is not seen: the search needs both samples in this one.
        for (int k = 0; k + 1 < count; ++k)
        {
            if (samples[k] <= 0.0f && samples[k + 1] > 0.0f)
            {
                triggered = true;
                record (samples + k, count - k);
                return;
            }
        }
        return;
    }

    record (samples, count);
}

void OscilloscopeCapture::record (const float* samples, int count) noexcept
{
    // A block that fits exactly takes the path below, which marks the trace full. With capacity
    // 1200 and position 1000, 300 samples store 200 and drop 100; the position stays at 1000, so
    // isFull tells completion.
    if (writePosition + count < capacity)
    {
        std::copy (samples, samples + count, buffer.begin() + writePosition);
        writePosition += count;
        return;
    }

    const int room = capacity - writePosition;
    if (room > 0)
        std::copy (samples, samples + room, buffer.begin() + writePosition);
    full = true;
    triggered = false;
}
