#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Orbalune::SignalProcessing
{
/** A ring of samples whose capacity is a power of two (at least 4), so that every index wraps
    with a mask instead of a division. The read and write positions are plain public counters:
    filters move them in step, queues move them apart. */
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer (std::uint64_t length = 0) { resize (length); }

    CircularBuffer (CircularBuffer&&) noexcept = default;
    CircularBuffer& operator= (CircularBuffer&&) noexcept = default;
    CircularBuffer (const CircularBuffer&) = delete;
    CircularBuffer& operator= (const CircularBuffer&) = delete;

    /** Replaces the contents with zeros at a capacity of max (4, next power of two >= length);
        both positions return to 0. */
    void resize (std::uint64_t length)
    {
        auto n = static_cast<std::uint32_t> (std::max<std::uint64_t> (length, 3) - 1);
        n |= n >> 1;
        n |= n >> 2;
        n |= n >> 4;
        n |= n >> 8;
        n |= n >> 16;
        mask = n;
        data.reset (new T[static_cast<std::size_t> (mask) + 1]());
        readIndex = 0;
        writeIndex = 0;
    }

    /** Zeros at the same capacity, both positions back to 0; allocates nothing. */
    void clear() noexcept
    {
        std::fill (data.get(), data.get() + mask + 1, T());
        readIndex = 0;
        writeIndex = 0;
    }

    std::uint32_t getMask() const noexcept { return mask; }
    std::uint32_t getCapacity() const noexcept { return mask + 1; }

    /** Element at any position; the index is wrapped. */
    T& operator[] (std::uint32_t index) noexcept { return data[index & mask]; }
    const T& operator[] (std::uint32_t index) const noexcept { return data[index & mask]; }

    T& atRead (std::int64_t offset = 0) noexcept { return (*this)[static_cast<std::uint32_t> (readIndex + offset)]; }
    T& atWrite (std::int64_t offset = 0) noexcept { return (*this)[static_cast<std::uint32_t> (writeIndex + offset)]; }

    /** Moves both positions by one, as a filter does once per sample. */
    void advance() noexcept
    {
        readIndex = (readIndex + 1) & mask;
        writeIndex = (writeIndex + 1) & mask;
    }

    void moveReadIndex (std::int64_t delta) noexcept { readIndex = static_cast<std::uint32_t> (readIndex + delta) & mask; }
    void moveWriteIndex (std::int64_t delta) noexcept { writeIndex = static_cast<std::uint32_t> (writeIndex + delta) & mask; }

    /** Queue use: appends at the write position. There is no overflow check; the owner drains in time. */
    void push (T value) noexcept
    {
        data[writeIndex] = value;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** Queue use: takes the value at the read position. */
    T pop() noexcept
    {
        auto value = data[readIndex];
        readIndex = (readIndex + 1) & mask;
        return value;
    }

    /** Queue use: the number of values between the read and the write position. */
    std::uint32_t getNumQueued() const noexcept { return (writeIndex - readIndex) & mask; }
    bool isQueueEmpty() const noexcept { return readIndex == writeIndex; }

    std::uint32_t readIndex = 0;
    std::uint32_t writeIndex = 0;

private:
    std::unique_ptr<T[]> data;
    std::uint32_t mask = 3;
};
} // namespace Orbalune::SignalProcessing
