// The Phasescope editor over the real analyser playing generated documents: the correlation of
// identical, inverted, half-silent and mono signals, the layout, the display mode, copies that
// follow a new sample rate, screenshots.
#include "AnalyserTestSupport.h"

#include "processors/analysis/VPhasescope.h"
#include "ui/processor_editors/VPhasescopeView.h"

using namespace klangorn::test;

namespace
{
using PhasescopeFixture = PlayingAnalyser<VPhasescopeView>;
const juce::String phasescope = "analyzer.Phasescope";
constexpr int halfSecondOfBlocks = 50;   // 25600 frames: more than the 22050 of the correlation

/** Trace-coloured pixels inside the goniometer's outline. */
juce::Array<juce::Point<int>> goniometerPixels (const juce::Image& image, const VPhasescopeView& view)
{
    juce::Array<juce::Point<int>> pixels;
    // One pixel is taken off each side so that the border itself is not counted as trace.
    const auto area = view.getGoniometerArea().toNearestInt().reduced (1);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (sameColour (image.getPixelAt (x, y), juce::Colour (VPhasescopeView::traceColour), 80))
                pixels.add ({ x, y });
    return pixels;
}
} // namespace

TEST (VPhasescopeView, CorrelationOfIdenticalInvertedHalfSilentAndMonoSignals)
{
    // The marker stands at 200 + 125 × correlation: 325 for 1, 200 for 0 and 75 for -1.
    struct Case { const char* name; int channels; PhasescopeFixture::Signal signal; float correlation; int markerX; };
    // A third harmonic is added to the sine so that the correlation is tested on more than a pure
    // tone. Both channels are derived from this one function, which makes them exactly equal or
    // exactly opposite.
    const auto tone = [] (int i) { return sineAt (441.0, 0.5f, i) + 0.2f * sineAt (1323.0, 1.0f, i); };
    const Case cases[] = {
        { "identical", 2, [tone] (int, int i) { return tone (i); }, 1.0f, 325 },
        { "inverted", 2, [tone] (int c, int i) { return c == 0 ? tone (i) : -tone (i); }, -1.0f, 75 },
        { "one silent", 2, [tone] (int c, int i) { return c == 0 ? tone (i) : 0.0f; }, 0.0f, 200 },
        { "mono", 1, [tone] (int, int i) { return tone (i); }, 1.0f, 325 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PhasescopeFixture f (phasescope, c.channels, c.signal);
        ASSERT_NE (f.editor, nullptr);
        f.play (halfSecondOfBlocks);
        EXPECT_NEAR (f.editor->getCorrelation(), c.correlation, 1.0e-4f);
        EXPECT_EQ (f.editor->getCorrelationMarker(), juce::Rectangle<int> (c.markerX, 351, 1, 18));
        const auto image = paintOnce (*f.editor);
        // Row 360 lies inside the marker, which covers rows 351 to 368, so this confirms that the
        // marker is painted where its rectangle says.
        EXPECT_TRUE (sameColour (image.getPixelAt (c.markerX, 360), juce::Colour (VPhasescopeView::traceColour), 10));

        // Mono and identical channels draw a vertical line through the centre, inverted ones a
        // horizontal line.
        const auto pixels = goniometerPixels (image, *f.editor);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE (pixels.isEmpty());
        // With one channel silent the points lie on a diagonal, on neither axis, so that case only
        // has to draw something.
        if (c.correlation != 0.0f)
            for (const auto& p : pixels)
            {
                // The centre is at (200, 165). Equal channels may vary only in y and opposite ones
                // only in x, with one pixel allowed for line width and rounding.
                if (c.correlation > 0.0f)
                    ASSERT_NEAR (p.x, 200, 1) << p.toString();
                else
                    ASSERT_NEAR (p.y, 165, 1) << p.toString();
            }
    }
}

TEST (VPhasescopeView, LayoutAndTheDisplayModeStoredInTheAnalyser)
{
    PhasescopeFixture f (phasescope, 2, [] (int, int i) { return sineAt (441.0, 0.9f, i); });
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_EQ (view.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 400, 420));
    EXPECT_EQ (view.getGoniometerLabel().getBounds(), juce::Rectangle<int> (160, 10, 80, 20));
    EXPECT_EQ (view.getCorrelationLabel().getBounds(), juce::Rectangle<int> (160, 320, 80, 20));
    EXPECT_EQ (view.getGoniometerLabel().getText(), "Goniometer");
    EXPECT_EQ (view.getCorrelationLabel().getText(), "Correlation");
    auto& box = view.getDisplayBox();
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (255, 295, 70, 20));
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "Line");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (1), "Dot");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getSelectedId(), 1);

    // A full-scale mono point lands 125 pixels below the centre; L = −R on the horizontal axis.
    EXPECT_NEAR (view.goniometerPoint (1.0f, 1.0f).x, 200.0f, 1.0e-3f);
    // The centre's y of 165 plus 125 gives 290. For 0.5 and -0.5 the channels cancel vertically,
    // so y stays at 165.
    EXPECT_NEAR (view.goniometerPoint (1.0f, 1.0f).y, 290.0f, 1.0e-3f);
    EXPECT_NEAR (view.goniometerPoint (0.5f, -0.5f).y, 165.0f, 1.0e-3f);

    f.play (20);
    // Kept as the reference for the dot mode. Nothing is played between the two paintings, so the
    // difference in pixels comes from the display mode.
    const int linePixels = goniometerPixels (paintOnce (view), view).size();

    // The down key on the focused box chooses "Dot": the analyser's parameter stores it.
    box.grabKeyboardFocus();
    // Focus arrives through the message loop, and a key pressed before that would not reach the
    // box.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.hasKeyboardFocus (true); }));
    pressKey (box, juce::KeyPress (juce::KeyPress::downKey));
    // The parameter's plain value equals the item's id, which counts from 1: 1 is "Line" and 2 is
    // "Dot".
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.internal()->getParameterAt (0)->getPlainValue() == 2.0f; }));
    EXPECT_EQ (box.getSelectedId(), 2);
    const auto dots = goniometerPixels (paintOnce (view), view);
    // Dots must leave some pixels but fewer than the connected line. The lower limit rules out an
    // empty display, which would also satisfy the second check.
    EXPECT_GT (dots.size(), 10);
    EXPECT_LT (dots.size(), linePixels);

    // A preset's mode reaches the box through its binding.
    f.internal()->setParameterValue (0, 1.0f, true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getSelectedId() == 1; }));
}

