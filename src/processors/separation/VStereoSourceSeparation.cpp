/*
 * Splits each stereo sample into bands, collects the middle band in an input ring and the outer
 * bands in a parallel bypass ring, and plays from an output ring. After every hop the latest full
 * frame goes through the engine and is overlap-added to the output ring, along with the matching
 * stretch of the bypass ring. The start offset between the read and write positions fixes the
 * delay, so the indices must be reset together. Blocks and prepares take the processor lock, and
 * an engine exists only after the first prepare.
 */
#include "processors/separation/VStereoSourceSeparation.h"

#include "processors/core/VProcessorIds.h"

namespace
{
// As a fraction of the sample rate: cutoffs up to 15360 Hz are accepted at 32000, and the whole
// parameter range at 44100.
constexpr double cutoffRateLimit = 0.48;
constexpr float defaultCutoff1 = 200.0f, defaultCutoff2 = 20000.0f;
} // namespace

VStereoSourceSeparation::VStereoSourceSeparation()
    : VInternalAudioProcessor ("Vocal Removal", VProcessorIds::stereoSourceSeparation)
{
    {
        const juce::ScopedLock sl (lock);
        currentSampleRate = 44100.0;
        for (auto& channel : crossovers)
        {
            channel[0] = std::make_unique<VAllpassCrossover> (defaultCutoff1, currentSampleRate);
            channel[1] = std::make_unique<VAllpassCrossover> (defaultCutoff2, currentSampleRate);
        }
        clearRings();
    }
    setLatencySamples (lag);

    addQMParameter (new QMParameter ("MuteToggleState", 0.0f, 1.0f, 1.0f, this, true, 2, false, true, 1.0f));
    addQMParameter (new QMParameter ("SoloToggleState", 0.0f, 1.0f, 0.0f, this, true, 2, false, true, 1.0f));
    addQMParameter (new QMParameter ("Direction", 0.0f, (float) directionRange, 45.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Width", 0.0f, (float) directionRange, 24.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Cutoff_1", 20.0f, 20000.0f, defaultCutoff1, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Cutoff_2", 20.0f, 20000.0f, defaultCutoff2, this, false, 0, true, false, 1.0f));
    pushAllParameters();
}

VStereoSourceSeparation::~VStereoSourceSeparation() = default;

// Serves both a new engine before it is swapped in and the running one after a parameter change,
// so the two get the same settings.
void VStereoSourceSeparation::applySettingsToEngine (StereoSourceSeparationEngine& target) const noexcept
{
    target.setMode (mode);
    target.setDirection (direction);
    target.setWidth (width);
}

void VStereoSourceSeparation::clearRings() noexcept
{
    inputRing.clear();
    outputRing.clear();
    frame.clear();
    bypass.clear();
    inputWriteIndex = 0;
    outputWriteIndex = 0;
    // Starts at 7167, so 1025 samples are read before index 0, where the first frame is written.
    // The first input sample sits at 3072 in that frame and so comes out after 1025 + 3072 = 4097
    // samples, which is lag.
    outputReadIndex = (outputRingSize - hopSize - 1) % outputRingSize;
    hopCounter = 0;
}

void VStereoSourceSeparation::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Built outside the lock: the transforms' plans allocate.
    auto fresh = std::make_unique<StereoSourceSeparationEngine> (sampleRate, frameSize, directionRange);
    std::unique_ptr<VAllpassCrossover> moved[2][2];
    bool rateChanged = false;
    {
        const juce::ScopedLock sl (lock);
        rateChanged = sampleRate != currentSampleRate;
        if (rateChanged)
        {
            // The crossovers keep their normalised frequencies until the parameters are pushed.
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 2; ++k)
                    moved[c][k] = std::make_unique<VAllpassCrossover> (crossovers[c][k]->getFrequency() * sampleRate / currentSampleRate,
                                                                       sampleRate);
        }
    }

    {
        const juce::ScopedLock sl (lock);
        currentBlockSize = (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock);
        // Only stereo is separated (and delayed); anything else passes at once.
        setLatencySamples (getTotalNumInputChannels() == 2 ? lag : 0);
        // Settings go in before the swap, so no block meets an engine with its default mode and
        // direction. The old engine then sits in fresh and is destroyed on return, after the lock
        // is released.
        applySettingsToEngine (*fresh);
        std::swap (engine, fresh);
        clearRings();
        if (rateChanged)
        {
            currentSampleRate = sampleRate;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 2; ++k)
                    std::swap (crossovers[c][k], moved[c][k]);
        }
        // Done at the same rate too, so that no filter state from earlier audio enters the cleared
        // rings.
        for (auto& channel : crossovers)
            for (auto& crossover : channel)
                crossover->reset();
    }
    // Brings the cutoffs back to their values in Hz where the rate allows it. Going from 44100 to
    // 32000, a cutoff of 20000 was moved to about 14512 and stays there, as 20000 is over the
    // 15360 limit.
    if (rateChanged)
        pushAllParameters();
}

