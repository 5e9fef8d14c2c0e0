#pragma once

#include "processors/analysis/VScrollscopeProcessor.h"
#include "processors/analysis/VScrollscopeRecorder.h"
#include "processors/core/VFftProcessor.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VSpectrumFrame.h"

#include <atomic>
#include <memory>
#include <vector>

/** What the limiter, the compressor and the multiband compressor share: per channel a scrolling
    history of the output level with one gain-reduction trace per gain computer, and a spectrum of
    the output while the editor shows it (spectrumMode, read once per block). Rebuilding for a new
    rate or layout happens under the processor lock, the same lock processing and setParameter take.
    The per-channel displays are created for the first channels seen and never freed before the
    processor, so a view's pointer into them stays valid. */
class VDynamicsProcessor : public VInternalAudioProcessor,
                           public VFftProcessor,
                           public VScrollscopeProcessor
{
public:
    static constexpr int fftSize = 1024;

    VDynamicsProcessor (const juce::String& name, const juce::String& identifier, int numTraces);
    ~VDynamicsProcessor() override;

    /** New gain computers for the rate (a ready document's own rate), with the present settings. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    /** Set by the editor while it shows the spectrum instead of the gain reduction. */
    void setSpectrumMode (bool shouldShowSpectrum) noexcept { spectrumMode.store (shouldShowSpectrum); }
    bool isSpectrumMode() const noexcept { return spectrumMode.load(); }

    /** Channels with gain computers (the input channel count). */
    int getNumChannels() const noexcept { return channelCount; }

    // VFftProcessor
    const double* getSpectrumData (int channel) override;
    int getFftSize() override { return fftSize; }
    int getNumSpectrumChannels() override { return numDisplayChannels.load(); }
    double getSpectrumSampleRate() override { return displayRate.load(); }

    // VScrollscopeProcessor
    const float* getScrollscopeData (int channel) override;
    int getScrollscopeNumPoints() override { return VScrollscopeRecorder::defaultNumPoints; }
    std::vector<const float*> copyScrollscopeHistory (int channel) override;
    int getScrollscopeNumTraces() override { return numTraces; }

protected:
    /** Under the lock: new gain computers for channelCount channels at currentSampleRate. */
    virtual void rebuildCores() = 0;

    /** Audio thread: the output sample and the gain reductions (numTraces values, dB) of one channel. */
    void record (int channel, float output, const float* gainReductionsDb) noexcept
    {
        recorders[(size_t) channel]->push (output, output, gainReductionsDb);
    }
    /** Audio thread: hands the processed block to the spectra while the spectrum is shown. */
    void feedSpectrum (const juce::AudioBuffer<float>& buffer, int channels) noexcept;

    /** Under the lock: cores, displays and parameters for the present layout. */
    void rebuildForLayout();

private:
    void ensureDisplays (int channels);

    const int numTraces;
    std::atomic<bool> spectrumMode { false };
    std::atomic<int> numDisplayChannels { 0 };
    std::atomic<double> displayRate { 44100.0 };
    std::vector<std::unique_ptr<VScrollscopeRecorder>> recorders;
    std::vector<std::unique_ptr<VSpectrumFrame>> spectra;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VDynamicsProcessor)
};
