/*
 * Checks a fade that multiplies audio by a drawn curve stretched over the document's selection. In
 * non-realtime use the fade counts frames from the first block it receives; in preview it takes
 * its position from the play head and changes the selected frames alone. Most tests process blocks
 * of ones, so each output sample is the curve's value itself. The last test covers saving and
 * loading the curve, including damaged settings.
 */
#include "EditTestHelpers.h"
#include "ProcessorTestHelpers.h"
#include "processors/effects/VFadeEnvelope.h"

#include <cmath>
#include <vector>

using namespace klangorn::test;

namespace
{
void process (VFadeEnvelope& fade, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    fade.processBlock (buffer, midi);
}

/** Points from x, y pairs. */
juce::Array<juce::Point<float>> curve (const std::vector<float>& xy)
{
    juce::Array<juce::Point<float>> points;
    // Comparing i + 1 with the size drops an odd last value and also handles an empty list, where
    // size() - 1 would wrap round to a huge number.
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        points.add ({ xy[i], xy[i + 1] });
    return points;
}

juce::AudioBuffer<float> ones (int numChannels, int numFrames)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, numFrames);
    return buffer;
}
} // namespace

TEST (VFadeEnvelope, CurveValuesFollowTheDrawnSegments)
{
    struct Case { const char* name; std::vector<float> xy; float ratio; float x; float expected; };
    // Halfway along, a straight segment would give 0.5; ratio 2 lifts the falling one to 0.75 and
    // ratio 0.5 pulls the rising one down to 0.25. Before the first point, and with a single
    // point, the value is 1, which leaves audio unchanged.
    const Case cases[] = {
        { "falling, ratio 2", { 0, 1, 1, 0 }, 2.0f, 0.5f, 0.75f },
        { "rising, ratio 0.5", { 0, 0, 1, 1 }, 0.5f, 0.5f, 0.25f },
        { "straight", { 0, 0, 1, 1 }, 1.0f, 0.25f, 0.25f },
        { "at the last point", { 0, 1, 1, 0 }, 1.0f, 1.0f, 0.0f },
        { "before the first point", { 0.5f, 0, 1, 0 }, 1.0f, 0.25f, 1.0f },
        { "one point", { 0, 0 }, 1.0f, 0.5f, 1.0f },
    };
    for (const auto& c : cases)
    {
        VFadeEnvelope fade;
        juce::Array<float> ratios;
        const auto points = curve (c.xy);
        // The curve takes one ratio for each point.
        for (int i = 0; i < points.size(); ++i)
            ratios.add (c.ratio);
        fade.curveChanged (points, ratios);
        EXPECT_FLOAT_EQ (fade.getCurveValue (c.x), c.expected) << c.name;
    }
}

TEST (VFadeEnvelope, AppliedFramesCountFromTheFirstWhereverThePlayHeadIs)
{
    LoadedDocument doc (1, 44100.0, 50000, [] (int, int) { return 1.0f; });
    // The selection is 44100 frames long, the same as the audio processed below.
    doc->setSelection ({ 1000, 45100 });
    FixedPlayHead playHead;
    juce::AudioBuffer<float> first;

    // The positions lie before, inside and after the selection; the result must be the same for
    // all three.
    for (const juce::int64 position : { 0, 20000, 48000 })
    {
        VFadeEnvelope fade;
        fade.setPlayHead (&playHead);
        playHead.position = position;
        fade.setNonRealtime (true);
        fade.setAudioFile (doc.file.get());
        fade.prepareToPlay (44100.0, 512);
        auto block = ones (2, 44100);
        for (int start = 0; start < 44100; start += 441)
        {
            // This buffer refers to the memory of block, so the fade writes its result straight
            // into it, 441 frames at a time.
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, start, 441);
            process (fade, part);
        }
        // Frame k of n gets the curve at (k + 1) / n, so the default rising line starts at 1/44100
        // and reaches exactly 1 on the last frame.
        for (int k : { 0, 1, 22049, 44099 })
            EXPECT_FLOAT_EQ (block.getSample (1, k), (float) (k + 1) / 44100.0f) << "play head " << position << " frame " << k;
        if (first.getNumSamples() == 0)
            first = block;
        // The loop above samples four frames of one channel; this compares the whole block with
        // the first run.
        EXPECT_TRUE (sameSamples (block, first));
    }
}

