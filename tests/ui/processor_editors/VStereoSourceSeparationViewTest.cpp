// The Vocal Removal editor: the dial as a new editor shows it, drags that turn it (and those below
// the pivot that do not), "C", the mode toggles and the wedge colour, presets refreshing the dial
// without writing back, and the 10 Hz gap between the cutoffs.
#include "EditorWindowTestSupport.h"

#include "processors/separation/VStereoSourceSeparation.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/processor_editors/VStereoSourceSeparationView.h"

using namespace klangorn::test;

namespace
{
using Fixture = EditorInWindow<VStereoSourceSeparationView>;
using P = VStereoSourceSeparation;
constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

TEST (VStereoSourceSeparationView, ANewEditorPointsUpWithARedWedgeOf24DegreesEachSide)
{
    VStereoSourceSeparation separation;
    Fixture f (separation);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 500, 425));
    // The angle is in radians, counted anticlockwise from the right: pi / 2 is straight up, larger
    // values lean left.
    EXPECT_FLOAT_EQ (view.getAngle(), pi / 2.0f);
    EXPECT_EQ (view.getMark(), "M");
    EXPECT_EQ (view.getReadout(), "0.0");
    EXPECT_TRUE (view.getCentreButton().getToggleState());
    EXPECT_TRUE (view.getRemoveButton().getToggleState());
    EXPECT_FALSE (view.getExtractButton().getToggleState());
    EXPECT_EQ (view.getWedgeColour(), juce::Colour (0xffa02d4d));
    // The width is the opening on each side of the needle, so 24 degrees make a wedge of 48 in
    // all.
    EXPECT_FLOAT_EQ (view.getHalfWidth(), 24.0f / 180.0f * pi);
    EXPECT_DOUBLE_EQ (view.getWidthSlider().getValue(), 24.0);
    EXPECT_DOUBLE_EQ (view.getWidthBox().getValue(), 24.0);
    EXPECT_DOUBLE_EQ (view.getLowCutoffBox().getValue(), 200.0);
    EXPECT_DOUBLE_EQ (view.getHighCutoffBox().getValue(), 20000.0);
    EXPECT_EQ (view.getWidthSlider().getBounds(), juce::Rectangle<int> (150, 285, 200, 25));
    EXPECT_EQ (view.getLowCutoffBox().getBounds(), juce::Rectangle<int> (220, 355, 70, 20));
    EXPECT_EQ (view.getHighCutoffBox().getBounds(), juce::Rectangle<int> (330, 355, 70, 20));

    // Red wedge straight up, inside 24 degrees of the needle; grey background outside it and below the pivot.
    const auto image = saveEditorShot (view, 1.0f, "vocal-removal-probe");
    const juce::Point<int> pivot (250, 275);
    // Turns degrees from straight up, positive to the right, and a radius into a pixel. The cosine
    // is subtracted because y grows downwards: 20 degrees at 150 gives (250 + 51, 275 - 141) =
    // (301, 134).
    auto at = [&] (float degreesFromUp, float r)
    {
        const float a = degreesFromUp / 180.0f * pi;
        return image.getPixelAt (pivot.x + juce::roundToInt (r * std::sin (a)), pivot.y - juce::roundToInt (r * std::cos (a)));
    };
    // The probes stay 4 degrees inside and 6 degrees outside the edge at 24, about 10 and 16
    // pixels at this radius, so a blended edge pixel cannot decide the result.
    EXPECT_EQ (at (20.0f, 150.0f), juce::Colour (0xffa02d4d));
    EXPECT_EQ (at (-20.0f, 150.0f), juce::Colour (0xffa02d4d));
    EXPECT_EQ (at (30.0f, 150.0f), juce::Colour (0xff33363a));
    // Row 340 lies in the gap between the width slider, which ends at 310, and the cutoff boxes,
    // which start at 355.
    EXPECT_EQ (image.getPixelAt (250, 300 + 40), juce::Colour (0xff33363a));
}

