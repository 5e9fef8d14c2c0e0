#pragma once

#include "dsp/AllpassLattice.h"
#include "dsp/ZeroPoleGain.h"
#include "processors/core/DoublePair.h"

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

    /** Whether this crossover has the other's coefficients, targets and glide position, so that
        the two can run as a pair. */
    bool isInStepWith (const VAllpassCrossover& other) const noexcept;

    /** One step of a normalised lattice whose sqrt (1 - k^2) terms are precomputed; the same
        arithmetic as AllpassLattice::processSample. */
    static double runLattice (Orbalune::SignalProcessing::AllpassLattice& lattice, const std::vector<double>& cosines, double x) noexcept;

    /** The states of two lattices with the same coefficients, lane by lane in one array (stage i
        of lattice a at [2i], of b at [2i + 1]), so that each stage loads and stores both at once.
        Taken from the lattices for a run of samples and given back at its end. */
    struct InterleavedStates
    {
        static constexpr int maxStages = order;

        void take (const Orbalune::SignalProcessing::AllpassLattice& a, const Orbalune::SignalProcessing::AllpassLattice& b) noexcept;
        void giveBack (Orbalune::SignalProcessing::AllpassLattice& a, Orbalune::SignalProcessing::AllpassLattice& b) const noexcept;
        /** runLattice on both lattices at once, lane 0 being a; k and cosines are a's. */
        DoublePair run (const std::vector<double>& k, const std::vector<double>& cosines, DoublePair x) noexcept;

        alignas (16) double lanes[2 * maxStages] {};
        int stages = 0;
    };

    /** Audio thread: two crossovers in step (isInStepWith) over a run of samples, side by side;
        each sample gets processSample's glide step and arithmetic, so the results are exactly
        those of processSample on each. Their branch states stay interleaved here for the run and
        go back, with the last outputs, when the run ends. */
    class PairRun
    {
    public:
        PairRun (VAllpassCrossover& a, VAllpassCrossover& b) noexcept;
        ~PairRun();

        /** One sample of each crossover (a in lane 0). */
        void processSample (DoublePair x) noexcept;
        DoublePair getLowPass() const noexcept  { return (output1 + output2) * halfGains; }
        DoublePair getHighPass() const noexcept { return (output1 - output2) * halfGains; }

    private:
        VAllpassCrossover& a;
        VAllpassCrossover& b;
        InterleavedStates states1, states2;
        DoublePair output1, output2, halfGains;

        JUCE_DECLARE_NON_COPYABLE (PairRun)
    };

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
        bool isInStepWith (const Compensator& other) const noexcept;
        void reset() noexcept { lattice.reset(); }

        /** Audio thread: two compensators whose sources are in step over a run of samples, side
            by side, with the results of processSample on each (as PairRun for crossovers). */
        class PairRun
        {
        public:
            PairRun (Compensator& a, Compensator& b) noexcept;
            ~PairRun();

            DoublePair processSample (DoublePair x) noexcept;

        private:
            Compensator& a;
            Compensator& b;
            InterleavedStates states;

            JUCE_DECLARE_NON_COPYABLE (PairRun)
        };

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
