// The Noise Reduction editor: its rows and the "Advanced" height, sliders writing the current
// channel or every channel, learning from the selection (and the warning without one), and presets
// whose per-channel values the editor must not rewrite.
#include "EditorWindowTestSupport.h"
#include "FrameTestSupport.h"

#include "processors/spectral/VNoiseReduction.h"
#include "ui/processor_editors/VNoiseReductionView.h"

using namespace klangorn::test;

namespace
{
using Fixture = EditorInWindow<VNoiseReductionView>;
using V = VNoiseReductionView;

// The cast result is dereferenced directly, so the chain entry must hold a VNoiseReduction; the
// tests here get one by creating it with the "NoiseReduction" identifier.
VNoiseReduction& noiseReductionOf (ProcessorInChain& p)
{
    return *dynamic_cast<VNoiseReduction*> (p.processor->getInternalProcessor());
}

// Parameters lie in one block of parametersPerChannel per channel, and a row number is the offset
// within its block. Channel 0's Wiener Gain is therefore at V::wienerGain, and channel 1's is one
// whole block later.
int wienerOf (int channel) { return VNoiseReduction::parametersPerChannel * channel + V::wienerGain; }

// The comparison is exact, which suits curves that were filled with a constant and not computed.
// An empty curve also counts as being at the value, so a false result proves that the curve has
// points.
bool allAt (const std::vector<float>& curve, float value)
{
    return std::all_of (curve.begin(), curve.end(), [value] (float v) { return v == value; });
}

/** Drags a horizontal slider's thumb sideways by dx pixels. */
void dragSlider (juce::Slider& slider, int dx)
{
    // The press has to land on the thumb where it currently stands. A press elsewhere on the track
    // would move the value by itself, and the change would no longer come from dx alone.
    const auto thumb = juce::Point<int> ((int) slider.getPositionOfValue (slider.getValue()), slider.getHeight() / 2);
    dragFrom (slider, thumb, thumb + juce::Point<int> (dx, 0));
}
} // namespace

TEST (VNoiseReductionView, RowsSitInTheirOrderAndAdvancedMakesTheWindowTallerAndBack)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "NoiseReduction");
    WindowCloser closer (openWindow (inChain.processor));
    auto* window = closer.get();
    auto* view = dynamic_cast<VNoiseReductionView*> (window->getProcessorView()->getEditor());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getWidth(), 700);
    EXPECT_EQ (view->getHeight(), 430);

    struct Row { int row; const char* caption; int y; bool advanced; double step; };
    // The four basic rows are 30 pixels apart and end above the buttons at y = 370. The advanced
    // rows start at 412, so the first of them would end at 432, past the collapsed height of 430.
    const Row rows[] = {
        { V::profileTuning, "Profile Tuning", 240, false, 0.01 }, { V::subtractStrength, "Subtract Strength", 270, false, 0.01 },
        { V::wienerGain, "Wiener Gain", 300, false, 0.1 }, { V::spectralDecay, "Spectral Decay", 330, false, 0.01 },
        { V::smoothing, "Smoothing", 412, true, 0.01 }, { V::filterWidth, "Filter Width", 442, true, 1.0 },
        { V::filterFactor, "Filter Factor", 472, true, 0.01 }, { V::subtractIterations, "Subtract Iterations", 502, true, 1.0 },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (view->getCaption (r.row).getText(), r.caption);
        EXPECT_EQ (view->getSlider (r.row).getBounds(), juce::Rectangle<int> (200, r.y, 400, 20)) << r.caption;
        EXPECT_EQ (view->getCaption (r.row).getBounds(), juce::Rectangle<int> (50, r.y, 150, 20)) << r.caption;
        // Advanced rows already have their final bounds while collapsed and are merely hidden,
        // which is why bounds and visibility are checked separately.
        EXPECT_EQ (view->getSlider (r.row).isVisible(), ! r.advanced) << r.caption;
        EXPECT_EQ (view->getCaption (r.row).isVisible(), ! r.advanced) << r.caption;
        EXPECT_DOUBLE_EQ (view->getSlider (r.row).getInterval(), r.step) << r.caption;
    }
    EXPECT_EQ (view->getAdvancedButton().getBounds(), juce::Rectangle<int> (50, 370, 72, 22));
    EXPECT_EQ (view->getApplyToAllButton().getBounds(), juce::Rectangle<int> (500, 370, 180, 22));
    EXPECT_EQ (view->getChannelBox().getNumItems(), 2);
    EXPECT_EQ (view->getChannelBox().getItemText (1), "Channel 2");
    EXPECT_TRUE (view->getApplyToAllButton().getToggleState());

    // Taken before the click, because the window's frame adds a height that the test does not
    // know. Only the growth is compared: 565 - 430 = 135 pixels, the same for the view and its
    // window.
    const int windowHeight = window->getHeight();
    click (view->getAdvancedButton());
    EXPECT_EQ (view->getHeight(), 565);
    EXPECT_EQ (window->getHeight(), windowHeight + 135);
    for (const auto& r : rows)
        EXPECT_TRUE (view->getSlider (r.row).isVisible()) << r.caption;
    // The slider's bounds are converted to window coordinates to show that the lowest row, ending
    // at y = 522 in the view, is not cut off by the window.
    EXPECT_TRUE (window->getLocalBounds().contains (window->getLocalArea (view, view->getSlider (V::subtractIterations).getBounds())));

    click (view->getAdvancedButton());
    EXPECT_EQ (view->getHeight(), 430);
    EXPECT_EQ (window->getHeight(), windowHeight);
    EXPECT_FALSE (view->getSlider (V::smoothing).isVisible());
}

