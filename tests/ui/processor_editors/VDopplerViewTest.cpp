// The Doppler editor and its path pad: points clicked, dragged and removed through real events on
// the window's peer and stored in the processor's path, the listener mark that ignores presses,
// "Reset", the knobs and "Bypass", presets that replace the drawn path, and screenshots.
#include "FrameTestSupport.h"
#include "EditorWindowTestSupport.h"

#include "processors/spectral/VDoppler.h"
#include "ui/processor_editors/VDopplerView.h"

using namespace klangorn::test;

namespace
{
/** A Doppler processor and its editor in a window of its own. */
struct DopplerFixture : EditorInWindow<VDopplerView, VDoppler>
{
    VPathPadView& pad() { return editor->getPad(); }
    // Returns a copy, so a test that wants to see a later change has to call this again.
    juce::Array<juce::Point<float>> points() { return processor.getPathData().getPoints(); }
    void clickPad (juce::Point<int> at) { input->click (pad(), at); }
    /** The centre of path point i's mark, in pad pixels. */
    juce::Point<int> markCentre (int i) { return pad().getDragPoint (i).getBounds().getCentre(); }

    // Works on a menu that is already open, so a right click on the pad has to come first.
    bool chooseReset() { return chooseFromOpenMenu ("Reset"); }
};

// The source position expected while the path has fewer than two points: after a single click and
// after "Reset".
const juce::Point<float> offPad (VDoppler::offPadPosition, VDoppler::offPadPosition);
} // namespace

// Pins the geometry in editor pixels. Later tests lean on the pad's origin (100, 10) when they
// turn a place on the pad into a place in the editor.
TEST (VDopplerView, LayoutOfPadKnobsCaptionsAndToggle)
{
    DopplerFixture f;
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_EQ (view.getWidth(), 600);
    EXPECT_EQ (view.getHeight(), 360);
    EXPECT_EQ (f.pad().getBounds(), juce::Rectangle<int> (100, 10, 400, 200));
    // The columns are 158 pixels apart, and a knob starts 110 pixels right of its caption: the
    // first caption spans 8 to 108, ten pixels short of its knob at 118.
    const int knobXs[] = { 118, 276, 434 }, captionXs[] = { 8, 166, 324 };
    const char* captions[] = { "Dist. Scale", "Pitch Scale", "Gain" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (view.getKnob (i).getBounds(), juce::Rectangle<int> (knobXs[i], 230, 48, 71)) << i;
        EXPECT_EQ (view.getCaption (i).getBounds(), juce::Rectangle<int> (captionXs[i], 230, 100, 20)) << i;
        EXPECT_EQ (view.getCaption (i).getText(), captions[i]);
    }
    EXPECT_EQ (view.getBypassToggle().getBounds(), juce::Rectangle<int> (260, 306, 80, 20));
    EXPECT_EQ (view.getBypassToggle().getButtonText(), "Bypass");
    // Pitch scale 1 sits in the middle of its knob's travel.
    EXPECT_NEAR (view.getKnob (1).valueToProportionOfLength (1.0), 0.5, 1.0e-9);

    // The listener: a 14-pixel mark at the middle of the pad's bottom edge, its centre in the data.
    EXPECT_EQ (f.pad().getListenerMark().getBounds(), juce::Rectangle<int> (193, 186, 14, 14));
    // The data hold the mark's centre, not its corner: 193 + 7 = 200 and 186 + 7 = 193.
    EXPECT_EQ (f.processor.getPathData().listenerX, 200.0f);
    EXPECT_EQ (f.processor.getPathData().listenerY, 193.0f);
    EXPECT_EQ (f.processor.getPathData().padWidth, 400.0f);
    EXPECT_EQ (f.processor.getPathData().padHeight, 200.0f);
}

