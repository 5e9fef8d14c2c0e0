#pragma once

#include "processors/core/VFftProcessor.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VSpectrumFrame.h"
#include "processors/filters/VCascadeFilter.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Nine-band equaliser on every channel: low cut (Butterworth high-pass), low shelf, five peaking
    bands, high shelf, high cut (Butterworth low-pass), then an output gain. Parameter i < 27
    addresses band i / 3 and its cutoff, Q, or gain (order for the two cuts); 27 is "Output_Gain";
    28-36 ("Filter0_Switch"...) switch the bands on and off. Cutoff changes glide; channel 0's
    filters glide and the other channels copy them. Each channel's output feeds a spectrum frame. */
class VEqualizer : public VInternalAudioProcessor,
                   public VFftProcessor
{
public:
    static constexpr int numBands = 9;
    static constexpr int outputGainParameter = 27;
    static constexpr int firstSwitchParameter = 28;
    static constexpr int spectrumSize = 1024;

    VEqualizer();
    ~VEqualizer() override;

    /** A new rate rebuilds every band at it (under the processor lock). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;

    /** Any thread, without a lock: the array stays in place while the processor lives. */
    const double* getSpectrumData (int channel) override;
    int getFftSize() override { return spectrumSize; }
    int getNumSpectrumChannels() override { return spectrumChannels.load(); }
    double getSpectrumSampleRate() override { return currentSampleRate; }

    /** Skips (or runs again) a band of one channel; the band switches set it for every channel. */
    void setBandOff (int channel, int band, bool off);
    bool isBandOff (int channel, int band) const;
    /** A band's filter of a channel, for checks and displays. */
    const VCascadeFilter& getBandFilter (int channel, int band) const;
    float getOutputGainTarget() const noexcept { return outputGain.getTargetValue(); }

private:
    struct ChannelBands
    {
        std::array<std::unique_ptr<VCascadeFilter>, numBands> filters;
        std::array<bool, numBands> off {};
    };

    void rebuildBands();
    /** Under the processor lock. */
    void reapplyParameters();
    /** A parameter's plain value to the bands or the output gain. */
    void parameterChanged (int index, double plainValue) override;
    static float decibelsToGain (float db) noexcept;
    /** Audio thread: frames [0, numFrames) of the work rows through one band on every channel,
        taking that band's glide steps on channel 0 at the frames they fall on. */
    void runBand (int band, int numChannels, int numFrames) noexcept;
    double* workRow (int channel) noexcept { return work.data() + (size_t) channel * (size_t) workFrames; }

    static constexpr int workFrames = 512;   // frames per pass through the bands

    std::vector<std::unique_ptr<ChannelBands>> channels;
    // Created on first need and never freed or moved while the processor lives: an editor's
    // spectrum view reads a channel's array without a lock, across rebuilds for another rate or
    // layout. spectrumChannels is published after the frames below it exist.
    std::array<std::unique_ptr<VSpectrumFrame>, maximumChannelCount> spectra;
    std::atomic<int> spectrumChannels { 0 };
    std::vector<double> work;                 // workFrames per channel, in double as between bands
    juce::LinearSmoothedValue<float> outputGain { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEqualizer)
};
