// End to end: an undone Apply brings back the selection it was made on, in the fields and every
// view, so the next Apply works on the same frames. 2-3 s of a tone amplified by -6 dB and undone
// with Ctrl+Z show 2-3 s again and are amplified anew; then 4-5 s amplified and undone show 4-5 s,
// not the range of the Apply before, and a -12 dB Apply changes them. The saved file shows only
// those two seconds changed.
#include "ScenarioSupport.h"

#include "document/storage/VCrossfadeCurve.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int seconds = 6;

juce::String framesOf (juce::Range<int> range)
{
    return juce::String (range.getStart()) + "-" + juce::String (range.getEnd());
}

/** The selection as the probe reports the document's, the Selection fields and the views. */
testing::AssertionResult showsSelection (KlangornProcess& app, KlangornDriver& drive, juce::Range<int> range)
{
    const auto frames = framesOf (range);
    const auto time = [] (int frame) { return "0:0" + juce::String (frame / sampleRate) + ".000"; };
    const bool shown = app.waitFor ([&]
    {
        bool all = selection (app) == frames && fieldText (app, "Selection Start") == time (range.getStart())
                && fieldText (app, "Selection End") == time (range.getEnd());
        for (const auto* view : { "VAudioThumbnailView", "VTimeRulerView", "VAudioPreviewView" })
            all = all && drive.findComponent ([view] (const ProbedComponent& c) { return c.label == view && c.window == "Klangorn"; })
                             .state["selection"] == frames;
        return all;
    });
    if (shown)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not " << frames << ": the document's selection is " << selection (app) << ", the fields show "
                                       << fieldText (app, "Selection Start") << " to " << fieldText (app, "Selection End") << "\n"
                                       << drive.describe();
}

/** Opens Amplification, types the gain and applies it; the history position after it. */
testing::AssertionResult applyAmplification (KlangornProcess& app, KlangornDriver& drive, double decibels, int historyAfter)
{
    const auto faders = openAmplificationFaders (drive, app);
    if (faders.empty())
        return testing::AssertionFailure() << "no Amplification window:\n" << drive.describe();
    if (auto typed = typeAmplificationGain (drive, app, faders, decibels); ! typed)
        return typed;
    if (! drive.clickWhenShown ("Apply", "Amplification")
        || ! app.waitFor ([&] { return isIdle (app) && app.currentFileField ("history").startsWith (juce::String (historyAfter) + "/"); }))
        return testing::AssertionFailure() << "the Apply did not finish:\n" << drive.describe();
    return testing::AssertionSuccess();
}

testing::AssertionResult undo (KlangornProcess& app, KlangornDriver& drive, int historyAfter)
{
    if (! drive.focusWindow ("^Klangorn$") || ! drive.key ("ctrl+z")
        || ! app.waitFor ([&] { return isIdle (app) && app.currentFileField ("history").startsWith (juce::String (historyAfter) + "/"); }))
        return testing::AssertionFailure() << "Ctrl+Z undid nothing:\n" << drive.describe();
    return testing::AssertionSuccess();
}
} // namespace

TEST (KlangornEndToEnd, UndoneApplyLeavesItsSelectionForTheNextApply)
{
    Scenario scenario ("undo-selection");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, seconds * sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto original = decodeWav (tone);

    // -6 dB on 2-3 s, undone: 2-3 s again, and applied again.
    const juce::Range<int> first (2 * sampleRate, 3 * sampleRate), second (4 * sampleRate, 5 * sampleRate);
    ASSERT_TRUE (selectRange (app, drive, 2, 3, sampleRate));
    ASSERT_TRUE (applyAmplification (app, drive, -6.0, 1));
    ASSERT_TRUE (showsSelection (app, drive, first));
    ASSERT_TRUE (undo (app, drive, 0));
    EXPECT_TRUE (showsSelection (app, drive, first)) << "after undoing the Apply on 2-3 s";
    drive.screenshot ("first-undone");
    ASSERT_TRUE (applyAmplification (app, drive, -6.0, 1));

    // -6 dB on 4-5 s, undone: 4-5 s, not the range of the Apply before; -12 dB goes there.
    ASSERT_TRUE (selectRange (app, drive, 4, 5, sampleRate));
    ASSERT_TRUE (applyAmplification (app, drive, -6.0, 2));
    ASSERT_TRUE (undo (app, drive, 1));
    EXPECT_TRUE (showsSelection (app, drive, second)) << "after undoing the Apply on 4-5 s";
    drive.screenshot ("second-undone");
    ASSERT_TRUE (applyAmplification (app, drive, -12.0, 2));

    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.keyUntil ("ctrl+s", [&] { return isIdle (app) && ! isModified (app); })) << drive.describe();
    const auto saved = decodeWav (tone);
    ASSERT_EQ (saved.getNumSamples(), original.getNumSamples());
    ASSERT_EQ (saved.getNumChannels(), 2);

    // Each range is crossfaded into the audio around it at both of its ends.
    const int crossfade = VCrossfadeCurve::getEditCrossfadeLength (sampleRate, sampleRate, sampleRate);
    const auto nearEdge = [crossfade] (int k, juce::Range<int> r)
    {
        return std::abs (k - r.getStart()) <= crossfade || std::abs (k - r.getEnd()) <= crossfade;
    };
    constexpr float tolerance = 2.0f / 32768.0f;
    const auto minusSix = (float) juce::Decibels::decibelsToGain (-6.0), minusTwelve = (float) juce::Decibels::decibelsToGain (-12.0);
    int wrong = 0;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < saved.getNumSamples(); ++k)
        {
            const float before = original.getSample (c, k), after = saved.getSample (c, k);
            const float gain = first.contains (k) ? minusSix : second.contains (k) ? minusTwelve : 1.0f;
            const bool matches = nearEdge (k, first) || nearEdge (k, second)
                                     ? std::abs (after) <= std::abs (before) + tolerance
                                     : std::abs (after - before * gain) <= tolerance;
            if (! matches && ++wrong <= 5)
                ADD_FAILURE() << "frame " << k << " channel " << c << ": " << after << " where the tone had " << before;
        }
    EXPECT_EQ (wrong, 0) << "frames wrong in the saved file";
}