TEST (VPhasescopeView, TheCopiesFollowANewSampleRate)
{
    PhasescopeFixture f (phasescope, 2, [] (int, int i) { return sineAt (441.0, 0.5f, i); });
    ASSERT_NE (f.editor, nullptr);
    f.play (halfSecondOfBlocks);
    // At 44.1 kHz these lengths are 10 ms and half a second, so they have to change with the
    // sample rate.
    EXPECT_EQ (f.editor->getGoniometerLength(), 441);
    EXPECT_EQ (f.editor->getCorrelationLength(), 22050);

    // A 48 kHz document: the analyser's rings and the view's copies take the new lengths.
    f.engine.engine->stopPlayback();
    TestDocumentOptions options;
    options.sampleRate = 48000.0;
    // The new document has opposite channels where the first had equal ones. A correlation of -1
    // can then come only from the new data, and leftover samples of the old document would pull it
    // upward.
    options.sample = [] (int c, int i) { return c == 0 ? sineAt (480.0, 0.5f, i) : -sineAt (480.0, 0.5f, i); };
    options.fileName = "rate-48000.wav";
    options.requireReady = true;
    options.makeCurrent = true;
    ASSERT_NE (openTestDocument (f.engine.folder, 48000 * 2, options), nullptr);
    // The correlation now needs 24000 frames. The 55 blocks of 512 give 28160, which leaves more
    // margin than the 25600 of the plain half second.
    f.play (halfSecondOfBlocks + 5);
    EXPECT_EQ (f.editor->getGoniometerLength(), 480);
    EXPECT_EQ (f.editor->getCorrelationLength(), 24000);
    EXPECT_NEAR (f.editor->getCorrelation(), -1.0f, 1.0e-4f);
    // Painting once more makes the view draw from copies that have changed their length.
    paintOnce (*f.editor);
}

TEST (VPhasescopeView, ScreenshotsWithLiveDataInEnglishAndChineseAtScaleOneAndTwo)
{
    for (const bool chinese : { false, true })
    {
        // Set before the fixture is created, because the labels take their text in the language in
        // force at that time.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        PhasescopeFixture f (phasescope, 2, [] (int c, int i)
        {
            // The right channel is shifted by 20 of the 100 samples in a period, about 72 degrees,
            // and differs in level and harmonics. The goniometer therefore shows an open figure
            // and not a single line.
            return c == 0 ? sineAt (441.0, 0.6f, i) + 0.2f * sineAt (1764.0, 1.0f, i) : sineAt (441.0, 0.5f, i + 20);
        });
        ASSERT_NE (f.editor, nullptr);
        f.play (halfSecondOfBlocks);
        for (const float scale : { 1.0f, 2.0f })
            saveWindowShot (f, scale, juce::String ("phasescope-") + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
        // Confirms that the translation took effect, since otherwise the shots named "zh" could be
        // in English unnoticed.
        if (chinese)
            EXPECT_NE (f.editor->getGoniometerLabel().getText(), "Goniometer");
    }
}