TEST (VNoiseReductionView, ApplyToAllChannelsMovesEveryChannelAndOffOnlyTheCurrentOne)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "NoiseReduction");
    auto& nr = noiseReductionOf (inChain);
    ASSERT_EQ (nr.getNumChannels(), 2);
    Fixture f (nr);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    // One slider serves both channels: switching the channel changes which parameter it shows and
    // writes, so this reference stays in use for the whole test.
    auto& wiener = view.getSlider (V::wienerGain);

    dragSlider (wiener, -100);
    // The slider holds a double and the parameter a float, so the value is narrowed before the two
    // are compared.
    const auto moved = (float) wiener.getValue();
    EXPECT_LT (moved, 60.0f);
    for (int c = 0; c < 2; ++c)
        EXPECT_FLOAT_EQ (plainValue (nr, wienerOf (c)), moved) << c;
    // Index 2 addresses a third channel block, which exists among the parameters although the
    // processor runs two channels. It must still hold the 60 it started with.
    EXPECT_EQ (plainValue (nr, wienerOf (2)), 60.0f) << "channels beyond the processor's are left alone";

    click (view.getApplyToAllButton());
    ASSERT_FALSE (view.getApplyToAllButton().getToggleState());
    EXPECT_EQ (plainValue (nr, VNoiseReduction::applyToAllParameterIndex), 0.0f);

    // Channel 2 through the keyboard; the rows show its values.
    ASSERT_TRUE (waitForFocus (view.getChannelBox()));
    pressKey (view.getChannelBox(), juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_EQ (view.getCurrentChannel(), 1);
    // Channel 2 starts from the value that the first drag gave both channels. Moving right must
    // raise it above that value while channel 1 keeps it, which separates the two cases.
    dragSlider (wiener, 150);
    EXPECT_GT (wiener.getValue(), moved);
    EXPECT_FLOAT_EQ (plainValue (nr, wienerOf (1)), (float) wiener.getValue());
    EXPECT_FLOAT_EQ (plainValue (nr, wienerOf (0)), moved);

    ASSERT_TRUE (waitForFocus (view.getChannelBox()));
    pressKey (view.getChannelBox(), juce::KeyPress (juce::KeyPress::upKey));
    ASSERT_EQ (view.getCurrentChannel(), 0);
    // Returning to the first channel must load its stored value into the slider. If the slider
    // kept channel 2's value, or wrote it back during the switch, this would differ from the first
    // drag's result.
    EXPECT_FLOAT_EQ ((float) wiener.getValue(), moved);
}

