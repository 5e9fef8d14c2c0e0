// The Stereo Enhancer editor: its layout, the balance mirrored on the level knobs, and the
// "Independent Pan" switch, which lives in the processor's settings: the toggle opens showing it
// and it survives presets and a new editor.
#include "EditorWindowTestSupport.h"

#include "processors/effects/VStereoEnhancer.h"
#include "ui/processor_editors/VStereoEnhancerView.h"

using namespace klangorn::test;

namespace
{
using Fixture = EditorInWindow<VStereoEnhancerView>;
using P = VStereoEnhancer;
} // namespace

TEST (VStereoEnhancerView, KnobsAndCaptionsSitWhereTheyBelong)
{
    // The processor is declared before the fixture, here and in the tests below, so it is
    // destroyed after it and the editor never outlives the processor it shows.
    VStereoEnhancer enhancer;
    Fixture f (enhancer);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_EQ (view.getWidth(), 520);
    EXPECT_EQ (view.getHeight(), 260);

    // Each entry pairs a parameter index with the top left corner of its knob. The size is left
    // out because all seven share 48 by 71, which the loop adds.
    const std::pair<int, juce::Point<int>> knobs[] = {
        { P::widthParameter, { 120, 20 } }, { P::delayParameter, { 248, 20 } }, { P::mixParameter, { 436, 20 } },
        { P::panLeftParameter, { 184, 111 } }, { P::panParameter, { 66, 111 } }, { P::panRightParameter, { 302, 111 } },
        { P::gainParameter, { 436, 111 } },
    };
    // Minimum and maximum are read from the processor's own parameter, so a changed range there
    // needs no edit here as long as the knob follows it. Step and suffix are fixed: gain moves in
    // 0.01 dB, the other six in whole percent.
    for (const auto& [index, at] : knobs)
    {
        auto& knob = view.getKnob (index);
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (at.x, at.y, 48, 71)) << index;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_DOUBLE_EQ (knob.getMinimum(), enhancer.getParameterAt (index)->getMinimum());
        EXPECT_DOUBLE_EQ (knob.getMaximum(), enhancer.getParameterAt (index)->getMaximum());
        EXPECT_DOUBLE_EQ (knob.getInterval(), index == P::gainParameter ? 0.01 : 1.0);
        EXPECT_EQ (knob.getTextValueSuffix(), index == P::gainParameter ? " dB" : " %");
    }

    // Captions are matched by position, so this order must stay that of getCaption(); the texts
    // alone could not tell the two "L" and two "R" apart. The wide ones end 10 pixels left of
    // their knob: "Width" covers 30 to 110 and its knob starts at 120. "Pan" follows the same
    // rule, which is why it starts at -24, outside the editor: -24 + 80 = 56, and its knob is at
    // 66.
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "Width", { 30, 20, 80, 20 } }, { "Delay", { 178, 20, 60, 20 } }, { "L", { 238, 56, 10, 20 } },
        { "R", { 296, 56, 10, 20 } }, { "Mix", { 346, 20, 80, 20 } }, { "L", { 94, 111, 80, 20 } },
        { "Pan", { -24, 111, 80, 20 } }, { "R", { 212, 111, 80, 20 } }, { "Gain", { 346, 111, 80, 20 } },
    };
    for (int i = 0; i < (int) std::size (captions); ++i)
    {
        EXPECT_EQ (view.getCaption (i).getText(), captions[i].first) << i;
        EXPECT_EQ (view.getCaption (i).getBounds(), captions[i].second) << i;
    }
    // Caption 3 is the "R" to the right of the delay knob. It starts at 296, where that knob ends
    // (248 + 48), so left alignment keeps the letter against it.
    EXPECT_EQ (view.getCaption (3).getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (view.getIndependentPanButton().getBounds(), juce::Rectangle<int> (161, 197, 150, 20));
}

TEST (VStereoEnhancerView, ThePanKnobShowsItsBalanceOnTheLevelKnobsWithoutWritingThem)
{
    VStereoEnhancer enhancer;
    Fixture f (enhancer);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    // Pan 30 from outside the editor (a preset, automation): the bound knob follows, the levels mirror.
    enhancer.setParameter (P::panParameter, enhancer.getParameterAt (P::panParameter)->convertToNormalised (30.0f));
    // The parameter was set behind the editor's back, so the message loop runs before the knobs
    // are read.
    pumpMessages (200);
    EXPECT_DOUBLE_EQ (view.getKnob (P::panParameter).getValue(), 30.0);
    // Left shows 100 - pan and right 100 + pan, so a pan of 30 gives 70 and 130.
    EXPECT_DOUBLE_EQ (view.getKnob (P::panLeftParameter).getValue(), 70.0);
    EXPECT_DOUBLE_EQ (view.getKnob (P::panRightParameter).getValue(), 130.0);
    // The mirrored levels are display only: had a knob passed its new position on, these would
    // read 70 and 130 instead of the untouched 100.
    EXPECT_EQ (plainValue (enhancer, P::panLeftParameter), 100.0f);
    EXPECT_EQ (plainValue (enhancer, P::panRightParameter), 100.0f);
    EXPECT_EQ (plainValue (enhancer, P::panParameter), 30.0f);

    // A drag on the pan knob writes "Pan" and mirrors it the same way.
    auto& pan = view.getKnob (P::panParameter);
    // Dragging down lowers the value. The result is read back from the knob instead of being fixed
    // here, so the checks hold whatever distance 40 pixels stands for.
    const auto centre = pan.getLocalBounds().getCentre();
    dragFrom (pan, centre, centre + juce::Point<int> (0, 40));
    const double p = pan.getValue();
    EXPECT_LT (p, 30.0);
    EXPECT_FLOAT_EQ (plainValue (enhancer, P::panParameter), (float) p);
    EXPECT_DOUBLE_EQ (view.getKnob (P::panLeftParameter).getValue(), 100.0 - p);
    EXPECT_DOUBLE_EQ (view.getKnob (P::panRightParameter).getValue(), p + 100.0);
    EXPECT_EQ (plainValue (enhancer, P::panLeftParameter), 100.0f);
    EXPECT_EQ (plainValue (enhancer, P::panRightParameter), 100.0f);
}