TEST (VStereoSourceSeparationView, DragsAbovePivotTurnTheNeedleAndCRecentresIt)
{
    VStereoSourceSeparation separation;
    Fixture f (separation);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    struct Case { juce::Point<int> to; float direction; const char* mark; const char* readout; bool centred; };
    // "Direction" runs from 0 (left) over 45 (up) to 90 (right), half a unit per degree of needle,
    // while the readout gives the full degrees away from up. So 45 degrees left is 45 - 45 / 2 =
    // 22.5, with "L" and "45.0". Drags are measured from (250, 300), not from the pivot at (250,
    // 275) around which the wedge is probed above.
    const Case cases[] = {
        { { 0, 300 }, 0.0f, "L", "90.0", false },
        { { 499, 300 }, 90.0f, "R", "90.0", false },
        { { 250, 100 }, 45.0f, "M", "0.0", true },
        // 45 degrees left of up: dx -100, dy 100 from the reference point (250, 300).
        { { 150, 200 }, 22.5f, "L", "45.0", false },
    };
    for (const auto& c : cases)
    {
        // Every drag starts at the same point and finds the needle where the case before left it,
        // so the result must depend on where the pointer ends, not on how far it travelled.
        dragThrough (view, { 240, 150 }, { { 245, 160 }, c.to });
        EXPECT_NEAR (plainValue (separation, P::directionParameter), c.direction, 1.0e-4f) << c.to.toString();
        EXPECT_EQ (view.getMark(), c.mark) << c.to.toString();
        EXPECT_EQ (view.getReadout(), c.readout) << c.to.toString();
        EXPECT_EQ (view.getCentreButton().getToggleState(), c.centred) << c.to.toString();
    }

    // Below y 310 nothing moves, not even the end of a drag that began above.
    const float before = plainValue (separation, P::directionParameter);
    const float angle = view.getAngle();
    // The first drag stays below the limit throughout. The second is pressed at y 150 and jumps
    // straight to 311, so a limit tested only on the press would let it turn the needle. The press
    // itself must not turn it either, since the angle is still that of the last case.
    dragThrough (view, { 100, 320 }, { { 60, 330 }, { 20, 340 } });
    dragThrough (view, { 240, 150 }, { { 20, 311 } });
    EXPECT_FLOAT_EQ (view.getAngle(), angle);
    EXPECT_EQ (plainValue (separation, P::directionParameter), before);

    // The last case left the needle 45 degrees to the left, so the click has something to undo.
    click (view.getCentreButton());
    EXPECT_EQ (plainValue (separation, P::directionParameter), 45.0f);
    EXPECT_FLOAT_EQ (view.getAngle(), pi / 2.0f);
    EXPECT_EQ (view.getMark(), "M");
    // After "C" the readout is a plain "0", unlike the "0.0" of a new editor or of a drag to the
    // centre.
    EXPECT_EQ (view.getReadout(), "0");
    EXPECT_TRUE (view.getCentreButton().getToggleState());
}

TEST (VStereoSourceSeparationView, ExtractTurnsTheWedgeBlueAndWritesSoloOnMuteOff)
{
    VStereoSourceSeparation separation;
    Fixture f (separation);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    click (view.getExtractButton());
    EXPECT_TRUE (view.getExtractButton().getToggleState());
    EXPECT_FALSE (view.getRemoveButton().getToggleState());
    // The two modes are stored as a pair of opposite switches, so one click has to write both;
    // checking just one would miss a state with both on or both off.
    EXPECT_EQ (plainValue (separation, P::soloParameter), 1.0f);
    EXPECT_EQ (plainValue (separation, P::muteParameter), 0.0f);
    EXPECT_EQ (view.getWedgeColour(), juce::Colour (0xff2b72d5));
    // (275, 180) is 25 right of and 95 above the pivot, about 15 degrees from up: inside the
    // wedge, yet clear of the needle at x 250.
    EXPECT_EQ (saveEditorShot (view, 1.0f, "vocal-removal-extract-probe").getPixelAt (275, 180), juce::Colour (0xff2b72d5));

    click (view.getRemoveButton());
    EXPECT_EQ (plainValue (separation, P::soloParameter), 0.0f);
    EXPECT_EQ (plainValue (separation, P::muteParameter), 1.0f);
    EXPECT_EQ (view.getWedgeColour(), juce::Colour (0xffa02d4d));
}