void VStereoSourceSeparation::parameterChanged (int index, double v)
{
    switch (index)
    {
        case muteParameter:
        case soloParameter:
            // A switch turned off changes nothing: the mode is the last one switched on.
            if ((int) v == 1)
                mode = index == muteParameter ? StereoSourceSeparationEngine::mute : StereoSourceSeparationEngine::solo;
            break;
        // Fractions are cut off, not rounded: 45.9 gives 45.
        case directionParameter: direction = (int) v; break;
        case widthParameter:     width = (int) v; break;
        case cutoff1Parameter:
        case cutoff2Parameter:
            if (v <= cutoffRateLimit * currentSampleRate)
                for (auto& channel : crossovers)
                    channel[index - cutoff1Parameter]->setFrequency (v);
            // The engine has no part in the crossovers, so its settings need no update.
            return;
        default:
            return;
    }
    // Before the first prepare the values are only stored; prepareToPlay applies them to the
    // engine it builds.
    if (engine != nullptr)
        applySettingsToEngine (*engine);
}

void VStereoSourceSeparation::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);
    if (buffer.getNumChannels() != 2)
        return;

    const bool keepOuterBands = mode != StereoSourceSeparationEngine::solo;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& first = *crossovers[c][0];
            auto& second = *crossovers[c][1];
            // The first crossover splits at Cutoff_1 and the second splits the upper part at
            // Cutoff_2, so the second's low-pass is the middle band. The input sample has to be
            // read here, before the output overwrites it below.
            first.processSample ((double) buffer.getSample (c, i));
            second.processSample (first.getHighPass());
            inputRing.setSample (c, inputWriteIndex, (float) second.getLowPass());
            bypass.setSample (c, inputWriteIndex, keepOuterBands ? (float) (second.getHighPass() + first.getLowPass()) : 0.0f);

            buffer.setSample (c, i, outputRing.getSample (c, outputReadIndex));
            // Frames are added into this ring, so a slot must be zero again before the write
            // position comes round to it.
            outputRing.setSample (c, outputReadIndex, 0.0f);
        }
        inputWriteIndex = (inputWriteIndex + 1) % frameSize;
        outputReadIndex = (outputReadIndex + 1) % outputRingSize;

        if (++hopCounter < hopSize)
            continue;
        hopCounter = 0;

        // The ring's oldest frame first: the write index points at it.
        for (int c = 0; c < 2; ++c)
        {
            // With a write index of 1024, 3072 samples are copied from there to the ring's end,
            // then 1024 from its start. At index 0 the first copy takes the whole frame.
            const int head = frameSize - inputWriteIndex;
            frame.copyFrom (c, 0, inputRing, c, inputWriteIndex, head);
            if (inputWriteIndex > 0)
                frame.copyFrom (c, head, inputRing, c, 0, inputWriteIndex);
        }
        if (engine != nullptr)
            engine->processFrame (frame.getWritePointer (0), frame.getWritePointer (1));

        for (int c = 0; c < 2; ++c)
        {
            auto* out = outputRing.getWritePointer (c);
            const auto* processed = frame.getReadPointer (c);
            const auto* outer = bypass.getReadPointer (c);
            // With a hop of a quarter frame, each output slot collects parts of four successive
            // frames.
            for (int j = 0; j < frameSize; ++j)
                out[(outputWriteIndex + j) % outputRingSize] += processed[j];
            // Only the oldest hop of the bypass ring is added, at the same slots as the frame's
            // first 1024 samples. Each outer-band sample is thus added once and keeps the delay of
            // the middle band.
            for (int j = 0; j < hopSize; ++j)
                out[(outputWriteIndex + j) % outputRingSize] += outer[(inputWriteIndex + j) % frameSize];
        }
        // The hop of slots just passed is now complete, since later frames start after it; the
        // read index stands one slot before it.
        outputWriteIndex = (outputWriteIndex + hopSize) % outputRingSize;
    }
}