TEST (VStereoEnhancerView, IndependentPanSwitchesTheKnobsAndSurvivesPresetsAndNewEditors)
{
    VStereoEnhancer enhancer;
    // Declared outside the block because the loop at the end still needs it once the first editor
    // is gone.
    juce::MemoryBlock preset;
    {
        // The inner block closes this editor while the processor lives on, so that a second editor
        // can be opened on the same processor later.
        Fixture f (enhancer);
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        auto& toggle = view.getIndependentPanButton();
        // With the switch off the balance knob is in charge and the level knobs only mirror it, so
        // they are disabled.
        EXPECT_FALSE (toggle.getToggleState());
        EXPECT_TRUE (view.getKnob (P::panParameter).isEnabled());
        EXPECT_FALSE (view.getKnob (P::panLeftParameter).isEnabled());

        click (toggle);
        ASSERT_TRUE (toggle.getToggleState());
        // One click must reach both sides: the setting in the processor and the enabled state of
        // the knobs, which swap roles.
        EXPECT_TRUE (enhancer.isIndependentPan());
        EXPECT_FALSE (view.getKnob (P::panParameter).isEnabled());
        EXPECT_TRUE (view.getKnob (P::panLeftParameter).isEnabled());
        EXPECT_TRUE (view.getKnob (P::panRightParameter).isEnabled());

        // 100 to 50 is a quarter of the knob's 0-200 range: 62 of the 250 pixels of a full drag.
        auto& left = view.getKnob (P::panLeftParameter);
        const auto centre = left.getLocalBounds().getCentre();
        // 62 / 250 of a range of 200 is 49.6, which would leave 50.4; the knob's whole percent
        // step makes that exactly 50.
        dragFrom (left, centre, centre + juce::Point<int> (0, 62));
        EXPECT_DOUBLE_EQ (left.getValue(), 50.0);
        EXPECT_EQ (plainValue (enhancer, P::panLeftParameter), 50.0f);
        preset = presetOf (enhancer);

        // A preset without the switch turns it off and the balance knob back on.
        VStereoEnhancer plain;
        // The editor stays open during both loads, so the toggle and the knobs have to follow the
        // processor without being rebuilt.
        loadPreset (enhancer, presetOf (plain));
        EXPECT_FALSE (enhancer.isIndependentPan());
        EXPECT_FALSE (toggle.getToggleState());
        EXPECT_TRUE (view.getKnob (P::panParameter).isEnabled());
        EXPECT_FALSE (left.isEnabled());

        // The saved preset brings it back on, with its level.
        loadPreset (enhancer, preset);
        EXPECT_TRUE (enhancer.isIndependentPan());
        EXPECT_TRUE (toggle.getToggleState());
        EXPECT_FALSE (view.getKnob (P::panParameter).isEnabled());
        EXPECT_DOUBLE_EQ (left.getValue(), 50.0);
        EXPECT_EQ (plainValue (enhancer, P::panLeftParameter), 50.0f);
    }

    // A new editor, and a new processor restored from the preset, open showing the switch.
    for (const bool fresh : { false, true })
    {
        // Built on both passes but loaded only on the second; the first pass uses the processor
        // from above. It is loaded before the editor opens, so the editor has to read the switch
        // while it is being built and cannot rely on a later change.
        VStereoEnhancer restored;
        if (fresh)
            loadPreset (restored, preset);
        auto& target = fresh ? restored : enhancer;
        Fixture f (target);
        ASSERT_NE (f.editor, nullptr);
        EXPECT_TRUE (f.editor->getIndependentPanButton().getToggleState()) << fresh;
        EXPECT_FALSE (f.editor->getKnob (P::panParameter).isEnabled()) << fresh;
        EXPECT_DOUBLE_EQ (f.editor->getKnob (P::panLeftParameter).getValue(), 50.0) << fresh;
    }
}

TEST (VStereoEnhancerView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    saveShotsInBothLanguages ("stereo-enhancer", [] (const auto& shoot)
    {
        VStereoEnhancer enhancer;
        // Set before the editor is built, so the picture shows a balance off centre.
        enhancer.setParameterValue (P::panParameter, 30.0f, false);
        Fixture f (enhancer);
        // A failed ASSERT returns from this lambda only, not from the whole test.
        ASSERT_NE (f.editor, nullptr);
        shoot (*f.editor, {});
    });
}
