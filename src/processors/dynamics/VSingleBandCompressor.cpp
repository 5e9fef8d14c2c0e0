/*
 * Publishes the compressor's settings as parameters and forwards each change to the gain
 * computers. A change arrives as a parameter index, toCoreSetting picks the core parameter and
 * converts the unit, and setOnCores applies the result. The table and the mapping are static
 * functions without state, so another processor can use them with its own prefix.
 */
#include "processors/dynamics/VSingleBandCompressor.h"

#include "processors/core/VProcessorIds.h"

void VSingleBandCompressor::addSettingParameters (VInternalAudioProcessor& processor, const juce::String& prefix)
{
    struct Row { const char* name; float minimum, maximum, defaultValue; };
    // The rows follow the order of Setting, because toCoreSetting receives a parameter's position
    // as the setting; moving a row would send its value to another core parameter.
    static const Row rows[numSettings] = {
        { "Ratio", 1.0f, 30.0f, 1.0f },       { "ThreshDB", -40.0f, 0.0f, -10.5f },
        { "TAttack", 0.0f, 1000.0f, 10.0f },  { "TRelease", 0.0f, 5000.0f, 100.0f },
        { "TRMS", 0.0f, 1.0f, 0.005f },       { "TLookAhead", 0.0f, 0.01f, 0.0f },
        { "MakeUpGain", -20.0f, 20.0f, 0.0f },
    };

    for (const auto& row : rows)
        processor.addParameter (new QMParameter (prefix + row.name, row.minimum, row.maximum, row.defaultValue,
                                                 &processor, false, 0, true, false, 1.0f));
}

std::pair<int, double> VSingleBandCompressor::toCoreSetting (int setting, double v) noexcept
{
    switch (setting)
    {
        case ratioSetting:     return { VCompressorEngine::ratioParameter, v };
        case thresholdSetting: return { VCompressorEngine::thresholdParameter, v };
        // The parameter counts milliseconds and the core seconds: the default attack of 10 becomes
        // 0.01.
        case attackSetting:    return { VCompressorEngine::attackParameter, v / 1000.0 };
        case releaseSetting:   return { VCompressorEngine::releaseParameter, v / 1000.0 };
        case rmsSetting:       return { VCompressorEngine::rmsTimeParameter, v };
        case lookAheadSetting: return { VCompressorEngine::extraTimeParameter, v };
        case makeUpSetting:    return { VCompressorEngine::makeupParameter, v };
        // -1 stands for a setting that has no core parameter.
        default:               return { -1, v };
    }
}

VSingleBandCompressor::VSingleBandCompressor()
    : VCoreDynamicsProcessor ("Compressor", VProcessorIds::singleBandCompressor, VCompressorEngine::compressorDefaults)
{
    addSettingParameters (*this, {});
    pushAllParameters();
}

VSingleBandCompressor::~VSingleBandCompressor() = default;

void VSingleBandCompressor::parameterChanged (int index, double plainValue)
{
    const auto [which, value] = toCoreSetting (index, plainValue);
    setOnCores (value, which);
}