TEST (VStereoSourceSeparationView, PresetsRefreshTheDialAndNothingIsWrittenBack)
{
    VStereoSourceSeparation source;
    source.setParameterValue (P::directionParameter, 30.0f, false);
    source.setParameterValue (P::widthParameter, 60.3f, false);
    source.setParameterValue (P::soloParameter, 1.0f, true);
    source.setParameterValue (P::muteParameter, 0.0f, true);
    const auto preset = presetOf (source);

    VStereoSourceSeparation separation;
    // The editor opens on default values and the preset is loaded afterwards, so what follows
    // tests the refresh of an open dial, not its first display.
    Fixture f (separation);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    loadPreset (separation, preset);

    // Direction 30 is 15 below the centre, which doubles to 30 degrees left of up: 90 + 30 = 120
    // degrees, or 2 pi / 3.
    EXPECT_FLOAT_EQ (view.getAngle(), 2.0f * pi / 3.0f);
    EXPECT_EQ (view.getMark(), "L");
    EXPECT_EQ (view.getReadout(), "30.0");
    EXPECT_FALSE (view.getCentreButton().getToggleState());
    // Expected from the stored parameter, not from the width slider, whose step could hide a small
    // difference.
    EXPECT_FLOAT_EQ (view.getHalfWidth(), (float) (plainValue (separation, P::widthParameter) / 180.0f * pi));
    EXPECT_TRUE (view.getExtractButton().getToggleState());
    EXPECT_EQ (view.getWedgeColour(), juce::Colour (0xff2b72d5));
    // The preset's values to the last bit: the slider's 0.1 step did not round "Width" back.
    juce::MemoryBlock after;
    separation.getStateInformation (after);
    EXPECT_EQ (after, preset);

    // A reset brings the dial back to the centre.
    separation.resetParametersToDefault();
    pumpMessages (200);
    EXPECT_FLOAT_EQ (view.getAngle(), pi / 2.0f);
    EXPECT_EQ (view.getMark(), "M");
    EXPECT_TRUE (view.getCentreButton().getToggleState());
    EXPECT_DOUBLE_EQ (view.getWidthBox().getValue(), 24.0);
}

TEST (VStereoSourceSeparationView, TheCutoffsKeepTenHertzApart)
{
    VStereoSourceSeparation separation;
    Fixture f (separation);
    ASSERT_NE (f.editor, nullptr);
    // The typing helper is given the concrete number field. A cast to a reference throws if the
    // box is of another type, so no null check is needed.
    auto& low = dynamic_cast<VNumberSlider&> (f.editor->getLowCutoffBox());

    // 19995 is only 5 Hz below the high cutoff of 20000, so the field keeps the text while the
    // parameter stays at 200.
    typeIntoNumberField (low, low.getTextEntry(), "19995");
    EXPECT_DOUBLE_EQ (low.getValue(), 19995.0) << "shown";
    EXPECT_EQ (plainValue (separation, P::cutoff1Parameter), 200.0f) << "but not written";

    // 1000 leaves ample room and is written, so a refused entry does not block the next one.
    typeIntoNumberField (low, low.getTextEntry(), "1000");
    EXPECT_EQ (plainValue (separation, P::cutoff1Parameter), 1000.0f);

    // A drag past the high cutoff snaps back to 10 Hz below it when released.
    const auto centre = low.getLocalBounds().getCentre();
    dragFrom (low, centre, centre - juce::Point<int> (0, 150));
    // On release the field and the parameter agree again, at 20000 - 10, unlike after the refused
    // typing above.
    EXPECT_DOUBLE_EQ (low.getValue(), 19990.0);
    EXPECT_EQ (plainValue (separation, P::cutoff1Parameter), 19990.0f);

    auto& high = dynamic_cast<VNumberSlider&> (f.editor->getHighCutoffBox());
    // This relies on the drag before: with the low cutoff at 19990 the high one can go no lower
    // than 19990 + 10, so it returns to 20000, where it began. Run on its own, the same drag would
    // meet a different limit.
    dragFrom (high, high.getLocalBounds().getCentre(), high.getLocalBounds().getCentre() + juce::Point<int> (0, 150));
    EXPECT_DOUBLE_EQ (high.getValue(), 20000.0);
    EXPECT_EQ (plainValue (separation, P::cutoff2Parameter), 20000.0f);
}

TEST (VStereoSourceSeparationView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    saveShotsInBothLanguages ("vocal-removal", [] (const auto& shoot)
    {
        VStereoSourceSeparation separation;
        // Leans the needle 30 degrees to the left, so the pictures show a mark and a readout other
        // than those of a new editor.
        separation.setParameterValue (P::directionParameter, 30.0f, false);
        Fixture f (separation);
        ASSERT_NE (f.editor, nullptr);
        shoot (*f.editor, {});
    });
}
