#pragma once

#include "dsp/BiquadCoefficients.h"
#include "dsp/DirectFormFilter.h"
#include "dsp/FrequencyGlide.h"
#include "dsp/SecondOrderSections.h"
#include "dsp/ZeroPoleGain.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The IIR filter object of the built-in processors and their editors: a filter type, one or
    two cutoffs, a gain, a Q and the design tolerances turned into a chain of second-order
    direct-form sections. Cutoff changes can glide geometrically toward a new value; a glide step
    redesigns the coefficients of the existing sections in place, so the filter state carries on.

    Types: 0 cookbook low-pass, 1 high-pass (Q 0.7071), 2 band-pass (q as bandwidth in octaves),
    4 peaking (bandwidth in octaves, gain), 5 low shelf, 6 high shelf (q as Q, gain);
    7 + 4 * family + kind designed filters (family 0 Butterworth, 1 Chebyshev I, 2 Chebyshev II,
    3 elliptic; kind 0 low-pass, 1 high-pass, 2 band-pass, 3 band-stop). Other types (3 among them)
    design nothing and pass samples through.

    Design and coefficient updates run under the filter's own lock. processSample, reset and
    copyFrom take no lock: the owning processor serialises them with its own lock.

    A glide step redesigns on the audio thread, so the design works in storage that setOrder,
    setType and rebuildSections reserve for at least maxOrder: glide steps allocate nothing.
*/
class VCascadeFilter
{
public:
    /** What setParameters changes. Any other value only redesigns. */
    enum Change
    {
        glide = 0,
        gain = 1,
        q = 2,
        all = 4
    };

    static constexpr double glideTime = 0.05;
    static constexpr double highestCutoff = 22030.0;
    static constexpr double lowestCutoff = 20.0;
    static constexpr double cutoffRateLimit = 0.48;   // times the sample rate
    static constexpr int maxOrder = 100;              // design storage is always reserved for this

    VCascadeFilter();
    ~VCascadeFilter();

    /** Changes the parameters picked by change (a Change value) and redesigns in place.
        Returns false only when a glide step left the cutoffs where they were (no redesign).
        Allocates nothing, so glide steps may call it on the audio thread. */
    bool setParameters (double cutoff, double upperCutoff, double gain, double q, double sampleRate, int change);

    void setType (int newType);
    void setOrder (int newOrder);   // -1 lets the design choose the order
    void setPassbandRipple (double decibels)      { passbandRipple = decibels; }
    void setStopbandAttenuation (double decibels) { stopbandAttenuation = decibels; }
    void setTransitionWidth (double width)        { transitionWidth = width; }

    /** Designs the present settings and recreates the sections. */
    void rebuildSections();

    /** Clears the section histories and brings both glides to their targets. */
    void reset();

    /** Audio thread: one sample through all sections in order. */
    double processSample (double x) noexcept
    {
        for (auto& section : sections)
            x = section->processSample (x);

        return x;
    }

    /** Audio thread: counts one sample on each running glide and takes a glide step when one is
        due. Returns true when the coefficients were redesigned. Allocates nothing. */
    bool advanceGlides();

    /** Audio thread: how many samples advanceGlides would count before one takes a glide step
        (INT_MAX while nothing glides), and counting that many (or fewer) at once. */
    int getSamplesBeforeGlideStep() const noexcept;
    void skipSamplesBeforeGlideStep (int numSamples) noexcept;

    /** Copies settings, glides and coefficients (not the histories) from a filter of the same
        type and order. */
    void copyFrom (const VCascadeFilter& other);

    void clearSections();

    int getType() const noexcept                 { return type; }
    int getOrder() const noexcept                { return order; }
    double getCutoff() const noexcept            { return cutoff; }
    double getUpperCutoff() const noexcept       { return upperCutoff; }
    double getGain() const noexcept              { return linearGain; }
    double getQ() const noexcept                 { return qValue; }
    double getTransitionWidth() const noexcept   { return transitionWidth; }
    double getPassbandRipple() const noexcept    { return passbandRipple; }
    double getStopbandAttenuation() const noexcept { return stopbandAttenuation; }
    double getSampleRate() const noexcept        { return sampleRate; }
    bool getHasUpperCutoff() const noexcept      { return hasUpperCutoff; }

    const Orbalune::SignalProcessing::FrequencyGlide& getLowerGlide() const noexcept { return lowerGlide; }
    const Orbalune::SignalProcessing::FrequencyGlide& getUpperGlide() const noexcept { return upperGlide; }

    int getNumSections() const noexcept { return (int) sections.size(); }
    const Orbalune::SignalProcessing::DirectFormFilter& getSection (int index) const { return *sections[(size_t) index]; }
    /** Audio thread, under the owner's lock: a section, for running sections side by side. */
    Orbalune::SignalProcessing::DirectFormFilter& getSection (int index) { return *sections[(size_t) index]; }

    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    /** Fills designedSections from the present settings, in the reserved storage. */
    void designSections();
    void reserveDesignStorage();
    bool stepGlide (Orbalune::SignalProcessing::FrequencyGlide& glide, double& drivenCutoff, double target);
    double limitCutoff (double frequency) const noexcept;
    void putGlideAtRest (Orbalune::SignalProcessing::FrequencyGlide& glide, double position) const noexcept;

    Orbalune::SignalProcessing::FrequencyGlide lowerGlide;
    Orbalune::SignalProcessing::FrequencyGlide upperGlide;
    int type = 7;
    int order = 2;
    double cutoff = 5000.0;
    double upperCutoff = 10000.0;
    double requestedUpperCutoff = 10000.0;   // the upper glide's goal, kept while the lower one moves
    double linearGain = 1.0;
    double qValue = 0.5;
    double transitionWidth = 1.0;
    double passbandRipple = 3.0;
    double stopbandAttenuation = -60.0;
    double sampleRate = 44100.0;
    double minCutoffChange = 1.0;
    bool hasUpperCutoff = false;
    std::vector<std::unique_ptr<Orbalune::SignalProcessing::DirectFormFilter>> sections;
    juce::CriticalSection lock;

    // Design work storage, reserved on the message thread and reused by every redesign.
    Orbalune::SignalProcessing::ZeroPoleGain<double> designRecord;
    Orbalune::SignalProcessing::ZeroPoleGain<double> designScratch;
    Orbalune::SignalProcessing::SecondOrderSectionWorkspace<double> pairingWork;
    std::vector<Orbalune::SignalProcessing::Biquad<double>> designedSections;
    Orbalune::SignalProcessing::BiquadCoefficientRecord cookbookRecord;
    std::vector<float> cookbookValues;

    JUCE_DECLARE_NON_COPYABLE (VCascadeFilter)
};