TEST (VDopplerView, ClicksStorePointsWithoutTheMarginAndTheListenerMarkIgnoresPresses)
{
    DopplerFixture f;
    ASSERT_NE (f.editor, nullptr);

    // A click loses a 7-pixel margin and is scaled to the rest of the pad, (x - 7) / 386 and (y -
    // 7) / 186, then held within 0 to 1. So x = 399 gives 392 / 386 and is stored as 1, while x =
    // 2 gives a negative value and is stored as 0.
    struct Case { juce::Point<int> click; juce::Point<float> stored; };
    const Case cases[] = {
        { { 7, 7 }, { 0.0f, 0.0f } },
        { { 399, 199 }, { 1.0f, 1.0f } },
        { { 393, 193 }, { 1.0f, 1.0f } },   // beside the mark drawn at the corner
        { { 200, 100 }, { 193.0f / 386.0f, 93.0f / 186.0f } },
        { { 2, 150 }, { 0.0f, 143.0f / 186.0f } },
    };
    for (const auto& c : cases)
    {
        // The cases build up one path, so the count is compared with the one just before the
        // click, and the newest point is the last.
        const int before = f.points().size();
        f.clickPad (c.click);
        ASSERT_EQ (f.points().size(), before + 1) << c.click.toString();
        EXPECT_EQ (f.points().getLast(), c.stored) << c.click.toString();
        EXPECT_EQ (f.pad().getNumDragPoints(), f.points().size());
    }
    // Drawn across the whole pad: (0, 0) at the corner, (1, 1) at the far corner.
    EXPECT_EQ (f.markCentre (0), juce::Point<int> (0, 0));
    // Marks use the full 400 by 200 pixels without the margin, so a mark's centre can lie a few
    // pixels away from the click that made it.
    EXPECT_EQ (f.markCentre (1), juce::Point<int> (400, 200));

    // A press on the listener mark adds nothing and a drag from it moves nothing.
    f.clickPad ({ 200, 193 });
    f.input->dragThrough (f.pad(), { 200, 193 }, { { 150, 150 }, { 100, 100 } });
    EXPECT_EQ (f.points().size(), (int) std::size (cases));
    EXPECT_EQ (f.pad().getListenerMark().getBounds(), juce::Rectangle<int> (193, 186, 14, 14));
}

TEST (VDopplerView, OnePointIsNoPathAndTwoPlaceTheSourceAndItsMarker)
{
    DopplerFixture f;
    ASSERT_NE (f.editor, nullptr);

    f.clickPad ({ 100, 50 });
    // Gives the editor's timer time to run, so a marker wrongly shown for a single point would be
    // in the snapshot.
    pumpMessages (150);
    EXPECT_EQ (f.processor.getSourcePosition(), offPad);
    auto shot = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
    EXPECT_NE (shot.getPixelAt (f.editor->getMarker().roundToInt().x, f.editor->getMarker().roundToInt().y),
               juce::Colour (VDopplerView::markerColour));

    // A drag from the empty pad places the new point where the mouse lets go.
    f.input->dragThrough (f.pad(), { 300, 60 }, { { 320, 80 }, { 350, 120 } });
    ASSERT_EQ (f.points().size(), 2);
    // The press was at (300, 60); the stored point comes from the release at (350, 120), which is
    // (343 / 386, 113 / 186).
    EXPECT_EQ (f.points()[1], f.pad().toNormalised ({ 350.0f, 120.0f }));
    const auto first = f.points()[0];
    // The source stands where the first point is drawn, not where it was clicked: the click at
    // (100, 50) is stored as (93 / 386, 43 / 186), which puts the start near (96.4, 46.2).
    const juce::Point<float> start (400.0f * first.x, 200.0f * first.y);
    EXPECT_EQ (f.processor.getSourcePosition(), start);

    // The marker follows the processor on the editor's timer, drawn over the pad.
    pumpMessagesUntil ([&] { return f.editor->getMarker() == start + juce::Point<float> (100.0f, 10.0f); }, 1000);
    // The marker is in editor pixels, so the pad's origin (100, 10) is added to the source's
    // place. The wait above may time out without a word; this check is what fails then.
    ASSERT_EQ (f.editor->getMarker(), start + juce::Point<float> (100.0f, 10.0f));
    shot = f.editor->createComponentSnapshot (f.editor->getLocalBounds());
    const auto m = f.editor->getMarker().roundToInt();
    EXPECT_EQ (shot.getPixelAt (m.x + 2, m.y + 2), juce::Colour (VDopplerView::markerColour));

    // Dragging the first point's mark moves the path's start; on release the sound follows.
    f.input->dragThrough (f.pad(), f.markCentre (0), { f.markCentre (0).translated (-20, 10), { 40, 120 } });
    // The press must land on the mark's centre to move the point; elsewhere on the pad it would
    // add a new one.
    EXPECT_EQ (f.points()[0], f.pad().toNormalised ({ 40.0f, 120.0f }));
    EXPECT_EQ (f.processor.getSourcePosition(), juce::Point<float> (400.0f * f.points()[0].x, 200.0f * f.points()[0].y));
}