TEST (VNoiseReductionView, EstimatingLearnsFromTheSelectionAndWarnsWithoutOne)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "NoiseReduction");
    auto& nr = noiseReductionOf (inChain);
    // Created before the editor so that a message box raised by any later click is recorded. The
    // test counts its titles to tell a new warning from an old one.
    BoxRecorder boxes;
    Fixture f (nr);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_TRUE (allAt (view.getMinimumProfile(), -150.0f));
    EXPECT_TRUE (allAt (view.getTunedProfile(), -150.0f));

    // An empty selection must give exactly one warning and leave all three curves at their initial
    // -150, so a refused estimate has no partial result.
    engine.file->setSelection ({});
    click (view.getEstimateButton());
    pumpMessages (100);
    ASSERT_EQ (boxes.titles.size(), 1);
    EXPECT_EQ (boxes.titles[0], "Warning");
    EXPECT_EQ (boxes.messages[0], "Please select audio between 0 and 30 seconds.");
    for (const auto* curve : { &view.getMinimumProfile(), &view.getMaximumProfile(), &view.getTunedProfile() })
        EXPECT_TRUE (allAt (*curve, -150.0f));

    engine.file->setSelection ({ 0, EngineWithDocument::numFrames });
    click (view.getEstimateButton());
    pumpMessages (100);
    // The count stays at the one warning from the empty selection, so this estimate ran without a
    // message.
    EXPECT_EQ (boxes.titles.size(), 1);
    ASSERT_TRUE (nr.isProfileReady());
    const auto& low = view.getMinimumProfile();
    const auto& high = view.getMaximumProfile();
    const auto& tuned = view.getTunedProfile();
    // Only the maximum curve is required to leave the floor; the minimum is checked just by its
    // order against the others.
    EXPECT_FALSE (allAt (high, -150.0f));
    // The tuned curve must lie between the minimum and the maximum at each index. The margin of
    // 0.001 absorbs float rounding where the curves touch.
    for (size_t k = 0; k < tuned.size(); ++k)
    {
        ASSERT_LE (low[k], tuned[k] + 1e-3f) << k;
        ASSERT_LE (tuned[k], high[k] + 1e-3f) << k;
    }

    // The document closes: learning again does nothing and shows nothing.
    engine.engine->closeFile (engine.file, VAudioEngineObserver::closeWithoutSaving);
    pumpMessages (100);
    click (view.getEstimateButton());
    pumpMessages (100);
    EXPECT_EQ (boxes.titles.size(), 1);
}

// A preset refreshes channel 0's bound sliders; writing their values to the current channel, or to
// every channel with "Apply to all channels" on, would lose the preset's other per-channel values.
TEST (VNoiseReductionView, APresetKeepsItsPerChannelValues)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    // This processor belongs to no chain and serves only to build the preset. Its two channels get
    // different Wiener Gains, 60 and 20, so a value copied across channels would show.
    VNoiseReduction source;
    source.setParameterValue (wienerOf (0), 60.0f, false);
    source.setParameterValue (wienerOf (1), 20.0f, false);
    source.setParameterValue (VNoiseReduction::parametersPerChannel + V::subtractStrength, 7.5f, false);
    source.setParameterValue (VNoiseReduction::applyToAllParameterIndex, 1.0f, true);
    const auto preset = presetOf (source);

    // Both shown channels are needed: with channel 0 shown, a wrong write would spread through
    // "Apply to all channels", and with channel 1 shown it could also land on the current channel.
    for (const int shownChannel : { 0, 1 })
    {
        ProcessorInChain inChain (engine, "NoiseReduction");
        auto& nr = noiseReductionOf (inChain);
        // Channel 0 starts away from the preset's 60 so that loading really changes the bound
        // slider. With equal values there might be no refresh, and the test would prove nothing.
        nr.setParameterValue (wienerOf (0), -10.0f, false);
        Fixture f (nr);
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        ASSERT_TRUE (view.getApplyToAllButton().getToggleState());
        if (shownChannel == 1)
        {
            ASSERT_TRUE (waitForFocus (view.getChannelBox()));
            pressKey (view.getChannelBox(), juce::KeyPress (juce::KeyPress::downKey));
            ASSERT_EQ (view.getCurrentChannel(), 1);
        }

        loadPreset (nr, preset);
        EXPECT_EQ (plainValue (nr, wienerOf (0)), 60.0f) << shownChannel;
        EXPECT_EQ (plainValue (nr, wienerOf (1)), 20.0f) << shownChannel;
        EXPECT_EQ (plainValue (nr, VNoiseReduction::parametersPerChannel + V::subtractStrength), 7.5f) << shownChannel;
        // Comparing the whole preset also catches changes to parameters that the three checks
        // above do not name.
        EXPECT_EQ (presetOf (nr), preset) << shownChannel;
        EXPECT_DOUBLE_EQ (view.getSlider (V::wienerGain).getValue(), shownChannel == 0 ? 60.0 : 20.0);
        EXPECT_TRUE (view.getApplyToAllButton().getToggleState());
    }
}

TEST (VNoiseReductionView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "NoiseReduction");
    auto& nr = noiseReductionOf (inChain);
    // Without a selection the estimate would raise its warning and the shots would show no learned
    // profile.
    engine.file->setSelection ({ 0, EngineWithDocument::numFrames });
    saveShotsInBothLanguages ("noise-reduction", [&] (const auto& shoot)
    {
        // The editor is built anew in each call, so every set of shots starts collapsed and with
        // texts made for the language then in use.
        Fixture f (nr);
        ASSERT_NE (f.editor, nullptr);
        click (f.editor->getEstimateButton());
        shoot (*f.editor, {});
        // The advanced shot comes second because this click changes the layout that the plain shot
        // needs.
        click (f.editor->getAdvancedButton());
        shoot (*f.editor, "-advanced");
    });
}
