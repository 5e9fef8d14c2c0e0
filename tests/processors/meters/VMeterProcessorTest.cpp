/*
 * Tests the level and loudness meters as audio processors, from the samples they pass through to
 * the readings they offer. Some tests drive a meter directly with prepareToPlay and processBlock.
 * Others create it by identifier and go through the wrapping element, or run it as an action on a
 * document. Readings build up from block to block, so what matters is when they restart: on a new
 * block length for the level meter, on every prepare for the loudness meter.
 */
#include "TestProcessorFactory.h"
#include "EditTestHelpers.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace klangorn::test;

namespace
{
// Writes the same sine to every channel. Time restarts at 0 in each call, so a caller that wants
// one continuous tone over several blocks has to pass the phase reached so far.
juce::AudioBuffer<float> sineBuffer (int channels, int frames, double frequency, double rate, double amplitude,
                                     double phase = 0.0)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate + phase)));
    return buffer;
}

template <typename Meter>
void prepareStereo (Meter& meter, double rate, int blockSize)
{
    // In JUCE prepareToPlay does not store the rate and block size itself. This call does, so it
    // comes first and getSampleRate and getBlockSize answer correctly during preparation.
    meter.setRateAndBufferSizeDetails (rate, blockSize);
    meter.prepareToPlay (rate, blockSize);
}
} // namespace

TEST (MeterProcessors, PassAudioThroughBitForBit)
{
    VLevelMeter level;
    VLoudnessMeter loudness;
    prepareStereo (level, 44100.0, 512);
    prepareStereo (loudness, 44100.0, 512);

    // The casts give both meters a common base pointer type, without which the braces could not
    // form one list.
    for (juce::AudioProcessor* meter : { (juce::AudioProcessor*) &level, (juce::AudioProcessor*) &loudness })
    {
        auto buffer = sineBuffer (2, 512, 440.0, 44100.0, 0.9);
        // The fixed seed makes the noise repeatable. Channel 1 now differs from channel 0, so
        // swapped or copied channels would be noticed too.
        juce::Random random (7);
        for (int i = 0; i < 512; ++i)
            buffer.setSample (1, i, random.nextFloat() * 2.0f - 1.0f);
        // Copies the samples before the meter works on the buffer in place.
        const auto original = buffer;
        juce::MidiBuffer midi;
        meter->processBlock (buffer, midi);
        EXPECT_TRUE (sameSamples (buffer, original)) << meter->getName();
    }
}

TEST (VLevelMeter, MeasuresTruePeakAndRestartsOnANewBlockLength)
{
    VLevelMeter meter;
    prepareStereo (meter, 48000.0, 480);
    juce::MidiBuffer midi;

    // Samples at +-0.707 of a full-scale sine at a quarter of the rate.
    for (int block = 0; block < 10; ++block)
    {
        // 480 samples are 120 whole cycles of 12 kHz, so blocks that all start at the same phase
        // still join into an unbroken tone.
        auto buffer = sineBuffer (2, 480, 12000.0, 48000.0, 1.0, juce::MathConstants<double>::pi / 4.0);
        meter.processBlock (buffer, midi);
    }
    EXPECT_GE (meter.getTruePeak (0), 0.98);
    EXPECT_GE (meter.getTruePeak (1), 0.98);

    // No prepare call comes in between: the meter must notice the 100 frames itself, adopt them as
    // its block size and drop the old peak, so that the silent block reads 0.
    juce::AudioBuffer<float> shorter (2, 100);
    shorter.clear();
    meter.processBlock (shorter, midi);
    EXPECT_EQ (meter.getBlockSize(), 100);
    EXPECT_EQ (meter.getTruePeak (0), 0.0);
}

TEST (VLevelMeter, AcceptsAnyLayoutAndMoreChannelsThanPrepared)
{
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::discreteChannels (8) })
    {
        VAudioProcessor::Ptr element (processorFactory().createProcessor ("com.quellmooraudio.processor.LevelMeter"));
        ASSERT_NE (element, nullptr);
        // The last argument is the document. With none given, the rate passed here is the one
        // used.
        element->prepare (48000.0, 1440, layout, nullptr);
        EXPECT_TRUE (element->isPrepared()) << layout.getDescription();
        EXPECT_EQ (element->getProcessor()->getTotalNumInputChannels(), layout.size());

        // 1440 frames are 30 ms at 48 kHz and hold 30 whole cycles of 1 kHz.
        auto buffer = sineBuffer (layout.size(), 1440, 1000.0, 48000.0, 0.5);
        element->process (buffer);
        auto* meter = dynamic_cast<VLevelMeter*> (element->getProcessor());
        // Reading the last channel shows that the whole layout is measured, not only the first two
        // channels.
        EXPECT_NEAR (meter->getTruePeak (layout.size() - 1), 0.5, 0.01);
    }

    // A buffer wider than anything prepared: measured up to the engine's channels, nothing more.
    VLevelMeter meter;
    prepareStereo (meter, 48000.0, 1440);
    auto wide = sineBuffer (VMeterEngine::maximumChannels + 8, 1440, 1000.0, 48000.0, 0.5);
    juce::MidiBuffer midi;
    meter.processBlock (wide, midi);
    EXPECT_NEAR (meter.getTruePeak (VMeterEngine::maximumChannels - 1), 0.5, 0.01);
    // Asking for the first channel past the limit must give 0 and not read outside the stored
    // peaks.
    EXPECT_EQ (meter.getTruePeak (VMeterEngine::maximumChannels), 0.0);
}

