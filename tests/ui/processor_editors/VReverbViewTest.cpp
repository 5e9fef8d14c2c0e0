// The Reverb editor: its rows of knobs, the "Advanced" group shown and hidden by real clicks with
// the processor window following the height, what each knob writes, and its screenshots.
#include "FrameTestSupport.h"

#include "processors/reverb/VReverb.h"
#include "ui/processor_editors/VReverbView.h"

using namespace klangorn::test;

namespace
{
// Gives null when the window shows an editor of another type, so callers assert on the result
// before using it. The window must already have its processor view, which is dereferenced
// unchecked.
VReverbView* reverbEditorOf (VAudioProcessorWindow& window)
{
    return dynamic_cast<VReverbView*> (window.getProcessorView()->getEditor());
}
} // namespace

TEST (VReverbView, RowsOfKnobsAndCaptions)
{
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    VReverb reverb;
    // The test owns the editor through this pointer. It is declared after the reverb and so is
    // destroyed first, while the processor it refers to still exists.
    std::unique_ptr<VReverbView> view (dynamic_cast<VReverbView*> (reverb.createEditorIfNeeded()));
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getWidth(), 580);
    EXPECT_EQ (view->getHeight(), 230);

    struct Case { int index; const char* caption; juce::Rectangle<int> captionBounds; int knobX; double step; const char* suffix; };
    // The first three columns start 148 pixels apart with each knob 90 to the right of its
    // caption's left edge. The fourth column has narrower captions, 40 wide, a knob offset of 50,
    // and sits between two rows.
    const Case cases[] = {
        { VReverb::preDelay, "Predelay", { 0, 15, 80, 20 }, 90, 0.1, " ms" },
        { VReverb::earlyMix, "Early Ref.", { 148, 15, 80, 20 }, 238, 0.01, "" },
        { VReverb::dampingFrequency, "Damping", { 296, 15, 80, 20 }, 386, 0.01, "" },
        { VReverb::gain, "Gain", { 454, 65, 40, 20 }, 504, 0.01, " dB" },
        { VReverb::decay, "Decay", { 0, 106, 80, 20 }, 90, 0.01, "" },
        { VReverb::size, "Size", { 148, 106, 80, 20 }, 238, 0.01, "" },
        { VReverb::mix, "Mix", { 296, 106, 80, 20 }, 386, 0.01, "" },
        { VReverb::bandwidthHighPass, "Low Cut", { 0, 229, 80, 20 }, 90, 1.0, " Hz" },
        { VReverb::bandwidthFrequency, "High Cut", { 148, 229, 80, 20 }, 238, 1.0, " Hz" },
        { VReverb::modulationDepth, "Mod Depth", { 296, 229, 80, 20 }, 386, 0.01, "" },
        { VReverb::density, "Density", { 454, 279, 40, 20 }, 504, 0.01, "" },
        { VReverb::modulationRate, "Mod Rate", { 0, 320, 80, 20 }, 90, 0.1, " Hz" },
        { VReverb::diffuser1, "Diffuser 1", { 148, 320, 80, 20 }, 238, 0.01, "" },
        { VReverb::diffuser2, "Diffuser 2", { 296, 320, 80, 20 }, 386, 0.01, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (view->getCaption (c.index).getText(), c.caption);
        EXPECT_EQ (view->getCaption (c.index).getBounds(), c.captionBounds) << c.caption;
        EXPECT_EQ (view->getKnob (c.index).getBounds(), juce::Rectangle<int> (c.knobX, c.captionBounds.getY(), 48, 71)) << c.caption;
        EXPECT_EQ (view->getKnob (c.index).getInterval(), c.step) << c.caption;
        EXPECT_EQ (view->getKnob (c.index).getTextValueSuffix(), c.suffix) << c.caption;
        EXPECT_EQ (view->getKnob (c.index).getParameterIndex(), c.index);
        // Collapsed: the advanced group is hidden and cannot be changed.
        const bool advanced = c.captionBounds.getY() > 200;
        EXPECT_EQ (VReverbView::isAdvanced (c.index), advanced) << c.caption;
        EXPECT_EQ (view->getKnob (c.index).isVisible(), ! advanced) << c.caption;
        EXPECT_EQ (view->getKnob (c.index).isEnabled(), ! advanced) << c.caption;
        EXPECT_EQ (view->getCaption (c.index).isVisible(), ! advanced) << c.caption;
    }
    EXPECT_EQ (view->getAdvancedButton().getBounds(), juce::Rectangle<int> (18, 192, 72, 22));
    EXPECT_EQ (view->getAdvancedButton().getButtonText(), "Advanced");
    // JUCE keeps a pointer to the active editor in the processor, which must be told before that
    // editor is destroyed. Here the test owns the editor, so it makes the call itself just before
    // the pointer goes out of scope.
    reverb.editorBeingDeleted (view.get());
}