TEST (VDopplerView, DoubleClickRemovesAPointAndResetClearsAllButTheListener)
{
    DopplerFixture f;
    ASSERT_NE (f.editor, nullptr);
    for (auto at : { juce::Point<int> (50, 50), juce::Point<int> (200, 30), juce::Point<int> (350, 60) })
        f.clickPad (at);
    ASSERT_EQ (f.points().size(), 3);

    // The mark's centre is asked for because it differs from the click: y = 30 is stored as 23 /
    // 186 and drawn near 25.
    f.input->doubleClick (f.pad(), f.markCentre (1));
    pumpMessages (20);
    ASSERT_EQ (f.points().size(), 2);
    EXPECT_EQ (f.pad().getNumDragPoints(), 2);
    // The former third point has moved up to index 1, which shows that the middle one was removed.
    EXPECT_EQ (f.points()[1], f.pad().toNormalised ({ 350.0f, 60.0f }));

    f.input->rightClick (f.pad(), { 250, 100 });
    EXPECT_EQ (f.points().size(), 2) << "the menu press adds nothing";
    ASSERT_TRUE (f.chooseReset());
    EXPECT_TRUE (f.points().isEmpty());
    EXPECT_EQ (f.pad().getNumDragPoints(), 0);
    EXPECT_TRUE (f.pad().getListenerMark().isVisible());
    // Clearing the path must leave the listener mark a child of the pad, not merely flagged
    // visible.
    EXPECT_EQ (f.pad().getListenerMark().getParentComponent(), &f.pad());
    EXPECT_EQ (f.processor.getSourcePosition(), offPad);
}

TEST (VDopplerView, KnobsWriteTheirParametersAndBypassDisablesThePitchKnob)
{
    DopplerFixture f;
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    // Read before the drag, since the test relies on the direction of the change and not on a
    // particular default value.
    const float distance = f.processor.getParameterAt (0)->getPlainValue();
    f.input->dragThrough (view.getKnob (0), { 24, 40 }, { { 24, 30 }, { 24, 10 } });
    EXPECT_GT (f.processor.getParameterAt (0)->getPlainValue(), distance);
    EXPECT_FLOAT_EQ (f.processor.getParameterAt (0)->getPlainValue(), (float) view.getKnob (0).getValue());

    f.input->click (view.getBypassToggle(), { 10, 10 });
    EXPECT_TRUE (view.getBypassToggle().getToggleState());
    EXPECT_EQ (f.processor.getParameterAt (3)->getPlainValue(), 1.0f);
    EXPECT_TRUE (f.processor.isPitchBypassed());
    EXPECT_FALSE (view.getKnob (1).isEnabled());
    EXPECT_FALSE (view.getCaption (1).isEnabled());
    // Bypass touches the pitch controls alone; the distance knob has to stay usable.
    EXPECT_TRUE (view.getKnob (0).isEnabled());

    f.input->click (view.getBypassToggle(), { 10, 10 });
    EXPECT_FALSE (f.processor.isPitchBypassed());
    EXPECT_TRUE (view.getKnob (1).isEnabled());
    EXPECT_TRUE (view.getCaption (1).isEnabled());
}

TEST (VDopplerView, AnEditorOpenedOnABypassedProcessorShowsThePitchKnobDisabled)
{
    VDoppler processor;
    // Set before the editor exists, so no change message can help: the view has to read the switch
    // while it is being built.
    processor.setParameterValue (3, 1.0f, true);
    VDopplerView view (processor);
    EXPECT_TRUE (view.getBypassToggle().getToggleState());
    EXPECT_FALSE (view.getKnob (1).isEnabled());
    EXPECT_FALSE (view.getCaption (1).isEnabled());
}

