#pragma once

#include <complex>
#include <limits>
#include <vector>

namespace Orbalune::SignalProcessing
{
/** A filter held as zeros, poles and a leading factor in decibels: the form in which the IIR
    designs travel from analog prototype to digital filter. Instantiated for float and double.
*/
template <typename T>
struct ZeroPoleGain
{
    using Complex = std::complex<T>;

    std::vector<Complex> zeros;
    std::vector<Complex> poles;
    T gainDecibels = 0;   // the factor k of k * prod (s - z) / prod (s - p), as 20 log10 k
    T linearGain = 1;     // extra factor, read only by evaluate()

    /** The transfer function's value at z (or s for an analog record). */
    Complex evaluate (Complex z) const;

    /** Back to an empty record (gain 0 dB, factor 1), keeping the storage. */
    void clear() noexcept
    {
        zeros.clear();
        poles.clear();
        gainDecibels = 0;
        linearGain = 1;
    }

    /** Makes room for this many zeros and poles, so that filling it later allocates nothing. */
    void reserve (size_t roots)
    {
        zeros.reserve (roots);
        poles.reserve (roots);
    }

    /** Copies other into this record, reusing the storage when it has room. */
    void assign (const ZeroPoleGain& other)
    {
        zeros.assign (other.zeros.begin(), other.zeros.end());
        poles.assign (other.poles.begin(), other.poles.end());
        gainDecibels = other.gainDecibels;
        linearGain = other.linearGain;
    }
};


/** What a design is asked for. Ripple and attenuation are used by magnitude only. */
template <typename T>
struct IirDesignSpec
{
    T transitionRatio = 1;             // transition band width relative to the pass band
    T passRippleDecibels = 3;          // attenuation at the pass-band edge
    T stopAttenuationDecibels = -60;   // stop-band attenuation
    T referenceGainDecibels = 0;       // pass-band gain G
    T stopGainDecibels = -std::numeric_limits<T>::infinity();   // G0; finite means a shelf
    int order = -1;                    // negative: estimate from the values above
};
} // namespace Orbalune::SignalProcessing
