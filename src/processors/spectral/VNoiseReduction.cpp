/*
 * Runs each channel through its own spectral subtractor once a noise profile is installed; until
 * then blocks pass untouched. The noise comes from the document's selection, a given buffer or the
 * kept captures, and all three ways end in estimateAndInstall. That method analyses private copies
 * with fresh estimators and takes the lock only to copy settings and to swap the results in. A
 * rebuild for a new channel count or rate throws away profiles and captures, and the parameters
 * must be pushed again after it.
 */
#include "processors/spectral/VNoiseReduction.h"

#include "document/VAudioFile.h"
#include "dsp/WindowFunctions.h"
#include "platform/VMessageBox.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
constexpr int learnReadFrames = 1024;
constexpr double displayScale = 24.4377;

// The order is a contract: parameterRanges and the switch in parameterChanged use the same
// positions. The constructor appends the channel number, so channel 1 has "Smooth_1".
const char* const parameterNames[VNoiseReduction::parametersPerChannel] = {
    "Temporal_Quantile_", "Smooth_", "Spectral_Quantile_Filter_Width_", "Spectral_Quantile_Filter_Quantile_",
    "Wiener_Gain_", "Spectral_Decay_", "Subtract_Gain_", "Subtract_Iters_"
};

struct Range { float minimum, maximum, defaultValue; };
const Range parameterRanges[VNoiseReduction::parametersPerChannel] = {
    { 0.0f, 1.0f, 0.5f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 50.0f, 1.0f }, { 0.0f, 1.0f, 0.5f },
    { -80.0f, 80.0f, 60.0f }, { 0.0f, 1.0f, 0.9376f }, { 0.0f, 10.0f, 2.0f }, { 0.0f, 100.0f, 3.0f }
};
} // namespace

VNoiseReduction::VNoiseReduction()
    : VInternalAudioProcessor ("Noise Reduction", VProcessorIds::noiseReduction)
{
    {
        const juce::ScopedLock sl (lock);
        rebuild();
    }

    // Parameters exist for the maximum channel count, whatever the current layout. Adding them
    // channel by channel gives each one the index channel * parametersPerChannel + k, which
    // parameterChanged takes apart again.
    for (int channel = 0; channel < maximumChannelCount; ++channel)
        for (int k = 0; k < parametersPerChannel; ++k)
            addQMParameter (new QMParameter (parameterNames[k] + juce::String (channel), parameterRanges[k].minimum,
                                             parameterRanges[k].maximum, parameterRanges[k].defaultValue,
                                             this, false, 0, true, false, 1.0f));
    // Must be added after the channel parameters, because applyToAllParameterIndex is the first
    // index past them.
    addQMParameter (new QMParameter ("ApplyToAllChannel_ToggleState", 0.0f, 1.0f, 1.0f, this, true, 2, false, false, 1.0f));
    pushAllParameters();
}

VNoiseReduction::~VNoiseReduction() = default;

// Shared by rebuild and estimateAndInstall, so every estimator gets the same framing and takes its
// settings from an EstimatorSettings record.
std::unique_ptr<VNoiseReduction::Denoise::NoiseProfileEstimator>
VNoiseReduction::makeEstimator (const EstimatorSettings& settings) const
{
    auto estimator = std::make_unique<Denoise::NoiseProfileEstimator> (hopSize, (std::uint64_t) blockSize,
                                                                       Orbalune::SignalProcessing::hammingWindow (blockSize));
    estimator->setProfileQuantile (settings.profileQuantile);
    estimator->setSmoothingQuantile (settings.smoothingQuantile);
    estimator->setLifterLength (settings.lifterLength);
    estimator->setQuantileWindow (settings.quantileWindow);
    return estimator;
}

// The caller holds the lock and pushes all parameters afterwards. Estimator settings survive for
// the channels that remain, since the vector is only resized, but the subtractors' settings are
// stored nowhere in this class and reach the new objects only through parameterChanged.
void VNoiseReduction::rebuild()
{
    channelCount = juce::jmax (1, getTotalNumInputChannels());
    estimatorSettings.resize ((size_t) channelCount);
    estimators.clear();
    subtractors.clear();
    for (int c = 0; c < channelCount; ++c)
    {
        estimators.push_back (makeEstimator (estimatorSettings[(size_t) c]));
        subtractors.push_back (std::make_unique<Denoise::SpectralSubtractor> (
            hopSize, (std::uint64_t) blockSize, Orbalune::SignalProcessing::hammingWindow (blockSize),
            Orbalune::SignalProcessing::triangularWindow (blockSize)));
    }

    // The longest selection that can be learnt, in frames: at 44100 Hz it is 44100 * 30 = 1323000.
    captureCapacity = (int) currentSampleRate * maximumLearnSeconds;
    captures.assign ((size_t) channelCount, {});

    // The new subtractors hold no profile: blocks pass unchanged until the next learn.
    setProfileReady (false);
}

