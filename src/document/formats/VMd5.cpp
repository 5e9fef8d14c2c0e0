/*
 * Computes an MD5 digest of data that arrives in pieces of any size. add() feeds whole 64-byte
 * blocks to processBlock(), which folds each into the four-word state, and keeps the remainder in
 * pending until later bytes complete it. finish() pads through the same add() and then reads the
 * digest out of the state. Blocks chain, so bytes must be added in message order, and finish()
 * comes last because its padding becomes part of the state.
 */
#include "document/formats/VMd5.h"

#include <algorithm>
#include <cstring>

namespace
{
// One constant per step, indexed by the step's number from 0 to 63; a changed entry gives digests
// that no longer match MD5.
constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the steps use 4
// to 23.
inline uint32_t rotateLeft (uint32_t x, int n) noexcept { return (x << n) | (x >> (32 - n)); }

// Picks bit by bit: c where b has a 1, d where it has a 0, without a branch.
struct F { static uint32_t of (uint32_t b, uint32_t c, uint32_t d) noexcept { return d ^ (b & (c ^ d)); } };
// The same choice with d as the selector: b where d has a 1, otherwise c.
struct G { static uint32_t of (uint32_t b, uint32_t c, uint32_t d) noexcept { return c ^ (d & (b ^ c)); } };
struct H { static uint32_t of (uint32_t b, uint32_t c, uint32_t d) noexcept { return b ^ c ^ d; } };
struct I { static uint32_t of (uint32_t b, uint32_t c, uint32_t d) noexcept { return c ^ (b | ~d); } };

// Only a changes. Callers rotate the arguments (a b c d, then d a b c) instead of moving the four
// values, so each step reads what the step before it wrote and the order is fixed. Sums wrap
// modulo 2^32, as MD5 requires.
template <typename Round>
inline void step (uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t input, int shift) noexcept
{
    a = b + rotateLeft (a + Round::of (b, c, d) + input, shift);
}
} // namespace

VMd5::VMd5() noexcept : state { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 } {}

