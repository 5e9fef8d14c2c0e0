/*
 * Checks that generated noise either lengthens a document or replaces part of it, depending on the
 * selection and the duration. A generator is prepared with a document, because its length in
 * frames stays 0 without one, and is then applied directly or through a VAudioTrack. Edits finish
 * asynchronously, so the tests wait for them before reading samples back. Documents that are
 * edited hold a constant 0.25, which makes noise easy to tell from the original audio.
 */
#include "EditTestHelpers.h"
#include "document/engine/VAudioTrack.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/effects/VNoiseGenerator.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
// The fixed seed makes a run repeatable. The wrapper takes the bare generator, and callers share
// the wrapper through its Ptr.
VAudioProcessor::Ptr makeGenerator (float duration)
{
    auto* generator = new VNoiseGenerator();
    generator->setSeed (5);
    generator->setParameterValue (VNoiseGenerator::durationParameter, duration, false);
    return new VAudioProcessor (generator, "com.quellmooraudio.processor.NoiseGenerator");
}
} // namespace

TEST (VNoiseGenerator, WithNothingSelectedDurationSecondsAreInsertedAtThePlayHead)
{
    LoadedDocument doc (2, 44100.0, 1000, [] (int, int) { return 0.25f; });
    const auto before = readAll (*doc);
    auto generator = makeGenerator (5.0f);
    generator->prepare (44100.0, 512, doc->getChannelSet(), doc.file.get());
    ASSERT_EQ (generator->getGeneratedLength(), 220500);

    // With an empty selection the play head decides where the noise goes, here between frames 399
    // and 400.
    doc->setPlayHead (400, false);
    doc->applyProcessor (generator.get(), {}, 400);
    ASSERT_TRUE (waitForActions (*doc));
    ASSERT_EQ (doc->getLength(), 1000 + 220500);
    const auto after = readAll (*doc);
    EXPECT_EQ (after.getSample (0, 399), 0.25f);
    EXPECT_NE (after.getSample (0, 400 + 110000), 0.25f);   // inside, past the edit crossfades
    // The old last frame, 999, has moved back by the 220500 inserted ones and must still hold its
    // value.
    EXPECT_EQ (after.getSample (1, 1000 + 220500 - 1), 0.25f);

    // Undo is an action of its own, so it needs its own wait before the samples can be compared.
    ASSERT_TRUE (doc->undo());
    ASSERT_TRUE (waitForActions (*doc));
    EXPECT_TRUE (sameSamples (readAll (*doc), before));
}

TEST (VNoiseGenerator, GeneratedLengthTruncatesAndNeedsADocument)
{
    struct Case { double rate; float duration; juce::int64 expected; };
    // 0.01 s at 22050 Hz is 220.5 frames, and the half frame is dropped. A duration of 0 gives no
    // length of its own.
    const Case cases[] = { { 22050.0, 0.01f, 220 }, { 44100.0, 0.0f, 0 }, { 48000.0, 1.5f, 72000 } };
    for (const auto& c : cases)
    {
        LoadedDocument doc (1, c.rate, 100, [] (int, int) { return 0.0f; });
        auto generator = makeGenerator (c.duration);
        EXPECT_EQ (generator->getGeneratedLength(), 0) << "no document bound yet";
        generator->prepare (c.rate, 512, doc->getChannelSet(), doc.file.get());
        EXPECT_EQ (generator->getGeneratedLength(), c.expected) << c.rate << " " << c.duration;
        // Destroying the document has to bring the length back to 0, so the generator must notice
        // that the document is gone and not go on using it.
        doc.file.reset();
        EXPECT_EQ (generator->getGeneratedLength(), 0) << "the document has closed";
    }
}

TEST (VNoiseGenerator, GainsFollowTypeAndAmplitude)
{
    VNoiseGenerator generator;
    // The untouched generator has the same gain as type 1; type 2 is scaled up to 2.5.
    EXPECT_FLOAT_EQ (generator.getOutputGain(), 0.1f);
    generator.setParameterValue (VNoiseGenerator::typeParameter, 2.0f, false);
    EXPECT_FLOAT_EQ (generator.getOutputGain(), 2.5f);
    generator.setParameterValue (VNoiseGenerator::typeParameter, 1.0f, false);
    EXPECT_FLOAT_EQ (generator.getOutputGain(), 0.1f);
}

TEST (VNoiseGenerator, EverySampleIsOverwrittenAndWhiteNoiseHasTheScaledLevel)
{
    for (const float type : { 1.0f, 2.0f })
    {
        VNoiseGenerator generator;
        generator.setSeed (9);
        generator.setParameterValue (VNoiseGenerator::typeParameter, type, false);
        juce::AudioBuffer<float> block (3, 44100);
        // The block is filled with 7, above the limit of 5 tested below, so a sample that the
        // generator skipped or merely added to would stand out.
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 7.0f, 44100);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 7.0f, 44100);
        juce::FloatVectorOperations::fill (block.getWritePointer (2), 7.0f, 44100);
        juce::MidiBuffer midi;
        generator.processBlock (block, midi);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 44100; ++i)
                ASSERT_LT (std::abs (block.getSample (c, i)), 5.0f) << type << " " << c << " " << i;
        // For type 1 the RMS level matches the output gain of 0.1. The tolerance allows for the
        // chance in 44100 random samples.
        if (type == 1.0f)
            EXPECT_NEAR (block.getRMSLevel (0, 0, 44100), 0.1f, 0.005f);
        // Equal samples here would mean that the channels share one noise sequence.
        EXPECT_NE (block.getSample (0, 100), block.getSample (1, 100));
    }
}

TEST (VNoiseGenerator, TheTrackInsertsWithNothingSelectedAndProcessesLikeAnEffectOtherwise)
{
    // changedFrame is a frame well inside the stretch that has to become noise, away from its
    // edges. Frame 220, for example, is the middle of the 441 frames that 0.01 s gives at 44100
    // Hz.
    struct Case { const char* name; float duration; juce::Range<juce::int64> selection; int expectedLength; int changedFrame; };
    const Case cases[] = {
        { "nothing selected: inserted at the play head", 0.01f, {}, 1000 + 441, 220 },
        { "duration 0: the whole document", 0.0f, {}, 1000, 500 },
        { "a selection: replaced", 5.0f, { 100, 300 }, 1000, 200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadedDocument doc (2, 44100.0, 1000, [] (int, int) { return 0.25f; });
        // An empty range clears the selection. With 100 to 300 selected the five-second duration
        // is ignored and the length stays at 1000.
        doc->setSelection (c.selection);
        VAudioTrack track;
        track.setFile (doc.file.get());
        auto generator = makeGenerator (c.duration);
        generator->prepare (44100.0, 512, doc->getChannelSet(), doc.file.get());
        track.applyProcessor (generator);
        ASSERT_TRUE (waitForActions (*doc));
        EXPECT_EQ (doc->getLength(), c.expectedLength);
        EXPECT_NE (readAll (*doc).getSample (0, c.changedFrame), 0.25f);
        track.setFile (nullptr);
    }
}
