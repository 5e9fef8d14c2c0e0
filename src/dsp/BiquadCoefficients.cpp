/*
 * Turns a filter kind, frequency and Q or bandwidth into one normalised second-order section.
 * Shared trigonometric terms come first, each kind then sets six raw coefficients, and a common
 * tail divides them by a0 and writes the same values to record and list.
 */
#include "dsp/BiquadCoefficients.h"

#include <cmath>

namespace Orbalune::SignalProcessing
{
bool computeBiquadCoefficients (BiquadCoefficientRecord& record, std::vector<float>& list, int kind,
                                double frequency, double sampleRate, double q,
                                double gainDecibels, bool bandwidthInOctaves)
{
    list.clear();

    const double pi = 3.14159265358979323846;
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double sn = std::sin (w0);
    const double cs = std::cos (w0);
    // The bandwidth form divides by sn, so the frequency must lie strictly between 0 and half the
    // sample rate. With Q = 1 at a quarter of the sample rate, sn is 1 and alpha 0.5.
    const double alpha = bandwidthInOctaves ? sn * std::sinh (std::log (2.0) / 2.0 * q * w0 / sn)
                                            : sn / (2.0 * q);
    double b0, b1, b2, a0, a1, a2;

    switch (kind)
    {
        case biquadLowPass:
        case biquadHighPass:
        case biquadBandPass:
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;

            if (kind == biquadLowPass)
            {
                b0 = b2 = (1.0 - cs) / 2.0;
                b1 = 1.0 - cs;
            }
            else if (kind == biquadHighPass)
            {
                b0 = b2 = (1.0 + cs) / 2.0;
                b1 = -(1.0 + cs);
            }
            else
            {
                b0 = alpha;
                b1 = 0.0;
                b2 = -alpha;
            }
            break;

        case biquadPeaking:
        case biquadLowShelf:
        case biquadHighShelf:
        {
            // These kinds round every raw coefficient to single precision as soon as it is formed.
            auto single = [] (double v) { return (double) (float) v; };
            // A is the square root of the amplitude gain; the peaking section reaches A * A at its
            // centre. For 12 dB, A is about 2 and the peak about 4.
            const double A = std::pow (10.0, gainDecibels / 40.0);

            if (kind == biquadPeaking)
            {
                b0 = single (1.0 + alpha * A);
                b1 = single (-2.0 * cs);
                b2 = single (1.0 - alpha * A);
                a0 = single (1.0 + alpha / A);
                a1 = single (-2.0 * cs);
                a2 = single (1.0 - alpha / A);
                break;
            }

            // Equals 2 * sqrt(A) * alpha when alpha comes from Q; it is formed from q directly, so
            // the bandwidth flag has no effect on shelves.
            const double s = std::sqrt (A) * sn / q;

            if (kind == biquadLowShelf)
            {
                b0 = single (A * ((A + 1) - (A - 1) * cs + s));
                b1 = single (2 * A * ((A - 1) - (A + 1) * cs));
                b2 = single (A * ((A + 1) - (A - 1) * cs - s));
                a0 = single ((A + 1) + (A - 1) * cs + s);
                a1 = single (-2 * ((A - 1) + (A + 1) * cs));
                a2 = single ((A + 1) + (A - 1) * cs - s);
            }
            else
            {
                b0 = single (A * ((A + 1) + (A - 1) * cs + s));
                b1 = single (-2 * A * ((A - 1) + (A + 1) * cs));
                b2 = single (A * ((A + 1) + (A - 1) * cs - s));
                a0 = single ((A + 1) - (A - 1) * cs + s);
                a1 = single (2 * ((A - 1) - (A + 1) * cs));
                a2 = single ((A + 1) - (A - 1) * cs - s);
            }
            break;
        }

        default:
            // record keeps its former values here, so callers must check the result.
            return false;
    }

    // The division runs in double and is rounded once; list then copies the rounded values.
    record.b0 = (float) (b0 / a0);
    record.b1 = (float) (b1 / a0);
    record.b2 = (float) (b2 / a0);
    record.a1 = (float) (a1 / a0);
    record.a2 = (float) (a2 / a0);
    list = { record.b0, record.b1, record.b2, 1.0f, record.a1, record.a2 };
    return true;
}
} // namespace Orbalune::SignalProcessing