TEST (VFadeEnvelope, AFadeOutEndsInSilence)
{
    LoadedDocument doc (1, 44100.0, 10000, [] (int, int) { return 1.0f; });
    doc->setSelection ({ 0, 1000 });
    VFadeEnvelope fade;
    fade.curveChanged (curve ({ 0, 1, 1, 0 }), juce::Array<float> (1.0f, 1.0f));
    fade.setNonRealtime (true);
    fade.setAudioFile (doc.file.get());
    fade.prepareToPlay (44100.0, 512);
    auto block = ones (1, 1000);
    process (fade, block);
    // The last frame reads the curve at 1000/1000, which is exactly 0. The first reads it at
    // 1/1000 and gives 0.999.
    EXPECT_EQ (block.getSample (0, 999), 0.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.999f);
}

TEST (VFadeEnvelope, PreviewChangesOnlyTheSelection)
{
    LoadedDocument doc (1, 44100.0, 10000, [] (int, int) { return 1.0f; });
    doc->setSelection ({ 1100, 1300 });
    FixedPlayHead playHead;
    VFadeEnvelope fade;
    fade.setPlayHead (&playHead);
    fade.setAudioFile (doc.file.get());
    fade.prepareToPlay (44100.0, 512);
    // The block starts 100 frames before the selection, so the 200 faded frames are 100 to 299 and
    // those on either side keep their value.
    playHead.position = 1000;
    auto block = ones (1, 512);
    process (fade, block);
    EXPECT_EQ (block.getSample (0, 99), 1.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 100), 1.0f / 200.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 299), 1.0f);
    EXPECT_EQ (block.getSample (0, 300), 1.0f);
}

TEST (VFadeEnvelope, SettingsKeepTheCurveAndDamagedOnesAreReadSafely)
{
    VFadeEnvelope source;
    source.curveChanged (curve ({ 0, 1, 0.3f, 0.5f, 1, 0 }), juce::Array<float> (2.0f, 0.5f, 1.0f));
    const auto element = source.saveSettingsToXml();
    VFadeEnvelope copy;
    copy.loadSettingsFromXml (element.get());
    EXPECT_EQ (copy.getCurvePoints(), source.getCurvePoints());
    EXPECT_EQ (copy.getCurveRatios(), source.getCurveRatios());

    // No count: an empty curve that leaves every frame as it is.
    juce::XmlElement empty (*element);
    // The copy already holds three points, so an empty result shows that loading replaces the old
    // curve.
    empty.removeAttribute ("N_DragPoints");
    copy.loadSettingsFromXml (&empty);
    EXPECT_TRUE (copy.getCurvePoints().isEmpty());
    auto block = ones (1, 100);
    process (copy, block);
    EXPECT_EQ (block.getSample (0, 50), 1.0f);

    // A count beyond the points present, and values that are not finite.
    juce::XmlElement damaged (*element);
    // The count must be limited to the points the element really holds, or loading would try to
    // build two billion of them.
    damaged.setAttribute ("N_DragPoints", 2000000000);
    damaged.setAttribute ("DragPoint_1_normed_Y", "nan");
    damaged.setAttribute ("DragPoint_2_curve_ratio", "inf");
    copy.loadSettingsFromXml (&damaged);
    ASSERT_EQ (copy.getCurvePoints().size(), 3);
    // Points are numbered from 0. A height that is not a number becomes 0, and an infinite ratio
    // becomes 1, a straight segment.
    EXPECT_EQ (copy.getCurvePoints()[1].y, 0.0f);
    EXPECT_EQ (copy.getCurveRatios()[2], 1.0f);
}
