#pragma once

#include "dsp/AllpassLattice.h"
#include "dsp/ZeroPoleGain.h"

#include <juce_core/juce_core.h>

/** A doubly complementary crossover whose frequency can move while audio runs: a seventh-order
    Butterworth low-pass realised as two all-pass lattice branches. A new frequency is designed at
    once and the running branches glide toward its reflection coefficients, keeping their state:
    after 10 ms of samples 5 % of a coefficient step is left. Shared by the multiband engine and
    the de-esser. setFrequency allocates (not for the audio thread); the rest does not.
*/
class VAllpassCrossover
{
public:
    static constexpr int order = 7;
    static constexpr double glideTime = 0.01;
    static constexpr int glideStride = 4;   // samples per glide step: the square roots are costly

    /** Designs the crossover at frequency (Hz) and sets the branches there without a glide. */
    VAllpassCrossover (double frequency, double sampleRate);

    /** Redesigns for another frequency; the branches glide toward it. */
    void setFrequency (double frequency);
    double getFrequency() const noexcept { return frequency; }

    /** Audio thread: one glide step of the coefficients, then both branches on x. */
    void processSample (double x) noexcept
    {
        advanceGlide();
        pair.output1 = runLattice (pair.branch1, cosines1, x);
        pair.output2 = runLattice (pair.branch2, cosines2, x);
    }

    /** Audio thread: processSample on two crossovers in step (isInStepWith), one sample each, side
        by side; the results are exactly those of two processSample calls. */
    static void processPair (VAllpassCrossover& a, VAllpassCrossover& b, double xa, double xb) noexcept;
    /** Whether this crossover has the other's coefficients, targets and glide position, so that
        the two can run as a pair. */
    bool isInStepWith (const VAllpassCrossover& other) const noexcept;

    /** One step of a normalised lattice whose sqrt (1 - k^2) terms are precomputed; the same
        arithmetic as AllpassLattice::processSample. */
    static double runLattice (Orbalune::SignalProcessing::AllpassLattice& lattice, const std::vector<double>& cosines, double x) noexcept;
    /** runLattice on two lattices with the same coefficients (those of a) side by side. */
    static void runLatticePair (Orbalune::SignalProcessing::AllpassLattice& a, Orbalune::SignalProcessing::AllpassLattice& b,
                                const std::vector<double>& cosines, double xa, double xb, double& ya, double& yb) noexcept;

    double getLowPass() const noexcept  { return pair.getLowPass(); }
    double getHighPass() const noexcept { return pair.getHighPass(); }
    const Orbalune::SignalProcessing::AllpassLatticePair& getPair() const noexcept { return pair; }
    bool isGliding() const noexcept { return glideSamplesLeft > 0; }

    /** An all-pass with the phase of the first branch, for the other half of a crossover tree;
        it follows the branch's coefficients as they glide. */
    class Compensator
    {
    public:
        explicit Compensator (const VAllpassCrossover& crossover);
        double processSample (double x) noexcept;
        /** processSample on two compensators whose sources are in step, side by side. */
        static void processPair (Compensator& a, Compensator& b, double xa, double xb, double& ya, double& yb) noexcept;
        bool isInStepWith (const Compensator& other) const noexcept;
        void reset() noexcept { lattice.reset(); }

    private:
        void follow() noexcept;

        const VAllpassCrossover& source;
        Orbalune::SignalProcessing::AllpassLattice lattice;
        std::vector<double> cosines;
        juce::uint32 version = 0;
    };

    void reset() noexcept { pair.reset(); }

private:
    void advanceGlide() noexcept
    {
        if (isGlideStepDue())
            glideStep();
    }
    /** Counts a sample of the glide; true when a glide step is due now. */
    bool isGlideStepDue() noexcept
    {
        if (glideSamplesLeft > 0 && --strideCount == 0)
        {
            strideCount = glideStride;
            return true;
        }
        return false;
    }
    void glideStep() noexcept;
    /** The glide step of a crossover in step with this one, taken by copying its result. */
    void copyGlideStep (const VAllpassCrossover& inStep) noexcept;
    void updateCosines() noexcept;

    double frequency;
    double sampleRate;
    double smoothing;       // the share of a coefficient's distance kept per glide step
    int glideLength;        // samples until a step has shrunk below the coefficients' precision
    int glideSamplesLeft = 0;
    int strideCount = 1;
    Orbalune::SignalProcessing::AllpassLatticePair pair;
    Orbalune::SignalProcessing::AllpassPairCoefficients targets;
    std::vector<double> cosines1, cosines2;   // sqrt (1 - k^2) of each branch's coefficients
    juce::uint32 version = 0;                 // counts coefficient changes, for the compensators
};
