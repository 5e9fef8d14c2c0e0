#pragma once

#include "dsp/DenoiseKun.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <memory>
#include <vector>

/** "Noise Reduction": removes steady background noise by spectral subtraction. The user selects
    up to 30 seconds of noise alone and learns its profile (learnNoiseProfile); from then on every
    block passes one spectral subtractor per channel, and the output lags by one block less one
    frame (reported as the latency). Learning reads and analyses outside the processor's lock and
    swaps the new profiles in under it, so preview keeps running meanwhile. No batch processing. */
class VNoiseReduction : public VInternalAudioProcessor
{
public:
    using Denoise = Orbalune::SignalProcessing::DenoiseKun<float>;

    VNoiseReduction();
    ~VNoiseReduction() override;

    static constexpr int hopSize = 512;
    static constexpr int blockSize = 4096;
    static constexpr int parametersPerChannel = 8;
    static constexpr int applyToAllParameterIndex = maximumChannelCount * parametersPerChannel;
    static constexpr float displayFloorDb = -150.0f;
    static constexpr int maximumLearnSeconds = 30;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Audio thread: with a learnt profile every sample passes its channel's subtractor. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void numChannelsChanged() override;
    bool supportsBatchProcessing() const override { return false; }
    int getNumPrograms() override { return 0; }

    /** Message thread: learns the profile from the selection of the document the processor is
        bound to (none, or one not ready: nothing); a selection that is empty or longer than 30
        seconds shows a warning and changes nothing. */
    void learnNoiseProfile();
    /** Learns from given noise, channel by channel (the capture of a selection). */
    void learnNoiseProfileFrom (const juce::AudioBuffer<float>& noise);
    /** Re-estimates the profiles from the captured noise with the current estimator settings. */
    void updateNoiseProfile();
    /** The captured noise spectrum of a channel in dB at a quantile over its frames, 2049 values. */
    void getNoiseProfileDb (int channel, float quantile, float* destination) const;

    float getNoiseFloorDb() const noexcept { return displayFloorDb; }
    int getNumChannels() const noexcept { return channelCount; }
    int getNumProfileBins() const noexcept { return blockSize / 2 + 1; }
    bool isProfileReady() const noexcept { return profileReady; }

private:
    struct EstimatorSettings
    {
        float profileQuantile = 0.5f, smoothingQuantile = 0.5f;
        int lifterLength = 0, quantileWindow = 1;
    };

    void rebuild();
    std::unique_ptr<Denoise::NoiseProfileEstimator> makeEstimator (const EstimatorSettings& settings) const;
    /** Builds estimators from captured noise outside the lock, then swaps them and their profiles in. */
    void estimateAndInstall (std::vector<std::vector<float>> captures);
    void setProfileReady (bool ready);

    bool profileReady = false;
    std::vector<std::shared_ptr<Denoise::NoiseProfileEstimator>> estimators;
    std::vector<std::unique_ptr<Denoise::SpectralSubtractor>> subtractors;
    std::vector<EstimatorSettings> estimatorSettings;
    std::vector<std::vector<float>> captures;
    int captureCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VNoiseReduction)
};
