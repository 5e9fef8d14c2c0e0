// The curve editor inside the Fade editor: points added, moved and removed, segments bent and the
// "Reset" menu, all through real events on the window's peer, with the fade processor's model
// checked after each gesture; presets redraw the curve; screenshots.
#include "EditorWindowTestSupport.h"

#include "dsp/CurveInterpolation.h"
#include "processors/effects/VFadeEnvelope.h"
#include "ui/processor_editors/VFadeEnvelopeView.h"

using namespace klangorn::test;

namespace
{
/** A fade processor and its editor in a window of its own. */
struct FadeFixture : EditorInWindow<VFadeEnvelopeView, VFadeEnvelope>
{
    VCurveEditorView& curve() { return editor->getCurveEditor(); }
    juce::Point<int> centreOf (int point) { return curve().getDragPoint (point).centre; }
    juce::Array<juce::Point<float>> points() const { return processor.getCurvePoints(); }
    juce::Array<float> ratios() const { return processor.getCurveRatios(); }

    /** A plain left press and release on the curve editor. */
    void clickCurve (juce::Point<int> at) { input->click (curve(), at); }

    bool chooseReset() { return chooseFromOpenMenu ("Reset"); }
};

/** The model's normalised point for an editor pixel of the 300 x 300 curve editor. */
juce::Point<float> normalised (juce::Point<int> pixel)
{
    return { (float) pixel.x / 300.0f, 1.0f - (float) pixel.y / 300.0f };
}
} // namespace

