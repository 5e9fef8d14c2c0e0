#pragma once

#include "processors/dynamics/VCoreDynamicsProcessor.h"

#include <utility>

/** The "Compressor": per channel one gain computer with every setting a parameter. Feeds a level
    history with one gain-reduction trace and, while shown, a spectrum of the output. With its
    defaults (ratio 1) the output equals the input. */
class VSingleBandCompressor : public VCoreDynamicsProcessor
{
public:
    /** Parameter positions; the multiband compressor repeats them per band. */
    enum Setting
    {
        ratioSetting = 0,      // "Ratio"
        thresholdSetting,      // "ThreshDB", dB
        attackSetting,         // "TAttack", ms
        releaseSetting,        // "TRelease", ms
        rmsSetting,            // "TRMS", s
        lookAheadSetting,      // "TLookAhead", s (stored; the gain computer does not delay)
        makeUpSetting,         // "MakeUpGain", dB
        numSettings
    };

    /** Adds the seven settings' parameters to processor, each name prefixed. */
    static void addSettingParameters (VInternalAudioProcessor& processor, const juce::String& prefix);
    /** The gain computer's setting (a VCompressorEngine::Parameter) and value for a setting's
        plain parameter value: times in ms become seconds. */
    static std::pair<int, double> toCoreSetting (int setting, double plainValue) noexcept;

    VSingleBandCompressor();
    ~VSingleBandCompressor() override;

    void parameterChanged (int index, double plainValue) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSingleBandCompressor)
};
