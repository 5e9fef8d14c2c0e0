#pragma once

#include "processors/dynamics/VDynamicsProcessor.h"
#include "processors/dynamics/VMultibandEngine.h"

/** The "MultiBand Compressor": per channel a VMultibandEngine splits the signal at three
    crossovers into four bands, compresses each with its own settings and the processor adds the
    bands up. Parameters: seven settings per band ("Band<b>_Ratio" ... "Band<b>_MakeUpGain", index
    7 b + setting), then "Crossover0" to "Crossover2" (Hz; a crossover above 0.48 times the rate is
    ignored). Feeds a level history with four gain-reduction traces in band order. */
class VMultiBandCompressor : public VDynamicsProcessor
{
public:
    static constexpr int numBands = VMultibandEngine::numBands;
    static constexpr int settingsPerBand = 7;
    static constexpr int firstCrossoverIndex = numBands * settingsPerBand;   // 28
    static constexpr double crossoverRateLimit = 0.48;

    VMultiBandCompressor();
    ~VMultiBandCompressor() override;

    /** Audio thread: under the processor lock; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (int index, double plainValue) override;

    int getNumEngines() const noexcept { return (int) engines.size(); }
    const VMultibandEngine* getEngine (int channel) const;

private:
    void rebuildCores() override;

    std::vector<std::unique_ptr<VMultibandEngine>> engines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMultiBandCompressor)
};
