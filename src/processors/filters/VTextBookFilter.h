#pragma once

#include "processors/core/LinearSmoother.h"
#include "processors/core/VFftProcessor.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VSpectrumFrame.h"
#include "processors/filters/VCascadeFilter.h"

#include <atomic>
#include <memory>
#include <vector>

/** The Engineering Filter: a classical IIR filter of selectable family ("FilterFamily":
    Butterworth, Chebyshev I, Chebyshev II, elliptic) and kind ("FilterType": low-pass,
    high-pass, band-pass, band-stop) of order 1 to 100, one VCascadeFilter per channel, followed
    by an output gain that glides over 10 ms. Channel 0's filter is the master: cutoff glides
    redesign it and the others copy its design. Every parameter, family, kind and the realtime
    switch included, is applied by the processor itself, so a loaded preset or a reset takes
    effect without an open editor. Feeds one spectrum frame per channel for the editor's
    spectrum display; its spectrum frames live as long as the processor, so a pointer handed to
    a view stays valid across layout changes.

    A new design (family, kind, order, ripples, or a cutoff while realtime changes are disabled)
    is built on the calling thread without the processor lock and swapped in under it, so an
    order-100 redesign never holds up the audio thread. */
class VTextBookFilter : public VInternalAudioProcessor,
                        public VFftProcessor
{
public:
    enum Parameter
    {
        familyParameter = 0, kindParameter, orderToggleParameter, transitionToggleParameter, cutoff1Parameter,
        cutoff2Parameter, transitionWidthParameter, orderParameter, outputGainParameter, passRippleParameter,
        stopRippleParameter, realtimeToggleParameter
    };

    static constexpr int spectrumSize = 1024;
    static constexpr int editorWidth = 800;
    static constexpr int editorHeight = 480;
    /** Cutoffs above this share of the sample rate are not applied. */
    static constexpr double cutoffRateLimit = VCascadeFilter::cutoffRateLimit;
    static constexpr double sectionQ = 0.5;
    static constexpr double sectionGain = 1.0;

    /** What a design is made of. */
    struct Design
    {
        int type = 7;
        int order = 2;
        double cutoff = 5000.0, upperCutoff = 20000.0;
        double passRipple = 3.0, stopAttenuation = -60.0;
    };

    VTextBookFilter();
    ~VTextBookFilter() override;

    /** Mirrors parameter 11 ("disableRealtimeCutoffChange_Toggle_State"): cutoff changes
        redesign every filter at once instead of gliding. */
    std::atomic<bool> realtimeCutoffChangeDisabled { false };
    void setRealtimeCutoffChangeDisabled (bool disabled) { realtimeCutoffChangeDisabled = disabled; }

    /** The filter type of every channel (7 to 22: 7 + 4 × family + kind, both from 0). */
    void setFilterType (int type);
    /** The type that FilterFamily and FilterType (both 1 to 4) stand for. */
    static int typeFor (int family, int kind) noexcept { return 4 * family + kind + 2; }
    static bool isBandType (int type) noexcept { return type >= 7 && type <= 22 && (type - 7) % 4 >= 2; }
    static bool isBandStopType (int type) noexcept { return type >= 7 && type <= 22 && (type - 7) % 4 == 3; }

    /** Designs a filter for the settings at the rate, in the same steps every time, so that a copy
        designed elsewhere (the editor's) has exactly the coefficients the processor runs. */
    static void applyDesign (VCascadeFilter&, const Design&, double sampleRate);

    /** The design the filters run (a cutoff above the rate's limit was not taken into it). */
    Design getDesign() const;

    /** While one lives, the parameters written on its thread make one new design, when it goes. */
    class DesignBatch
    {
    public:
        explicit DesignBatch (VTextBookFilter&);
        ~DesignBatch();

    private:
        VTextBookFilter& filter;
        const juce::ScopedLock designLocked;
        JUCE_DECLARE_NON_COPYABLE (DesignBatch)
    };

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Stores under designLock; parameterChanged takes the processor lock where it touches the
        filters. */
    void setParameter (int index, float normalisedValue) override;
    void parameterChanged (int index, double plainValue) override;
    bool parameterChangesTakeLock() const override { return false; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    /** Both design once, after every parameter has its new value. */
    void loadSettingsFromXml (const juce::XmlElement* element) override;
    void resetParametersToDefault() override;

    /** A channel's filter, for tests; null out of range. Read under getProcessorLock(). */
    const VCascadeFilter* getFilter (int channel) const noexcept;
    const LinearSmoother& getOutputGain() const noexcept { return outputGain; }
    /** False while the present design cannot run: at extreme orders and tolerances rounding can
        put poles on or outside the unit circle, and the samples then pass unfiltered instead of
        growing without bound. */
    bool isDesignUsable() const noexcept { return designUsable; }

    // VFftProcessor
    const double* getSpectrumData (int channel) override;
    int getFftSize() override { return spectrumSize; }
    int getNumSpectrumChannels() override;
    double getSpectrumSampleRate() override;

protected:
    /** Called on the designing thread when a new design is built, before it replaces the running
        one, without the processor lock held. */
    virtual void designBuilt() {}

private:
    using FilterList = std::vector<std::unique_ptr<VCascadeFilter>>;

    /** Builds the present design for every channel and swaps it in (or only marks it due while
        designs are deferred). Caller holds designLock. */
    void redesign (bool withFrames = false);
    double plain (int index) const;
    static bool isUsable (const VCascadeFilter& master) noexcept;

    // The audio thread's state, under the processor lock.
    FilterList filters;
    std::vector<std::unique_ptr<VSpectrumFrame>> frames;
    LinearSmoother outputGain;
    bool designUsable = true;

    // The designing side's state, under designLock (never taken by the audio thread; taken
    // before the processor lock).
    mutable juce::CriticalSection designLock;
    Design design;
    int designsDeferred = 0;
    bool designDue = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTextBookFilter)
};