TEST (VReverbView, AdvancedShowsTheGroupAndTheWindowFollowsTheHeight)
{
    EngineWithDocument engine;
    ProcessorInChain inChain (engine, "Reverb");
    auto* reverb = dynamic_cast<VReverb*> (inChain.processor->getInternalProcessor());
    ASSERT_NE (reverb, nullptr);
    WindowCloser closer (openWindow (inChain.processor));
    auto* window = closer.get();
    auto* view = reverbEditorOf (*window);
    ASSERT_NE (view, nullptr);
    // Both heights are taken while the editor is collapsed and serve as the base for the loop
    // below, where expanding must add 440 - 230 = 210 pixels to the frame and to the window alike.
    const int windowHeight = window->getHeight();
    const int frameHeight = window->getProcessorView()->getHeight();

    // Presets still set the advanced parameters while they are hidden.
    reverb->setParameter (VReverb::density, 0.9f);
    pumpMessages (50);
    EXPECT_NEAR (view->getKnob (VReverb::density).getValue(), 0.9, 1.0e-6);

    // Opens, closes and opens again, so the height must also come back without drift. The loop has
    // to end expanded, because the drags further down need the advanced knobs visible and enabled.
    for (const bool expanded : { true, false, true })
    {
        click (view->getAdvancedButton());
        // The messages are pumped after the click so that the frame and the window can take over
        // the new height before it is read.
        pumpMessages (50);
        EXPECT_EQ (view->isExpanded(), expanded);
        EXPECT_EQ (view->getHeight(), expanded ? 440 : 230);
        EXPECT_EQ (view->getWidth(), 580);
        EXPECT_EQ (window->getProcessorView()->getHeight(), frameHeight + (expanded ? 210 : 0));
        EXPECT_EQ (window->getHeight(), windowHeight + (expanded ? 210 : 0));
        for (int i = 0; i < VReverbView::numKnobs; ++i)
            if (VReverbView::isAdvanced (i))
            {
                EXPECT_EQ (view->getKnob (i).isVisible(), expanded);
                EXPECT_EQ (view->getKnob (i).isEnabled(), expanded);
                EXPECT_EQ (view->getCaption (i).isVisible(), expanded);
            }
    }

    // Expanded, every knob writes its own parameter when the user turns it.
    for (int i = 0; i < VReverbView::numKnobs; ++i)
    {
        auto& knob = view->getKnob (i);
        const float before = plain (*reverb, i);
        // Drags up the middle of the 48-pixel-wide knob, from row 40 to row 20 in two steps. The
        // value must differ from the one read just before, so a knob tied to another parameter
        // would fail here.
        dragThrough (knob, { 24, 40 }, { { 24, 30 }, { 24, 20 } });
        EXPECT_NE (plain (*reverb, i), before) << i;
        // Half a step is the tolerance, 0.005 for a knob moving in hundredths. That absorbs float
        // rounding but still tells two neighbouring steps apart.
        EXPECT_NEAR (plain (*reverb, i), knob.getValue(), knob.getInterval() / 2.0) << i;
    }
    // Predelay moves in tenths of a millisecond, the cut-offs in whole hertz.
    EXPECT_NEAR (std::fmod (plain (*reverb, VReverb::preDelay) * 10.0, 1.0), 0.0, 1.0e-3);
    // Whole numbers of this size are exact in a float, so the cut-offs are compared without a
    // tolerance, unlike the tenths above.
    EXPECT_EQ (std::fmod (plain (*reverb, VReverb::bandwidthFrequency), 1.0f), 0.0f);
    EXPECT_EQ (std::fmod (plain (*reverb, VReverb::bandwidthHighPass), 1.0f), 0.0f);

    // A new editor starts collapsed, whatever the last one showed.
    closer.reset();
    WindowCloser againCloser (openWindow (inChain.processor));
    auto* again = againCloser.get();
    ASSERT_NE (reverbEditorOf (*again), nullptr);
    EXPECT_FALSE (reverbEditorOf (*again)->isExpanded());
    EXPECT_EQ (reverbEditorOf (*again)->getHeight(), 230);
}

TEST (VReverbView, Screenshots)
{
    EngineWithDocument engine;
    ProcessorInChain inChain (engine, "Reverb");
    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        // Opened after the language is set, so the captions are created in it, and closed before
        // the language is put back, since locals are destroyed in reverse order.
        WindowCloser closer (openWindow (inChain.processor));
        auto* window = closer.get();
        auto* view = reverbEditorOf (*window);
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->getCaption (VReverb::decay).getText(), TRANS ("Decay"));
        // The order matters: a new window starts collapsed, and the single click in the second
        // round expands it for both scales. The collapsed pictures have no extra word in their
        // names, as in reverb-en-x1 against reverb-advanced-en-x1.
        for (const bool expanded : { false, true })
        {
            if (expanded)
                click (view->getAdvancedButton());
            for (const float scale : { 1.0f, 2.0f })
                saveShot (*window->getProcessorView(), scale, juce::String ("reverb-") + (expanded ? "advanced-" : "")
                                                              + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
        }
    }
}
