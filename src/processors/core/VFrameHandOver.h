#pragma once

#include <array>
#include <atomic>
#include <cstddef>

/** Hands whole frames from one writer thread to one reader thread without a lock: three slots,
    one the writer fills, one the reader holds, and one in between whose index is swapped
    atomically. Neither side ever waits or allocates; the reader always holds a whole frame, the
    newest one published when it last acquired. */
template <typename Frame>
class VFrameHandOver
{
public:
    /** With neither side running: every slot becomes a copy of initial, nothing is pending. */
    void reset (const Frame& initial)
    {
        for (auto& slot : slots)
            slot = initial;
        writeSlot = 0;
        readSlot = 1;
        middle.store (2, std::memory_order_release);
    }

    /** Writer: the slot to fill, the writer's alone until publish(). */
    Frame& getWriteFrame() noexcept { return slots[(std::size_t) writeSlot]; }

    /** Writer: makes the filled slot the newest frame and takes the spare one to fill next. */
    void publish() noexcept
    {
        writeSlot = middle.exchange (writeSlot | freshFlag, std::memory_order_acq_rel) & slotMask;
    }

    /** Reader: moves to the newest frame if one was published since; true when it did. */
    bool acquire() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshFlag) == 0)
            return false;
        readSlot = middle.exchange (readSlot, std::memory_order_acq_rel) & slotMask;
        return true;
    }

    /** Reader: the frame held since the last acquire(). */
    const Frame& getReadFrame() const noexcept { return slots[(std::size_t) readSlot]; }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Frame, 3> slots;
    int writeSlot = 0;
    int readSlot = 1;
    std::atomic<int> middle { 2 };
};
