#pragma once

#include "processors/VCascadeFilter.h"
#include "processors/VFftProcessor.h"
#include "processors/VInternalAudioProcessor.h"
#include "processors/VSpectrumFrame.h"
#include "processors/effects/LinearSmoother.h"

#include <atomic>
#include <memory>
#include <vector>

/** The Engineering Filter: a classical IIR filter of selectable family ("FilterFamily":
    Butterworth, Chebyshev I, Chebyshev II, elliptic) and kind ("FilterType": low-pass,
    high-pass, band-pass, band-stop) of order 1 to 100, one VCascadeFilter per channel, followed
    by an output gain that glides over 10 ms. Channel 0's filter is the master: cutoff glides
    redesign it and the others copy its design. Every parameter, family and kind included, is
    applied by the processor itself, so a loaded preset or a reset takes effect without an open
    editor. Feeds one spectrum frame per channel for the editor's spectrum display. */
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

    VTextBookFilter();
    ~VTextBookFilter() override;

    /** Written by the editor's switch: cutoff changes redesign every filter at once instead of
        gliding. Cleared by every rebuild. */
    std::atomic<bool> realtimeCutoffChangeDisabled { false };
    void setRealtimeCutoffChangeDisabled (bool disabled) { realtimeCutoffChangeDisabled = disabled; }

    /** The filter type of every channel (7 to 22: 7 + 4 × family + kind, both from 0). */
    void setFilterType (int type);
    /** The type that FilterFamily and FilterType (both 1 to 4) stand for. */
    static int typeFor (int family, int kind) noexcept { return 4 * family + kind + 2; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setParameter (int index, float normalisedValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    void processorLayoutsChanged() override;

    /** A channel's filter, for the editor's response drawing and for tests; null out of range.
        Read under getProcessorLock(). */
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

private:
    void rebuild (bool withFrames);
    /** Every filter redesigned at once for the present settings (glides end, histories clear). */
    void applyAll();
    double plain (int index) const;
    /** Audio thread too: every section finite, its poles inside the unit circle. */
    void checkDesign() noexcept;

    std::vector<std::unique_ptr<VCascadeFilter>> filters;
    std::vector<std::unique_ptr<VSpectrumFrame>> frames;
    LinearSmoother outputGain;
    double cutoffs[2] { 5000.0, 20000.0 };   // the last cutoffs the filters accepted
    bool designUsable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTextBookFilter)
};
