#include "../../document/EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "SignalMeasures.h"

#include "processors/VAudioProcessor.h"
#include "processors/spectral/VPhaseVocoder.h"

using namespace klangorn::test;

namespace
{
constexpr double rate = 44100.0;

float tone (int, int frame)
{
    return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * (float) frame / (float) rate);
}

VAudioProcessor::Ptr makeTimeAndPitch (float timeRatio, float freqRatio)
{
    auto* processor = new VPhaseVocoder();
    processor->setParameterValue (0, timeRatio, false);
    processor->setParameterValue (1, freqRatio, false);
    return new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder");
}
} // namespace

TEST (VPhaseVocoder, ApplyGivesExactlyTheStretchedLength)
{
    struct Case { int frames; float timeRatio; juce::int64 expected; };
    for (const auto c : { Case { 441000, 2.0f, 220500 }, Case { 441000, 0.5f, 882000 }, Case { 100, 2.0f, 50 },
                          Case { 300, 0.5f, 600 }, Case { 1, 1.0f, 1 } })
    {
        SCOPED_TRACE (juce::String (c.frames) + " at " + juce::String (c.timeRatio));
        LoadedDocument doc (2, rate, c.frames, tone);
        const auto element = makeTimeAndPitch (c.timeRatio, 1.0f);
        doc->process (element.get(), { 0, c.frames });
        ASSERT_TRUE (waitForActions (*doc, 120000));
        EXPECT_EQ (doc->getLength(), c.expected);
    }
}

TEST (VPhaseVocoder, ApplyKeepsTheToneInPlaceAndShiftsItsPitch)
{
    const int frames = 3 * 44100 + 1234;
    struct Case { float timeRatio, freqRatio; double frequency; };
    for (const auto c : { Case { 1.0f, 2.0f, 882.0 }, Case { 1.0f, 1.0f, 441.0 }, Case { 2.0f, 1.0f, 441.0 } })
    {
        SCOPED_TRACE (juce::String (c.timeRatio) + " " + juce::String (c.freqRatio));
        LoadedDocument doc (2, rate, frames, tone);
        const auto before = readAll (*doc);
        const auto element = makeTimeAndPitch (c.timeRatio, c.freqRatio);
        doc->process (element.get(), { 0, frames });
        ASSERT_TRUE (waitForActions (*doc, 60000));
        const auto after = readAll (*doc);
        ASSERT_EQ (after.getNumSamples(), (int) std::lround (frames / c.timeRatio));

        const int last = after.getNumSamples() - 2000;
        EXPECT_NEAR (zeroCrossingFrequency (after, 0, 5000, last, rate), c.frequency, c.frequency * 0.002);
        EXPECT_NEAR (rmsOf (after, 1, 5000, last), 0.5 / std::sqrt (2.0), 0.03);
        // Unchanged speed and pitch: the tone stays where it was, also at both ends.
        if (c.timeRatio == 1.0f && c.freqRatio == 1.0f)
        {
            EXPECT_EQ (bestLag (before, after, 0, 5000, 100000, 20), 0);
            EXPECT_NEAR (rmsOf (after, 0, 100, 4000), rmsOf (before, 0, 100, 4000), 0.02);
            EXPECT_NEAR (rmsOf (after, 0, frames - 4000, frames - 100), rmsOf (before, 0, frames - 4000, frames - 100), 0.02);
        }
    }
}

TEST (VPhaseVocoder, PreviewReadsTheDocumentItself)
{
    const int frames = 20000;
    LoadedDocument doc (2, rate, frames, tone);
    const auto source = readAll (*doc);
    const int block = 512;
    juce::AudioBuffer<float> buffer (2, block);

    struct Case { const char* name; bool suspended; };
    for (const auto c : { Case { "live", false }, Case { "off", true } })
    {
        SCOPED_TRACE (c.name);
        auto* processor = new VPhaseVocoder();
        const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
        FixedPlayHead head;
        head.position = 4096;
        element->prepare (rate, block, doc->getChannelSet(), doc.file.get(), &head);
        processor->setSuspended (c.suspended);

        // The block's own samples are replaced by the document from the play head on (after the
        // vocoder's lag), or passed as they are with live preview off.
        for (int b = 0; b < 20; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.125f, block);
            element->process (buffer);
            head.position += block;
        }
        if (c.suspended)
            EXPECT_EQ (buffer.getSample (0, 100), 0.125f);
        else
            EXPECT_NEAR (buffer.getSample (0, 100), source.getSample (0, (int) head.position - block + 100 - 3584), 1e-3f);
    }

    // At the document's end: silence, then reading is tried again on the next block.
    auto* processor = new VPhaseVocoder();
    const VAudioProcessor::Ptr element (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
    FixedPlayHead head;
    head.position = frames;
    element->prepare (rate, block, doc->getChannelSet(), doc.file.get(), &head);
    buffer.clear();
    for (int b = 0; b < 12; ++b)
        element->process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    head.position = 1000;
    for (int b = 0; b < 12; ++b)
    {
        element->process (buffer);
        head.position += block;
    }
    EXPECT_GT (buffer.getMagnitude (0, block), 0.1f);
}