TEST (VDopplerView, APresetReplacesThePadPointsWithNoStaleMarks)
{
    DopplerFixture f;
    ASSERT_NE (f.editor, nullptr);
    // Four points against the preset's two, so marks that were not removed would show up in the
    // counts below.
    for (auto at : { juce::Point<int> (30, 30), juce::Point<int> (120, 150), juce::Point<int> (250, 40), juce::Point<int> (380, 170) })
        f.clickPad (at);
    ASSERT_EQ (f.pad().getNumDragPoints(), 4);

    // A second processor without an editor supplies the preset. Its points are already normalised:
    // (0.25, 0.5) is drawn at (100, 100) and (0.75, 0.25) at (300, 50).
    VDoppler source;
    source.getPathData().addPoint ({ 0.25f, 0.5f });
    source.getPathData().addPoint ({ 0.75f, 0.25f });
    source.setParameterValue (3, 1.0f, true);
    const auto preset = source.saveSettingsToXml();
    f.processor.loadSettingsFromXml (preset.get());
    pumpMessages (100);

    ASSERT_EQ (f.pad().getNumDragPoints(), 2);
    EXPECT_EQ (f.markCentre (0), juce::Point<int> (100, 100));
    EXPECT_EQ (f.markCentre (1), juce::Point<int> (300, 50));
    int marks = 0;
    // Walks the pad's children instead of trusting its point count, so a mark that was dropped
    // from the count but still sits on the pad is found.
    for (auto* child : f.pad().getChildren())
        marks += dynamic_cast<VPathPadDragPoint*> (child) != nullptr && ! static_cast<VPathPadDragPoint*> (child)->isListenerMark();
    EXPECT_EQ (marks, 2) << "no mark of the old path is left on the pad";
    EXPECT_EQ (f.processor.getSourcePosition(), juce::Point<float> (100.0f, 100.0f));
    // The preset's switch reaches the toggle and the pitch knob.
    EXPECT_TRUE (f.editor->getBypassToggle().getToggleState());
    EXPECT_FALSE (f.editor->getKnob (1).isEnabled());
    EXPECT_EQ (f.processor.getParameterAt (3)->getPlainValue(), 1.0f);

    // The defaults include an empty path, so the points go together with the switch.
    f.processor.resetParametersToDefault();
    pumpMessages (100);
    EXPECT_EQ (f.pad().getNumDragPoints(), 0);
    EXPECT_FALSE (f.editor->getBypassToggle().getToggleState());
    EXPECT_TRUE (f.editor->getKnob (1).isEnabled());
}

TEST (VDopplerView, WhilePlayingTheMarkerFollowsTheSourceAlongThePath)
{
    // The real engine on the test device plays the document through the processor window's
    // Doppler; the editor reads the source's place without the processor's lock.
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ASSERT_NE (engine.device, nullptr);
    // Declared after the engine and before the window's closer, so the window closes first and the
    // engine goes last.
    ProcessorInChain inChain (engine, "Doppler");
    WindowCloser closer (openWindow (inChain.processor));
    auto* window = closer.get();
    auto* view = dynamic_cast<VDopplerView*> (window->getProcessorView()->getEditor());
    ASSERT_NE (view, nullptr);
    auto& doppler = *dynamic_cast<VDoppler*> (inChain.processor->getInternalProcessor());

    // Both clicks share one height, which makes the path horizontal: x may grow while y has to
    // stay put.
    clickAt (view->getPad(), { 20, 60 });
    clickAt (view->getPad(), { 380, 60 });
    ASSERT_EQ (doppler.getPathData().getPoints().size(), 2);
    const auto start = doppler.getSourcePosition();
    // The click at x = 20 is drawn at 400 * 13 / 386, about 13.5.
    EXPECT_LT (start.x, 20.0f);

    engine.engine->setPlayPosition (0);
    engine.engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    runBlocksPaced (*engine.device, 8);
    const auto moved = doppler.getSourcePosition();
    // The path is about 373 pixels long and half of it about 187, so a margin of 50 leaves room
    // for a source that lags behind the play head.
    EXPECT_GT (moved.x, start.x + 50.0f) << "half of the 8192 frames played";
    EXPECT_LT (moved.x, 400.0f);
    EXPECT_NEAR (moved.y, start.y, 0.01f);
    // The marker is updated by the editor's timer and trails the processor, hence the wait; 100 is
    // the pad's left edge in the editor.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->getMarker().x > 100.0f + start.x + 50.0f; }));
    saveShot (*view, 1.0f, "doppler-playing");
    engine.engine->stopPlayback();
}

TEST (VDopplerView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    for (const bool chinese : { false, true })
    {
        // Declared before the fixture, so the language is in force when the editor builds its
        // captions and is dropped after the editor is gone.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        DopplerFixture f;
        ASSERT_NE (f.editor, nullptr);
        for (auto at : { juce::Point<int> (20, 40), juce::Point<int> (200, 20), juce::Point<int> (380, 60) })
            f.clickPad (at);
        pumpMessagesUntil ([&] { return f.editor->getMarker().x > 100.0f; }, 1000);
        // Checks only that the caption differs from the English one, so the translation may be
        // reworded freely.
        if (chinese)
            EXPECT_NE (f.editor->getCaption (1).getText(), "Pitch Scale");
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = saveShot (*f.editor, scale, juce::String ("doppler-") + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
            EXPECT_EQ (shot.getWidth(), juce::roundToInt (600.0f * scale));
            EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colour (VDopplerView::backgroundColour));
            // Editor point (300, 150) is (200, 140) on the pad, below the path, which ends near y
            // = 57, and above the listener mark at 186, so the bare pad shows there.
            EXPECT_EQ (shot.getPixelAt ((int) (300 * scale), (int) (150 * scale)), juce::Colour (VDopplerView::padColour));
        }
    }
}