TEST (VLoudnessMeter, MeasuresAStereoSine)
{
    VLoudnessMeter meter;
    prepareStereo (meter, 48000.0, 4800);
    juce::MidiBuffer midi;
    const double amplitude = 0.1;   // -20 dBFS
    // 30 blocks of 100 ms make 3 s, just enough to fill the short-term window.
    for (int block = 0; block < 30; ++block)
    {
        // The phase moves on by the samples already sent. At 1 kHz that is 100 whole cycles per
        // block.
        auto buffer = sineBuffer (2, 4800, 1000.0, 48000.0, amplitude, block * 4800 * 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0);
        meter.processBlock (buffer, midi);
    }

    const auto& engine = meter.getMeterEngine();
    EXPECT_NEAR (engine.getMomentaryLoudness(), -20.0, 0.2);
    EXPECT_NEAR (engine.getShortTermLoudness(), -20.0, 0.2);
    EXPECT_NEAR (engine.getIntegratedLoudness(), -20.0, 0.2);
    EXPECT_NEAR (meter.getSamplePeak (0), 0.1, 0.001);
    EXPECT_NEAR (meter.getSamplePeak (1), 0.1, 0.001);
}

// Below a usable rate the meter must stay at its floor values instead of showing wrong ones. The
// 20 blocks last 2 s at 8 kHz, far more than a momentary window, so a lack of signal cannot
// explain the floor.
TEST (VLoudnessMeter, LowRatesAreNotMeasuredAndEveryPrepareClears)
{
    juce::MidiBuffer midi;
    for (const double rate : { 8000.0, 6000.0 })
    {
        VLoudnessMeter meter;
        prepareStereo (meter, rate, 800);
        auto buffer = sineBuffer (2, 800, 440.0, rate, 0.5);
        // One buffer can be sent again and again because the meter leaves its samples unchanged.
        for (int i = 0; i < 20; ++i)
            meter.processBlock (buffer, midi);
        EXPECT_EQ (meter.getMeterEngine().getMomentaryLoudness(), VMeterEngine::floorLoudness) << rate;
        EXPECT_EQ (meter.getSamplePeak (0), 0.0);
    }

    VLoudnessMeter meter;
    prepareStereo (meter, 44100.0, 4410);
    auto buffer = sineBuffer (2, 4410, 440.0, 44100.0, 0.5);
    for (int i = 0; i < 10; ++i)
        meter.processBlock (buffer, midi);
    // Makes sure there is a measurement to lose, otherwise the check after the second prepare
    // would prove nothing.
    ASSERT_GT (meter.getMeterEngine().getIntegratedLoudness(), -20.0);

    meter.prepareToPlay (44100.0, 4410);   // nothing changed, still a fresh measurement
    EXPECT_EQ (meter.getMeterEngine().getIntegratedLoudness(), VMeterEngine::floorLoudness);
    EXPECT_EQ (meter.getSamplePeak (0), 0.0);
}

TEST (VLoudnessMeter, AReadyDocumentOfAnotherRateSetsTheRate)
{
    LoadedDocument doc (2, 32000.0, 3200, [] (int, int) { return 0.25f; });
    VAudioProcessor::Ptr element (processorFactory().createProcessor ("com.quellmooraudio.processor.analyzer.LoudnessMeter"));
    ASSERT_NE (element, nullptr);
    // The caller asks for 48000 Hz, but the document runs at 32000 Hz and wins. The engine has to
    // follow as well: a 50 ms sub-block is then 1600 samples, not 2400.
    element->prepare (48000.0, 512, juce::AudioChannelSet::stereo(), doc.file.get());
    auto* meter = dynamic_cast<VLoudnessMeter*> (element->getProcessor());
    EXPECT_EQ (meter->getSampleRate(), 32000.0);
    EXPECT_EQ (meter->getMeterEngine().getSampleRate(), 32000.0);
    EXPECT_EQ (meter->getMeterEngine().getSubBlockLength(), 1600);
}

TEST (VLoudnessMeter, ApplyingToASelectionKeepsTheWholeMeasurement)
{
    // The action's blocks differ in length; the measurement must run across all of them.
    const double rate = 48000.0;
    // The value depends only on the frame, so the sine is continuous however the action divides
    // the document into blocks.
    LoadedDocument doc (2, rate, (int) rate * 4, [rate] (int, int frame) {
        return (float) (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * frame / rate));
    });
    VAudioProcessor::Ptr element (processorFactory().createProcessor ("com.quellmooraudio.processor.analyzer.LoudnessMeter"));
    ASSERT_NE (element, nullptr);

    doc->process (element.get(), { 0, (juce::int64) (rate * 3.7) });
    // The action runs asynchronously, so the meter may be read only after it has finished.
    ASSERT_TRUE (waitForActions (*doc));

    auto* meter = dynamic_cast<VLoudnessMeter*> (element->getProcessor());
    EXPECT_NEAR (meter->getMeterEngine().getIntegratedLoudness(), -20.0, 0.2);
    // A steady tone has no spread in loudness, so the range must come out near 0.
    EXPECT_NEAR (meter->getMeterEngine().getLoudnessRange(), 0.0, 0.1);
}
