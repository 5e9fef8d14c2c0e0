#include "dsp/ResamplingLowPass.h"

#include "dsp/IirDesign.h"
#include "dsp/SecondOrderSections.h"

#include <cmath>

namespace
{
constexpr int designOrder = 4;
constexpr float passRippleDb = 30.0f;
constexpr float stopAttenuationDb = -75.0f;
} // namespace

ResamplingLowPass::ResamplingLowPass (uint64_t length, float rateRatio)
    : inputLength (length),
      outputLength ((uint64_t) std::ceil ((double) length * (double) rateRatio)),
      ratio (rateRatio)
{
    if (ratio == 1.0f)
        return;

    cutoff = ratio > 1.0f ? 1.0f / ratio : ratio;

    IirDesignSpecFloat spec;
    spec.transitionRatio = 1.0f;
    spec.passRippleDecibels = passRippleDb;
    spec.stopAttenuationDecibels = stopAttenuationDb;
    spec.referenceGainDecibels = 0.0f;
    spec.order = designOrder;

    cascade = BiquadCascadeFloat (Orbalune::zpkToSecondOrderSections (Orbalune::designChebyshev2LowPass (cutoff, spec)));
}
