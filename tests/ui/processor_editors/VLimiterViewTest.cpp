// The Limiter editor: its layout and a new limiter's values, what each control writes and where the
// gain knobs stop, the spectrum switch, and screenshots with a signal playing through it.
#include "DynamicsEditorTestSupport.h"

#include "processors/dynamics/VLimiter.h"
#include "ui/controls/VLabel.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/processor_editors/VLimiterView.h"

using namespace klangorn::test;

namespace
{
using LimiterWindow = DynamicsEditorWindow<VLimiterView>;
} // namespace

TEST (VLimiterView, OpensAt700x310WithItsControlsInPlaceAndTheThresholdAtMinus6)
{
    VLimiter limiter;
    LimiterWindow window (limiter);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;

    // The editor's own bounds start at 0, 0 because they are relative to its window. The scope is
    // centred in them: 50 + 600 + 50 gives the full width of 700.
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 700, 310));
    EXPECT_EQ (view.getScopeArea().getScrollscopeView().getBounds(), juce::Rectangle<int> (50, 40, 600, 120));
    EXPECT_TRUE (view.getScopeArea().getScrollscopeView().isVisible());
    EXPECT_FALSE (view.getScopeArea().getSpectrumView().isVisible());

    // Each control sits to the right of its caption. The knobs follow at 5 pixels (220 + 70 + 5 =
    // 295) and the two number boxes at 20 (5 + 120 + 20 = 145). The three knob columns are 128
    // pixels apart, so moving one means moving its caption by the same amount.
    struct Control { int index; const char* caption; juce::Rectangle<int> captionBounds, bounds; };
    const Control controls[] = {
        { VLimiter::thresholdIndex, "Threshold", { 220, 190, 70, 20 }, { 295, 190, 48, 71 } },
        { VLimiter::attackIndex, "Attack", { 5, 200, 120, 20 }, { 145, 200, 50, 20 } },
        { VLimiter::releaseIndex, "Release", { 5, 230, 120, 20 }, { 145, 230, 50, 20 } },
        { VLimiter::inputGainIndex, "Input Gain", { 348, 190, 70, 20 }, { 423, 190, 48, 71 } },
        { VLimiter::outputGainIndex, "Output Gain", { 476, 190, 70, 20 }, { 551, 190, 48, 71 } },
    };
    for (const auto& c : controls)
    {
        EXPECT_EQ (view.getCaption (c.index).getText(), c.caption);
        EXPECT_EQ (view.getCaption (c.index).getBounds(), c.captionBounds) << c.caption;
        EXPECT_EQ (view.getSlider (c.index).getBounds(), c.bounds) << c.caption;
        // The expected value comes from the parameter itself, so this checks that the slider
        // agrees with the processor; the literal -6 dB is pinned separately below.
        EXPECT_NEAR (view.getSlider (c.index).getValue(), limiter.getParameterAt (c.index)->getDefaultPlainValue(), 1e-6);
    }
    auto& threshold = view.getSlider (VLimiter::thresholdIndex);
    EXPECT_EQ (threshold.getTextFromValue (threshold.getValue()), "-6.0 dB");
    EXPECT_EQ (threshold.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST (VLimiterView, EachControlWritesItsIndexAndTheGainKnobsStopAtTheirRanges)
{
    VLimiter limiter;
    LimiterWindow window (limiter);
    ASSERT_NE (window.editor, nullptr);
    auto& view = *window.editor;

    // Far beyond each end: input gain stops at ±20 dB, output gain at ±12 dB.
    struct Case { int index; int pixelsUp; float expected; };
    // Order matters here. Each downward drag starts from the upper stop its predecessor reached,
    // so it is twice as long and crosses the whole range. The last drag of each knob also leaves
    // the value that the final check of this test expects.
    const Case cases[] = { { VLimiter::inputGainIndex, 400, 20.0f }, { VLimiter::inputGainIndex, -800, -20.0f },
                           { VLimiter::outputGainIndex, 400, 12.0f }, { VLimiter::outputGainIndex, -800, -12.0f },
                           { VLimiter::thresholdIndex, -400, -40.0f } };
    for (const auto& c : cases)
    {
        auto& knob = view.getSlider (c.index);
        window.dragKnob (knob, c.pixelsUp);
        EXPECT_FLOAT_EQ ((float) knob.getValue(), c.expected) << c.index;
        // Knob and parameter are checked separately: a knob can stop at the right place without
        // its value having reached the processor.
        EXPECT_FLOAT_EQ (window.plain (c.index), c.expected) << c.index;
    }

    // The cast is to a reference, so a slider of another type throws and fails the test at this
    // point instead of passing on a null pointer.
    ASSERT_TRUE (window.typeInto (dynamic_cast<VNumberSlider&> (view.getSlider (VLimiter::attackIndex)), "2000"));
    EXPECT_FLOAT_EQ (window.plain (VLimiter::attackIndex), 1000.0f) << "attack stops at 1000 ms";
    ASSERT_TRUE (window.typeInto (dynamic_cast<VNumberSlider&> (view.getSlider (VLimiter::releaseIndex)), "750"));
    EXPECT_FLOAT_EQ (window.plain (VLimiter::releaseIndex), 750.0f);

    // Listed by parameter index: threshold, attack, release, input gain, output gain. A control
    // that wrote to a neighbour's index would have overwritten one of these values, which the
    // checks made straight after each step could miss.
    const float expected[] = { -40.0f, 1000.0f, 750.0f, -20.0f, -12.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (window.plain (i), expected[i]) << i;
}

TEST (VLimiterView, SpectrumSetsTheLimitersSpectrumModeAndScrollscopeClearsIt)
{
    VLimiter limiter;
    LimiterWindow window (limiter);
    ASSERT_NE (window.editor, nullptr);
    auto& scope = window.editor->getScopeArea();

    window.input->click (scope.getSpectrumToggle(), { 10, 10 });
    EXPECT_TRUE (limiter.isSpectrumMode());
    EXPECT_TRUE (scope.getSpectrumView().isVisible());
    // 22050 Hz is half of 44100 Hz. This test sets no sample rate itself.
    EXPECT_FLOAT_EQ (scope.getGridMaxFrequency(), 22050.0f);

    window.input->click (scope.getScrollscopeToggle(), { 10, 10 });
    EXPECT_FALSE (limiter.isSpectrumMode());
    EXPECT_TRUE (scope.getScrollscopeView().isVisible());
}

TEST (VLimiterView, ScreenshotsWithASignalPlayingInEnglishAndChinese)
{
    saveShotsWithASignalPlaying<VLimiterView> ("Limiter", "limiter", [] (VDynamicsProcessor& p)
    {
        // 6 dB below the default threshold, so the limiter starts to act at a lower level than in
        // a newly opened editor.
        p.setParameterValue (VLimiter::thresholdIndex, -12.0f, false);
    });
}