TEST (VFadeEnvelopeView, LayoutAndTheDefaultRisingLine)
{
    FadeFixture f;
    ASSERT_NE (f.editor, nullptr);
    EXPECT_EQ (f.editor->getWidth(), 400);
    EXPECT_EQ (f.editor->getHeight(), 400);
    EXPECT_EQ (f.curve().getBounds(), juce::Rectangle<int> (50, 50, 300, 300));

    // The default curve: (0, 0) to (1, 1), one visible handle in the middle of the straight line.
    ASSERT_EQ (f.curve().getNumDragPoints(), 2);
    EXPECT_EQ (f.centreOf (0), juce::Point<int> (0, 300));
    EXPECT_EQ (f.centreOf (1), juce::Point<int> (300, 0));
    EXPECT_EQ (f.curve().getDragPoint (0).getBounds(), juce::Rectangle<int> (-5, 295, 11, 11));
    EXPECT_EQ (f.curve().getDragPoint (0).handle->getBounds(), juce::Rectangle<int> (147, 147, 7, 7));
    EXPECT_TRUE (f.curve().getDragPoint (0).handle->isVisible());
    EXPECT_FALSE (f.curve().getDragPoint (1).handle->isVisible());
    // The curve is drawn with the processor's formula: a bent segment bulges above the line.
    f.curve().getDragPoint (0).handle->setValue (2.0, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (f.curve().getCurveY (0, 0.5f), (1.0f - Orbalune::SignalProcessing::interpolateCurve (0.5f, 2.0f, 0.0f, 1.0f)) * 300.0f);
    EXPECT_LT (f.curve().getCurveY (0, 0.5f), 150.0f);
}

TEST (VFadeEnvelopeView, PressesAddPointsInOrderUpToSixAndNeverAtXZero)
{
    FadeFixture f;
    ASSERT_NE (f.editor, nullptr);

    // A press at x 0, away from the first point, adds a point at x 1.
    f.clickCurve ({ 0, 100 });
    ASSERT_EQ (f.points().size(), 3);
    EXPECT_EQ (f.centreOf (1), juce::Point<int> (1, 100));
    EXPECT_EQ (f.points()[1], normalised ({ 1, 100 }));
    EXPECT_EQ (f.points()[0], juce::Point<float> (0.0f, 0.0f));

    // Points keep x order whatever order they are added in; ratios stay one per point.
    for (auto at : { juce::Point<int> (200, 60), juce::Point<int> (100, 250), juce::Point<int> (150, 30) })
        f.clickCurve (at);
    ASSERT_EQ (f.curve().getNumDragPoints(), 6);
    const auto model = f.points();
    ASSERT_EQ (model.size(), 6);
    EXPECT_EQ (f.ratios().size(), 6);
    for (int i = 1; i < model.size(); ++i)
        EXPECT_LT (model[i - 1].x, model[i].x) << i;
    EXPECT_EQ (model[3], normalised ({ 150, 30 }));
    for (int i = 0; i + 1 < 6; ++i)
        EXPECT_TRUE (f.curve().getDragPoint (i).handle->isVisible()) << i;
    EXPECT_FALSE (f.curve().getDragPoint (5).handle->isVisible());

    // A seventh is not added.
    f.clickCurve ({ 250, 200 });
    EXPECT_EQ (f.curve().getNumDragPoints(), 6);
    EXPECT_EQ (f.points().size(), 6);
}

TEST (VFadeEnvelopeView, DoubleClicksRemoveOnlyInnerPointsAndKeepThePreviousRatio)
{
    FadeFixture f;
    ASSERT_NE (f.editor, nullptr);

    // Two points: double clicks on either end remove nothing.
    for (int point : { 0, 1 })
    {
        f.input->doubleClick (f.curve(), f.centreOf (point) + juce::Point<int> (point == 0 ? 2 : -2, point == 0 ? -2 : 2));
        EXPECT_EQ (f.points().size(), 2) << point;
    }

    f.clickCurve ({ 100, 200 });
    f.clickCurve ({ 200, 80 });
    ASSERT_EQ (f.curve().getNumDragPoints(), 4);

    // Bend the first segment by dragging its handle upwards.
    auto& handle = *f.curve().getDragPoint (0).handle;
    const auto handleCentre = handle.getBounds().getCentre();
    f.input->dragThrough (f.curve(), handleCentre, { handleCentre.translated (0, -20), handleCentre.translated (0, -60) });
    const float bent = f.ratios()[0];
    EXPECT_GT (bent, 1.0f);
    EXPECT_FLOAT_EQ (bent, (float) handle.getValue());
    EXPECT_TRUE (handle.shown) << "shown again when its drag ends";

    // Ends are never removed, even with more than two points.
    f.input->doubleClick (f.curve(), f.centreOf (0).translated (2, -2));
    f.input->doubleClick (f.curve(), f.centreOf (3).translated (-2, 2));
    EXPECT_EQ (f.points().size(), 4);

    // Removing point 1 joins segments 0 and 1 under segment 0's ratio.
    f.input->doubleClick (f.curve(), f.centreOf (1));
    pumpMessages (20);
    ASSERT_EQ (f.points().size(), 3);
    EXPECT_EQ (f.curve().getNumDragPoints(), 3);
    EXPECT_FLOAT_EQ (f.ratios()[0], bent);
    EXPECT_EQ (f.points()[1], normalised ({ 200, 80 }));
    const auto h = f.curve().getDragPoint (0).handle->getBounds().getCentre();
    EXPECT_EQ (h.x, 100) << "the handle moved to the middle of the joined segment";
}

TEST (VFadeEnvelopeView, DraggedPointsKeepTheirLimits)
{
    FadeFixture f;
    ASSERT_NE (f.editor, nullptr);
    f.clickCurve ({ 100, 150 });
    f.clickCurve ({ 200, 150 });
    ASSERT_EQ (f.curve().getNumDragPoints(), 4);

    // The first point stays at x 0; its y follows the mouse within 0 ... H - 1.
    f.input->dragThrough (f.curve(), f.centreOf (0).translated (2, -2), { { 60, 250 }, { 80, 330 } });
    EXPECT_EQ (f.centreOf (0), juce::Point<int> (0, 299));
    EXPECT_EQ (f.points()[0], normalised ({ 0, 299 }));
    f.input->dragThrough (f.curve(), f.centreOf (0).translated (2, 0), { { 40, 100 }, { 30, -40 } });
    EXPECT_EQ (f.centreOf (0), juce::Point<int> (0, 0));

    // The last point stays at x W.
    f.input->dragThrough (f.curve(), f.centreOf (3).translated (-2, 2), { { 250, 120 } });
    EXPECT_EQ (f.centreOf (3).x, 300);
    EXPECT_EQ (f.points()[3].x, 1.0f);

    // An inner point stops one pixel short of either neighbour.
    f.input->dragThrough (f.curve(), f.centreOf (1), { { 160, 150 }, { 280, 140 } });
    EXPECT_EQ (f.centreOf (1).x, 199);
    f.input->dragThrough (f.curve(), f.centreOf (1), { { 100, 150 }, { -30, 140 } });
    EXPECT_EQ (f.centreOf (1).x, 1);
    EXPECT_EQ (f.points()[1], normalised (f.centreOf (1)));
    // A drag hides the handles; the editor draws their discs on the curve.
    EXPECT_FALSE (f.curve().getDragPoint (0).handle->shown);
}

TEST (VFadeEnvelopeView, ResetMenuAndThePressAfterADismissedMenu)
{
    FadeFixture f;
    ASSERT_NE (f.editor, nullptr);
    f.clickCurve ({ 100, 100 });
    f.clickCurve ({ 200, 250 });
    ASSERT_EQ (f.points().size(), 4);

    // Dismissed without a choice: the next press only clears the menu state, the one after adds.
    f.input->rightClick (f.curve(), { 150, 150 });
    pumpMessages (50);
    EXPECT_TRUE (f.curve().isMenuPending());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (50);
    f.clickCurve ({ 250, 150 });
    EXPECT_EQ (f.points().size(), 4);
    EXPECT_FALSE (f.curve().isMenuPending());
    f.clickCurve ({ 250, 150 });
    EXPECT_EQ (f.points().size(), 5);

    // Ctrl with the left button opens the menu too; "Reset" leaves the straight rising line.
    f.input->press (f.curve(), { 150, 150 }, juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::ctrlModifier);
    f.input->release (f.curve(), { 150, 150 });
    ASSERT_NE (waitForOpenMenuItem ("Reset"), nullptr);
    EXPECT_TRUE (f.curve().isMenuPending());
    EXPECT_EQ (f.points().size(), 5) << "a menu press adds nothing";
    ASSERT_TRUE (f.chooseReset());
    EXPECT_FALSE (f.curve().isMenuPending());
    EXPECT_EQ (f.points(), (juce::Array<juce::Point<float>> (juce::Point<float> (0.0f, 0.0f), juce::Point<float> (1.0f, 1.0f))));
    EXPECT_EQ (f.ratios(), (juce::Array<float> { 1.0f, 1.0f }));
    ASSERT_EQ (f.curve().getNumDragPoints(), 2);
    EXPECT_EQ (f.curve().getDragPoint (0).handle->getBounds().getCentre(), juce::Point<int> (150, 150));
    f.clickCurve ({ 150, 200 });
    EXPECT_EQ (f.points().size(), 3) << "after a choice a press adds again";
}

TEST (VFadeEnvelopeView, PresetsAndResetsRedrawTheCurveWithoutWritingBack)
{
    FadeFixture f;
    ASSERT_NE (f.editor, nullptr);

    VFadeEnvelope source;
    source.curveChanged (juce::Array<juce::Point<float>> (juce::Point<float> (0.0f, 1.0f), juce::Point<float> (0.5f, 0.25f), juce::Point<float> (1.0f, 0.0f)),
                         juce::Array<float> (0.5f, 3.0f, 1.0f));
    const auto preset = source.saveSettingsToXml();
    f.processor.loadSettingsFromXml (preset.get());
    pumpMessages (20);

    ASSERT_EQ (f.curve().getNumDragPoints(), 3);
    EXPECT_EQ (f.centreOf (0), juce::Point<int> (0, 0));
    EXPECT_EQ (f.centreOf (1), juce::Point<int> (150, 225));
    EXPECT_EQ (f.centreOf (2), juce::Point<int> (300, 300));
    EXPECT_DOUBLE_EQ (f.curve().getDragPoint (0).handle->getValue(), 0.5);
    EXPECT_DOUBLE_EQ (f.curve().getDragPoint (1).handle->getValue(), 3.0);
    // The reload sent nothing: the model keeps the preset's exact values.
    EXPECT_EQ (f.points()[1], juce::Point<float> (0.5f, 0.25f));

    f.processor.resetParametersToDefault();
    pumpMessages (20);
    ASSERT_EQ (f.curve().getNumDragPoints(), 2);
    EXPECT_EQ (f.centreOf (1), juce::Point<int> (300, 0));
}

TEST (VFadeEnvelopeView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        FadeFixture f;
        ASSERT_NE (f.editor, nullptr);
        f.clickCurve ({ 90, 60 });
        f.clickCurve ({ 210, 240 });
        auto& handle = *f.curve().getDragPoint (1).handle;
        const auto at = handle.getBounds().getCentre();
        f.input->dragThrough (f.curve(), at, { at.translated (0, -30), at.translated (0, -50) });
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = saveShot (*f.editor, scale, juce::String ("fade-") + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
            EXPECT_EQ (shot.getWidth(), juce::roundToInt (400.0f * scale));
            EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colour (0xff33363a));
            EXPECT_EQ (shot.getPixelAt ((int) (60 * scale), (int) (340 * scale)), juce::Colour (VCurveEditorView::backgroundColour));
        }
    }
}
