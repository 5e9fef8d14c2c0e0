#pragma once

#include <vector>

namespace Orbalune::SignalProcessing
{
/** One filter section of any order in direct form I. The owner fills b (b0 b1 ...) and a
    (a0 a1 ...; a0 is never read, sections are stored normalised) after construction and may
    rewrite them between samples; the histories then carry on. Real-time safe.
*/
class DirectFormFilter
{
public:
    /** Order 2 with three coefficients, zeroed histories and empty b and a. */
    DirectFormFilter();

    /** Resizes the histories for another order and zeroes them. Not for the audio thread. */
    void setOrder (int newOrder);
    int getOrder() const noexcept { return order; }
    int getNumCoefficients() const noexcept { return numCoefficients; }

    /** One step. Returns x unchanged while b is empty; otherwise the output rounded to single
        precision, while the history keeps full precision. */
    double processSample (double x) noexcept
    {
        // Second-order sections (every cascade section) take an unrolled path with the same
        // operations in the same order as the general loop, so the results are identical.
        if (numCoefficients == 3 && ! b.empty())
        {
            const double* bc = b.data();
            const double* ac = a.data();
            double* in = inputHistory.data();
            double* out = outputHistory.data();
            double y = bc[0] * x;
            y += bc[1] * in[1] - ac[1] * out[1];
            y += bc[2] * in[2] - ac[2] * out[2];
            in[0] = x;
            in[2] = in[1];
            in[1] = x;
            out[2] = out[1];
            out[1] = y;
            return (double) (float) y;
        }
        return processSampleGeneral (x);
    }

    /** Zeroes both histories. */
    void clearHistory() noexcept;

    /** The histories ([i]: i samples back; [0] of the input is scratch), for code that runs
        several sections side by side with the same arithmetic and writes the state back. */
    double* getInputHistory() noexcept  { return inputHistory.data(); }
    double* getOutputHistory() noexcept { return outputHistory.data(); }

    std::vector<double> b;
    std::vector<double> a;

private:
    double processSampleGeneral (double x) noexcept;

    int order = 2;
    int numCoefficients = 3;
    std::vector<double> inputHistory;    // [i] is the input i samples back; [0] is scratch
    std::vector<double> outputHistory;   // [i] is the output i samples back; [0] is unused
};
} // namespace Orbalune::SignalProcessing
