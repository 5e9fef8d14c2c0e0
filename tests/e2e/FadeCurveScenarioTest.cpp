// End to end: a fade drawn with real mouse drags in the Fade window of the real Klangorn, applied
// to a file of constant level and saved. Every saved sample must be the level times the curve the
// editor sent (its points and ratios, read from the probe, evaluated with interpolateCurve where
// the fade processor places frame k of N, at (k + 1) / N).
#include "ScenarioSupport.h"

#include "dsp/CurveInterpolation.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr int fileFrames = sampleRate;   // one second
constexpr float level = 0.5f;
constexpr int curveSide = 300;           // the curve editor's pixels

/** The curve editor's model as its controls show it: point centres and handle values. */
struct DrawnCurve
{
    juce::Array<juce::Point<float>> points;
    juce::Array<float> ratios;
};

DrawnCurve readCurve (const KlangornProcess& app, juce::Rectangle<int> editor)
{
    std::vector<juce::Point<int>> centres, handles;
    std::vector<double> values;
    std::vector<std::pair<int, double>> handleByX;
    for (auto& c : app.components())
    {
        if (c.window != "Fade")
            continue;
        if (c.label == "VDragPoint")
            centres.push_back (c.bounds.getPosition() + juce::Point<int> (5, 5) - editor.getPosition());
        else if (c.label == "VCurvePoint" && c.kind == "Slider")
            handleByX.emplace_back (c.bounds.getX(), c.state["value"].getDoubleValue());
    }
    std::sort (centres.begin(), centres.end(), [] (auto a, auto b) { return a.x < b.x; });
    std::sort (handleByX.begin(), handleByX.end());

    DrawnCurve curve;
    for (auto c : centres)
        curve.points.add ({ (float) c.x / (float) curveSide, 1.0f - (float) c.y / (float) curveSide });
    for (auto& h : handleByX)
        curve.ratios.add ((float) h.second);
    curve.ratios.add (1.0f);   // the last point starts no segment
    return curve;
}

/** Opens the Fade window from the menu bar's "Processor" menu (the main window has a "Fade"
    button of its own too). */
bool openFadeWindow (KlangornDriver& drive)
{
    const auto fadeItem = [] (const ProbedComponent& c) { return c.label == "Fade" && c.window == "menu"; };
    return drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Processor" && c.kind == "Component"; },
                             [&] { return drive.findComponent (fadeItem).isValid(); })
        && drive.pickFromPopup (fadeItem);
}

/** The gain of frame k of n under the curve: 1 before the first point, the last point's value from
    the last point on, else segment i's curve at the frame's place in it. */
float expectedGain (const DrawnCurve& curve, juce::int64 k, juce::int64 n)
{
    const float x = (float) ((double) (k + 1) / (double) n);
    const auto& p = curve.points;
    if (x >= p.getLast().x)
        return p.getLast().y;
    for (int i = 0; i + 1 < p.size(); ++i)
        if (p[i].x <= x && x < p[i + 1].x)
            return Orbalune::SignalProcessing::interpolateCurve ((x - p[i].x) / (p[i + 1].x - p[i].x), curve.ratios[i], p[i].y, p[i + 1].y);
    return 1.0f;
}
} // namespace