// Flag and latency change together, under the caller's lock: 4095 frames while the subtractors
// run, 0 while processBlock returns early.
void VNoiseReduction::setProfileReady (bool ready)
{
    profileReady = ready;
    setLatencySamples (ready ? blockSize - 1 : 0);
}

void VNoiseReduction::numChannelsChanged()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmax (1, getTotalNumInputChannels());
        rebuild();
    }
    pushAllParameters();
}

void VNoiseReduction::prepareToPlay (double sampleRate, int)
{
    // A ready document decides the rate: preview runs at the file's rate whatever the device's.
    const double wanted = getReadyDocumentRateOr (sampleRate);

    bool rebuilt = false;
    {
        const juce::ScopedLock sl (lock);
        // An unchanged rate skips the rebuild, so preparing again for playback keeps the learnt
        // profile.
        if (wanted != currentSampleRate)
        {
            currentSampleRate = wanted;
            rebuild();
            rebuilt = true;
        }
        for (auto& subtractor : subtractors)
            subtractor->reset();
    }
    if (rebuilt)
        pushAllParameters();
}

// Index 10, for example, is channel 10 / 8 = 1 and case 10 % 8 = 2, the filter width. Cases 0 to 3
// are also stored in estimatorSettings, from which later estimates are made; the profile already
// in the subtractor stays until the next learn or update. Cases 4 to 7 act on the subtractor
// directly.
void VNoiseReduction::parameterChanged (int index, double plainValue)
{
    if (index >= applyToAllParameterIndex)
        return;

    const auto v = (float) plainValue;
    const int channel = index / parametersPerChannel;
    // Parameters of channels beyond the current layout have no objects to act on.
    if (channel >= (int) subtractors.size())
        return;

    auto& settings = estimatorSettings[(size_t) channel];
    auto& estimator = *estimators[(size_t) channel];
    auto& subtractor = *subtractors[(size_t) channel];
    switch (index % parametersPerChannel)
    {
        case 0: settings.profileQuantile = v; estimator.setProfileQuantile (v); break;
        case 1:
            // Runs backwards and very unevenly: 0 gives the full 2048, 0.01 gives 421, 0.5 gives
            // 69 and 1 gives 0.
            settings.lifterLength = (int) ((float) (1.0 - std::pow ((double) v, 0.05)) * (float) (blockSize / 2));
            estimator.setLifterLength (settings.lifterLength);
            break;
        case 2: settings.quantileWindow = (int) v; estimator.setQuantileWindow (settings.quantileWindow); break;
        case 3: settings.smoothingQuantile = v; estimator.setSmoothingQuantile (v); break;
        // Decibels to a linear factor: the default of 60 dB becomes 10^3 = 1000.
        case 4: subtractor.setNoiseWeight (std::pow (10.0f, v * 0.05f)); break;
        case 5: subtractor.setFloorFactor (v); break;
        case 6: subtractor.setSubtractionFactor (v); break;
        case 7: subtractor.setIterations ((int) v); break;
        default: break;
    }
}

void VNoiseReduction::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    if (! profileReady)
        return;

    // Channels beyond the subtractors are left as they came.
    const int numChannels = juce::jmin (buffer.getNumChannels(), (int) subtractors.size());
    for (int c = 0; c < numChannels; ++c)
    {
        auto& subtractor = *subtractors[(size_t) c];
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = subtractor.filterSample (samples[i]);
    }
}

void VNoiseReduction::learnNoiseProfile()
{
    auto* file = getAudioFile();
    if (file == nullptr || file->getStatus() != statusReady)
        return;

    const auto selection = file->getSelection();
    int capacity = 0, numChannels = 0;
    {
        // Both values are taken under one lock, so they belong to the same rebuild.
        const juce::ScopedLock sl (lock);
        capacity = captureCapacity;
        numChannels = channelCount;
    }

    if (selection.getLength() > capacity || selection.getLength() < 1)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, TRANS ("Warning"),
                                          TRANS ("Please select audio between 0 and 30 seconds."));
        return;
    }

    // Read without the lock: preview goes on meanwhile.
    juce::AudioBuffer<float> noise (numChannels, (int) selection.getLength());
    noise.clear();
    juce::AudioBuffer<float> block (numChannels, learnReadFrames);
    auto position = selection.getStart();
    while (position < selection.getEnd())
    {
        const int wanted = (int) juce::jmin ((juce::int64) learnReadFrames, selection.getEnd() - position);
        // The last argument keeps the allocation, so a shorter final read does not allocate again.
        block.setSize (numChannels, wanted, false, false, true);
        block.clear();
        const auto read = (int) file->getSamples (block, position);
        if (read <= 0)
            break;
        // The copy is limited to the frames asked for, so it cannot run past the end of noise.
        for (int c = 0; c < numChannels; ++c)
            noise.copyFrom (c, (int) (position - selection.getStart()), block, c, 0, juce::jmin (read, wanted));
        position += read;
    }
    // Cuts off what was never read when the loop stopped early; otherwise those zeros would count
    // as noise.
    noise.setSize (numChannels, (int) (position - selection.getStart()), true, false, true);
    learnNoiseProfileFrom (noise);
}

