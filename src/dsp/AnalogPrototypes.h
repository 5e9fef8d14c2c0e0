#pragma once

#include "dsp/ZeroPoleGain.h"

/** Analog low-pass prototypes of the four IIR families, with the pass-band edge at 1 rad/s
    where the response is down by the pass ripple. A finite stop gain G0 turns each into a shelf
    falling from G to G0. Instantiated for float and double.
*/
namespace Orbalune::SignalProcessing
{
template <typename T>
ZeroPoleGain<T> butterworthPrototype (int order, T passRippleDb, T referenceGainDb, T stopGainDb);

template <typename T>
ZeroPoleGain<T> chebyshev1Prototype (int order, T passRippleDb, T referenceGainDb, T stopGainDb);

template <typename T>
ZeroPoleGain<T> chebyshev2Prototype (int order, T passRippleDb, T stopAttenuationDb,
                                      T referenceGainDb, T stopGainDb);

template <typename T>
ZeroPoleGain<T> ellipticPrototype (int order, T passRippleDb, T stopAttenuationDb,
                                    T referenceGainDb, T stopGainDb);

/** The same designs written into result (cleared first), which allocates nothing when result
    has room for order zeros and poles. */
template <typename T>
void butterworthPrototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T referenceGainDb, T stopGainDb);

template <typename T>
void chebyshev1Prototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T referenceGainDb, T stopGainDb);

template <typename T>
void chebyshev2Prototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T stopAttenuationDb,
                          T referenceGainDb, T stopGainDb);

template <typename T>
void ellipticPrototype (ZeroPoleGain<T>& result, int order, T passRippleDb, T stopAttenuationDb,
                        T referenceGainDb, T stopGainDb);

/** For a shelving spec, the ripple and attenuation that the order estimate should use. */
template <typename T>
IirDesignSpec<T> normaliseShelvingSpec (IirDesignSpec<T> spec);
} // namespace Orbalune::SignalProcessing
