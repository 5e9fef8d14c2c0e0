#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** MD5 fed in pieces of any size, for a digest of data that arrives in order over time (the FLAC
    writer's signature of the whole signal). juce::MD5 takes its input in one call. */
class VMd5
{
public:
    VMd5() noexcept;

    void add (const void* data, size_t numBytes) noexcept;

    /** The digest of everything added; the object is spent afterwards. */
    std::array<uint8_t, 16> finish() noexcept;

private:
    void processBlock (const uint8_t* block) noexcept;

    uint32_t state[4];
    uint64_t totalBytes = 0;
    uint8_t pending[64];
    size_t numPending = 0;
};