// The result has one entry per processor channel, as estimateAndInstall requires. Channels missing
// from noise stay empty, and surplus ones are ignored.
void VNoiseReduction::learnNoiseProfileFrom (const juce::AudioBuffer<float>& noise)
{
    int numChannels = 0;
    {
        const juce::ScopedLock sl (lock);
        numChannels = channelCount;
    }

    std::vector<std::vector<float>> captured ((size_t) numChannels);
    for (int c = 0; c < juce::jmin (numChannels, noise.getNumChannels()); ++c)
        captured[(size_t) c].assign (noise.getReadPointer (c), noise.getReadPointer (c) + noise.getNumSamples());
    estimateAndInstall (std::move (captured));
}

void VNoiseReduction::updateNoiseProfile()
{
    std::vector<std::vector<float>> captured;
    {
        const juce::ScopedLock sl (lock);
        captured = captures;
    }
    estimateAndInstall (std::move (captured));
}

// The settings are copied first, so parameter changes made during the analysis count only from the
// next estimate.
void VNoiseReduction::estimateAndInstall (std::vector<std::vector<float>> captured)
{
    std::vector<EstimatorSettings> settings;
    {
        const juce::ScopedLock sl (lock);
        settings = estimatorSettings;
    }

    std::vector<std::shared_ptr<Denoise::NoiseProfileEstimator>> learnt;
    std::vector<std::vector<float>> profiles;
    for (size_t c = 0; c < captured.size() && c < settings.size(); ++c)
    {
        auto estimator = makeEstimator (settings[c]);
        for (float sample : captured[c])
            estimator->filterSample (sample);
        // Zeros complete the last partial hop so that it is analysed too.
        const auto missing = hopSize - estimator->getSamplesSinceBlock() + 1;
        // If 276 samples have come since the last block, this feeds 512 - 276 + 1 = 237 zeros.
        for (std::int64_t i = 0; i < missing; ++i)
            estimator->filterSample (0.0f);
        profiles.push_back (estimator->getNoiseProfile());
        learnt.push_back (std::move (estimator));
    }

    const juce::ScopedLock sl (lock);
    // A rebuild meanwhile changed the channels: this learn no longer fits.
    if (learnt.size() != subtractors.size())
        return;
    for (size_t c = 0; c < learnt.size(); ++c)
    {
        subtractors[c]->setNoiseProfile (profiles[c]);
        subtractors[c]->reset();
    }
    // The swaps leave the old estimators and captures in variables that outlive the lock, so their
    // memory is freed after it is released.
    estimators.swap (learnt);
    captures.swap (captured);
    setProfileReady (true);
}

// The destination must hold getNumProfileBins() values; all of them are written, even for an
// invalid channel.
void VNoiseReduction::getNoiseProfileDb (int channel, float quantile, float* destination) const
{
    // Shared ownership keeps this estimator alive if a learn or rebuild replaces it while it is
    // being read.
    std::shared_ptr<Denoise::NoiseProfileEstimator> estimator;
    {
        const juce::ScopedLock sl (lock);
        if (! juce::isPositiveAndBelow (channel, (int) estimators.size()))
        {
            std::fill (destination, destination + getNumProfileBins(), displayFloorDb);
            return;
        }
        estimator = estimators[(size_t) channel];
    }

    // Learnt estimators are not changed after they are installed: read them outside the lock.
    const auto spectrum = estimator->getQuantileSpectrum (quantile);
    const int width = estimator->getQuantileWindow();
    const float q = estimator->getSmoothingQuantile();
    // The rank picked within the window. A quantile of 1 gives m equal to width, one past the last
    // rank, so it is stepped back.
    auto m = (int) ((float) width * q);
    if (m == width)
        --m;
    // With m between 0 and width - 1, p lies strictly between 0 and 1, so the logarithm below is
    // negative and the root is real.
    const float p = 1.0f - ((float) m + 0.5f) / (float) width;
    const float r = std::sqrt (-(juce::MathConstants<float>::halfPi) / std::log (p * p));
    // The reference power for 0 dB. With width 1 and q 0.5, m is 0, p is 0.5, r is about 1.064 and
    // e about 677, which lowers the curve by some 28.3 dB.
    const auto e = (float) std::pow ((double) r * displayScale, 2.0);

    for (int k = 0; k < getNumProfileBins(); ++k)
    {
        // Bins the spectrum lacks count as zero, and zero goes straight to the floor without
        // taking its logarithm.
        const float s = k < (int) spectrum.size() ? spectrum[(size_t) k] : 0.0f;
        destination[k] = s > 0.0f ? juce::jmax (10.0f * std::log10 (s / e), displayFloorDb) : displayFloorDb;
    }
}
