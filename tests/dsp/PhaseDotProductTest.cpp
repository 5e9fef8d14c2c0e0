#include "KlangornTestSupport.h"

#include "dsp/PhaseDotProduct.h"

#include <cmath>
#include <random>
#include <vector>

using namespace Orbalune::SignalProcessing::Resample;

namespace
{
// Every version adds in the same order, so they agree to the bit (and a 32-bit build agrees with
// a 64-bit one); the result is the exact dot product up to single-precision rounding.
TEST (PhaseDotProduct, VersionsAgreeToTheBitAndMatchTheExactSum)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (int length : { 16, 32, 48, 336, 1024 + 16 })
    {
        // Offsets of one sample: the samples are read at any alignment.
        std::vector<float> a ((size_t) length + 1), b ((size_t) length);
        for (auto& x : a)
            x = uniform (random);
        for (auto& x : b)
            x = uniform (random) * 1e-3f;

        double exact = 0.0, magnitude = 0.0;
        for (int i = 0; i < length; ++i)
        {
            exact += (double) a[(size_t) i + 1] * (double) b[(size_t) i];
            magnitude += std::abs ((double) a[(size_t) i + 1] * (double) b[(size_t) i]);
        }

        const float portable = PhaseDotProduct::dotPortable (a.data() + 1, b.data(), length);
        EXPECT_NEAR (portable, exact, 1e-6 * magnitude) << length;
        if (PhaseDotProduct::hasSse2())
            EXPECT_EQ (PhaseDotProduct::dotSse2 (a.data() + 1, b.data(), length), portable) << length;
        if (PhaseDotProduct::hasAvx())
            EXPECT_EQ (PhaseDotProduct::dotAvx (a.data() + 1, b.data(), length), portable) << length;
        EXPECT_EQ (PhaseDotProduct::best() (a.data() + 1, b.data(), length), portable) << length;
    }

    // The order itself: partial sums of products k, k + 32, ... folded pairwise. 2^24 + 1 is not
    // a float, so which ones meet first shows in the result.
    std::vector<float> ones (64, 1.0f), values (64, 0.0f);
    values[0] = 16777216.0f; // 2^24
    values[32] = 1.0f;       // same partial sum as values[0]: lost
    values[1] = 1.0f;        // its own partial sum, folded into sum 0 last
    values[17] = 1.0f;       // folded into sum 1 first: 2 survives against 2^24
    EXPECT_EQ (PhaseDotProduct::dotPortable (values.data(), ones.data(), 64), 16777218.0f);
    EXPECT_EQ (PhaseDotProduct::best() (values.data(), ones.data(), 64), 16777218.0f);
}
} // namespace
