#pragma once

#include "dsp/FixedSampleRateConverter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** Offline conversion of one channel to another sample rate with the high-quality fixed-ratio
    converter. Feed the whole signal through process, then take the tail with flush; the expected
    total length is getConvertedLength. */
class VSincRateConverter
{
public:
    using Converter = Orbalune::SignalProcessing::Resample::FixedSampleRateConverter<float>;

    static constexpr float stopBandAttenuation = -150.0f;
    static constexpr float transitionWidth = 0.001953125f; // 2^-9 of the upsampled Nyquist frequency
    static constexpr int streamBlockSize = 4096;

    /** True for a pair of rates the converter handles: both finite, above 0 and within the
        bounds of VAudioFormatLimits. Construct only for such a pair. */
    static bool canConvert (double sourceRate, double targetRate) noexcept;

    /** qualityType 1 to 3; signalLength -1 when the length is not known. The filter design may
        throw for a pair canConvert refuses. */
    VSincRateConverter (double sourceRate, double targetRate, int qualityType, juce::int64 signalLength);
    ~VSincRateConverter();

    /** Converts up to sourceCount samples into target (room for targetCapacity) and returns how many
        source samples it consumed; produced receives the number written. When the target fills up
        the remaining converted samples stay queued and come first in the next call. */
    int process (const float* source, int sourceCount, float* target, int targetCapacity, int& produced);

    /** Drains up to count converted samples of the tail (feeding zeros) into every channel of
        buffer, which is resized to the channel count and the number of samples drained. */
    void flush (juce::AudioBuffer<float>& buffer, juce::int64 count);

    /** Number of samples that length samples at sourceRate make at targetRate:
        ceil (length x targetRate / sourceRate), exact for whole-number rates. */
    static juce::int64 getConvertedLength (juce::int64 length, double sourceRate, double targetRate);

    /** Source rate / target rate. */
    float getRatio() const noexcept { return ratio; }

    Converter& getConverter() noexcept { return *converter; }
    float getInputPeak() const noexcept { return converter->inputPeak; }
    float getOutputPeak() const noexcept { return converter->outputPeak; }

private:
    std::unique_ptr<Converter> converter;
    float ratio;

    JUCE_DECLARE_NON_COPYABLE (VSincRateConverter)
};