TEST (KlangornEndToEnd, FadeDrawnWithTheMouseIsTheFadeApplied)
{
    Scenario scenario ("fade-curve");
    const auto file = scenario.folder["media/level.wav"];
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeWav (file, 2, sampleRate, 32, fileFrames, [] (int, int) { return level; }));
    ASSERT_TRUE (scenario.startOn (file, fileFrames));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // A window mapped a moment ago can miss its first keys: select all until it is selected.
    const auto allSelected = [&] { return selection (app) == "0-" + juce::String (fileFrames); };
    for (int attempt = 0; attempt < 5 && ! allSelected(); ++attempt)
    {
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
        ASSERT_TRUE (drive.key ("ctrl+a"));
        app.waitFor (allSelected, 3000);
    }
    ASSERT_TRUE (allSelected()) << drive.describe();

    ASSERT_TRUE (openFadeWindow (drive)) << drive.describe();
    const auto editor = drive.waitForComponent ("VCurveEditorView", "Fade");
    ASSERT_TRUE (editor.isValid()) << drive.describe();
    ASSERT_EQ (editor.bounds.getWidth(), curveSide);
    drive.screenshot ("fade-window");
    const auto at = [&] (int x, int y) { return editor.bounds.getPosition() + juce::Point<int> (x, y); };
    const auto pointCount = [&]
    {
        int n = 0;
        for (auto& c : app.components())
            n += c.window == "Fade" && c.label == "VDragPoint";
        return n;
    };
    const auto firstPointY = [&]
    {
        int y = 1 << 30;
        for (auto& c : app.components())
            if (c.window == "Fade" && c.label == "VDragPoint" && c.bounds.getX() + 5 == editor.bounds.getX())
                y = c.bounds.getY() + 5 - editor.bounds.getY();
        return y;
    };

    // A fade-out: the start raised to the top, a point added in the middle and dragged, the end
    // pulled down, and the first segment bent.
    // Each drag is repeated until it has had its effect (a press can go unnoticed in a window
    // mapped a moment ago); a repeat starts where the point still is.
    ASSERT_TRUE (drive.dragUntil (at (2, 297), at (2, 20), [&] { return firstPointY() < 100; })) << drive.describe();
    for (int attempt = 0; attempt < 3 && pointCount() != 3; ++attempt)
    {
        ASSERT_TRUE (drive.click (at (150, 150)));
        app.waitFor ([&] { return pointCount() == 3; }, 3000);
    }
    ASSERT_EQ (pointCount(), 3) << drive.describe();
    ASSERT_TRUE (drive.dragUntil (at (150, 150), at (120, 90), [&] { return readCurve (app, editor.bounds).points[1].x < 0.45f; }))
        << drive.describe();
    ASSERT_TRUE (drive.dragUntil (at (297, 2), at (297, 280), [&] { return readCurve (app, editor.bounds).points[2].y < 0.1f; }))
        << drive.describe();
    const auto beforeBend = readCurve (app, editor.bounds);
    const auto handle = at ((int) (beforeBend.points[0].x * curveSide + beforeBend.points[1].x * curveSide) / 2, 0);
    const int handleY = [&]
    {
        for (auto& c : app.components())
            if (c.window == "Fade" && c.label == "VCurvePoint" && std::abs (c.bounds.getCentreX() - handle.x) <= 2)
                return c.bounds.getCentreY();
        return -1;
    }();
    ASSERT_GE (handleY, 0) << drive.describe();
    ASSERT_TRUE (drive.dragUntil ({ handle.x, handleY }, { handle.x, handleY - 40 },
                                  [&] { return readCurve (app, editor.bounds).ratios[0] > 1.0f; }))
        << drive.describe();
    pumpMessages (300);   // the probe's next report after the release
    const auto curve = readCurve (app, editor.bounds);
    drive.screenshot ("fade-drawn");
    ASSERT_EQ (curve.points.size(), 3);
    EXPECT_EQ (curve.points[0].x, 0.0f);
    EXPECT_EQ (curve.points[2].x, 1.0f);
    EXPECT_GT (curve.points[0].y, curve.points[2].y);

    ASSERT_TRUE (drive.clickWhenShown ("Apply", "Fade"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app); })) << drive.describe();
    drive.screenshot ("fade-applied");
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.key ("ctrl+s"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && ! isModified (app); })) << drive.describe();

    const auto saved = decodeWav (file);
    ASSERT_EQ (saved.getNumSamples(), fileFrames);
    ASSERT_EQ (saved.getNumChannels(), 2);
    int wrong = 0;
    for (int k = 0; k < fileFrames; ++k)
    {
        const float expected = level * expectedGain (curve, k, fileFrames);
        for (int c = 0; c < 2; ++c)
            if (std::abs (saved.getSample (c, k) - expected) > 1.0e-6f && ++wrong <= 5)
                ADD_FAILURE() << "frame " << k << " channel " << c << ": " << saved.getSample (c, k) << " instead of " << expected;
    }
    EXPECT_EQ (wrong, 0);
}

// The handle of a segment stays under the pointer while it is dragged (it used to travel several
// times as far), and choosing "Default" from the preset bar afterwards shows "Default", not
// "Last used" (the reset's own change report was taken for an edit of the user's).
TEST (KlangornEndToEnd, FadeHandleFollowsThePointerAndDefaultStaysChosen)
{
    Scenario scenario ("fade-handle");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate / 2, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (openFadeWindow (drive)) << drive.describe();
    const auto editor = drive.waitForComponent ("VCurveEditorView", "Fade");
    ASSERT_TRUE (editor.isValid()) << drive.describe();
    ASSERT_EQ (editor.bounds.getWidth(), curveSide);

    // The default curve: a straight line from the bottom left to the top right, its one handle in
    // the middle.
    const auto handleCentre = [&]
    {
        const auto h = drive.findComponent ([] (const ProbedComponent& c) { return c.window == "Fade" && c.label == "VCurvePoint" && c.kind == "Slider"; });
        return h.isValid() ? h.bounds.getCentre() - editor.bounds.getPosition() : juce::Point<int> (-1, -1);
    };
    const juce::Point<int> middle (curveSide / 2, curveSide / 2);
    ASSERT_TRUE (app.waitFor ([&] { return handleCentre() == middle; })) << drive.describe();
    const auto presetBox = [&] { return drive.findComponent ([] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == "Fade"; }); };
    ASSERT_EQ (presetBox().state["selected"], "Default") << drive.describe();

    // Dragged 40 pixels up, the handle is placed back on the curve's middle after the release: 40
    // pixels higher, give or take the ratio's 0.01 steps.
    constexpr int lift = 40;
    const auto from = editor.bounds.getPosition() + middle;
    ASSERT_TRUE (drive.dragUntil (from, from - juce::Point<int> (0, lift), [&] { return handleCentre().y < middle.y - 2; }))
        << drive.describe();
    // The handle itself moves only on the release (while dragged, the editor draws the disc).
    drive.screenshot ("handle-dragged");
    EXPECT_NEAR (handleCentre().y, middle.y - lift, 2) << drive.describe();
    EXPECT_EQ (handleCentre().x, middle.x);
    ASSERT_TRUE (app.waitFor ([&] { return presetBox().state["selected"] == "Last used"; })) << drive.describe();

    // "Default" straightens the curve and is what the box then shows.
    const auto entry = [] (const ProbedComponent& c) { return c.label == "Default" && c.window != "Fade" && c.kind != "ComboBox"; };
    ASSERT_TRUE (drive.chooseFromPopup ([&] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == "Fade"; },
                                        entry))
        << drive.describe();
    // The box's text and the curve change in the same step, so one report shows both.
    ASSERT_TRUE (app.waitFor ([&] { return handleCentre() == middle; })) << drive.describe();
    drive.screenshot ("default-chosen");
    EXPECT_EQ (presetBox().state["selected"], "Default") << drive.describe();
}