void VMd5::processBlock (const uint8_t* block) noexcept
{
    // Words are assembled from bytes, lowest first, so the result depends neither on the machine's
    // byte order nor on the block's alignment: 80 00 00 00 becomes 0x00000080.
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = (uint32_t) block[4 * i] | ((uint32_t) block[4 * i + 1] << 8) | ((uint32_t) block[4 * i + 2] << 16)
                 | ((uint32_t) block[4 * i + 3] << 24);

    // The 64 steps written out: with the round function and the rotation fixed in each, the
    // compiler keeps everything in registers.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Steps 0 to 15 take the words in order.
    step<F> (a, b, c, d, words[0] + sines[0], 7);
    step<F> (d, a, b, c, words[1] + sines[1], 12);
    step<F> (c, d, a, b, words[2] + sines[2], 17);
    step<F> (b, c, d, a, words[3] + sines[3], 22);
    step<F> (a, b, c, d, words[4] + sines[4], 7);
    step<F> (d, a, b, c, words[5] + sines[5], 12);
    step<F> (c, d, a, b, words[6] + sines[6], 17);
    step<F> (b, c, d, a, words[7] + sines[7], 22);
    step<F> (a, b, c, d, words[8] + sines[8], 7);
    step<F> (d, a, b, c, words[9] + sines[9], 12);
    step<F> (c, d, a, b, words[10] + sines[10], 17);
    step<F> (b, c, d, a, words[11] + sines[11], 22);
    step<F> (a, b, c, d, words[12] + sines[12], 7);
    step<F> (d, a, b, c, words[13] + sines[13], 12);
    step<F> (c, d, a, b, words[14] + sines[14], 17);
    step<F> (b, c, d, a, words[15] + sines[15], 22);
    // From here step i takes word (5i + 1) mod 16: step 17 gives 86 mod 16 = 6.
    step<G> (a, b, c, d, words[1] + sines[16], 5);
    step<G> (d, a, b, c, words[6] + sines[17], 9);
    step<G> (c, d, a, b, words[11] + sines[18], 14);
    step<G> (b, c, d, a, words[0] + sines[19], 20);
    step<G> (a, b, c, d, words[5] + sines[20], 5);
    step<G> (d, a, b, c, words[10] + sines[21], 9);
    step<G> (c, d, a, b, words[15] + sines[22], 14);
    step<G> (b, c, d, a, words[4] + sines[23], 20);
    step<G> (a, b, c, d, words[9] + sines[24], 5);
    step<G> (d, a, b, c, words[14] + sines[25], 9);
    step<G> (c, d, a, b, words[3] + sines[26], 14);
    step<G> (b, c, d, a, words[8] + sines[27], 20);
    step<G> (a, b, c, d, words[13] + sines[28], 5);
    step<G> (d, a, b, c, words[2] + sines[29], 9);
    step<G> (c, d, a, b, words[7] + sines[30], 14);
    step<G> (b, c, d, a, words[12] + sines[31], 20);
    // Now word (3i + 5) mod 16: step 33 gives 104 mod 16 = 8.
    step<H> (a, b, c, d, words[5] + sines[32], 4);
    step<H> (d, a, b, c, words[8] + sines[33], 11);
    step<H> (c, d, a, b, words[11] + sines[34], 16);
    step<H> (b, c, d, a, words[14] + sines[35], 23);
    step<H> (a, b, c, d, words[1] + sines[36], 4);
    step<H> (d, a, b, c, words[4] + sines[37], 11);
    step<H> (c, d, a, b, words[7] + sines[38], 16);
    step<H> (b, c, d, a, words[10] + sines[39], 23);
    step<H> (a, b, c, d, words[13] + sines[40], 4);
    step<H> (d, a, b, c, words[0] + sines[41], 11);
    step<H> (c, d, a, b, words[3] + sines[42], 16);
    step<H> (b, c, d, a, words[6] + sines[43], 23);
    step<H> (a, b, c, d, words[9] + sines[44], 4);
    step<H> (d, a, b, c, words[12] + sines[45], 11);
    step<H> (c, d, a, b, words[15] + sines[46], 16);
    step<H> (b, c, d, a, words[2] + sines[47], 23);
    // Last round, word 7i mod 16: step 49 gives 343 mod 16 = 7.
    step<I> (a, b, c, d, words[0] + sines[48], 6);
    step<I> (d, a, b, c, words[7] + sines[49], 10);
    step<I> (c, d, a, b, words[14] + sines[50], 15);
    step<I> (b, c, d, a, words[5] + sines[51], 21);
    step<I> (a, b, c, d, words[12] + sines[52], 6);
    step<I> (d, a, b, c, words[3] + sines[53], 10);
    step<I> (c, d, a, b, words[10] + sines[54], 15);
    step<I> (b, c, d, a, words[1] + sines[55], 21);
    step<I> (a, b, c, d, words[8] + sines[56], 6);
    step<I> (d, a, b, c, words[15] + sines[57], 10);
    step<I> (c, d, a, b, words[6] + sines[58], 15);
    step<I> (b, c, d, a, words[13] + sines[59], 21);
    step<I> (a, b, c, d, words[4] + sines[60], 6);
    step<I> (d, a, b, c, words[11] + sines[61], 10);
    step<I> (c, d, a, b, words[2] + sines[62], 15);
    step<I> (b, c, d, a, words[9] + sines[63], 21);
    // The result is added to the earlier state, not stored over it, which makes each block depend
    // on those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void VMd5::add (const void* data, size_t numBytes) noexcept
{
    auto* bytes = static_cast<const uint8_t*> (data);
    totalBytes += numBytes;
    // A partial block must be completed first to keep the byte order. With 10 bytes pending,
    // adding 150 takes 54 to fill the block, hashes 64 of the other 96 directly and leaves 32
    // pending.
    if (numPending > 0)
    {
        const size_t take = std::min (numBytes, sizeof (pending) - numPending);
        std::memcpy (pending + numPending, bytes, take);
        numPending += take;
        bytes += take;
        numBytes -= take;
        if (numPending < sizeof (pending))
            return;
        processBlock (pending);
        numPending = 0;
    }
    for (; numBytes >= 64; bytes += 64, numBytes -= 64)
        processBlock (bytes);
    // Fewer than 64 bytes remain and pending is empty here, so the rest fits from its start.
    std::memcpy (pending, bytes, numBytes);
    numPending = numBytes;
}

std::array<uint8_t, 16> VMd5::finish() noexcept
{
    // Taken before padding, because add() counts the padding bytes too.
    const uint64_t bits = totalBytes * 8;
    const uint8_t one = 0x80, zero = 0;
    add (&one, 1);
    // Stops 8 bytes short of a full block to leave room for the length. A 3-byte message gets 52
    // zeros after the marker; with 60 bytes pending, 3 zeros complete that block and 56 more open
    // another.
    while (numPending != 56)
        add (&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = (uint8_t) (bits >> (8 * i));
    // These 8 bytes fill the block to 64, so add() processes it and nothing stays pending.
    add (length, 8);

    std::array<uint8_t, 16> digest {};
    // Each state word goes out lowest byte first: 0x67452301 would give 01 23 45 67.
    for (int i = 0; i < 16; ++i)
        digest[(size_t) i] = (uint8_t) (state[i / 4] >> (8 * (i % 4)));
    return digest;
}
