#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** One channel's still trace for the oscilloscope: 25 ms of samples that start at a rising zero
    crossing (a sample <= 0 followed by one > 0). Once full it ignores blocks until reset, which
    the display calls after drawing. Not thread-safe: the owner serialises the calls. */
class OscilloscopeCapture
{
public:
    static constexpr double traceSeconds = 0.025;

    explicit OscilloscopeCapture (float sampleRate);

    /** Audio thread: records from one block; allocates nothing. */
    void capture (const float* samples, int count) noexcept;
    /** Re-arms: the next trace waits for the next rising crossing. */
    void reset() noexcept;

    int getCapacity() const noexcept { return capacity; }
    int getWritePosition() const noexcept { return writePosition; }
    bool isFull() const noexcept { return full; }
    bool isTriggered() const noexcept { return triggered; }
    const float* getBuffer() const noexcept { return buffer.data(); }

private:
    void record (const float* samples, int count) noexcept;

    std::int32_t writePosition = 0;
    std::int32_t capacity;
    float sampleRate;
    std::vector<float> buffer;
    bool full = false;
    bool triggered = false;
};
