#pragma once

namespace Orbalune::SignalProcessing::Resample::PhaseDotProduct
{
/** Dot products of float vectors in one fixed order of summation, so that every x86 processor
    (SSE2 or AVX, 32 or 64 bits) gives the same bits: 32 partial sums, partial sum k adding the
    products k, k + 32, k + 64, ... in turn, are folded pairwise (k with k + 16, then k + 8, k + 4,
    k + 2 and k + 1). No fused multiply-add. length must be a multiple of lengthStep. */
constexpr int lengthStep = 16;

using Function = float (*) (const float* a, const float* b, int length) noexcept;

/** The fastest version this processor runs. */
Function best() noexcept;

/** The versions themselves, for comparing them. */
float dotPortable (const float* a, const float* b, int length) noexcept;
float dotSse2 (const float* a, const float* b, int length) noexcept;
float dotAvx (const float* a, const float* b, int length) noexcept;

/** True when dotSse2 and dotAvx run on this processor (x86 with SSE2, and AVX enabled by the
    operating system). */
bool hasSse2() noexcept;
bool hasAvx() noexcept;
} // namespace Orbalune::SignalProcessing::Resample::PhaseDotProduct
