// The test window (ruler above a minimal view) drawn at display scale 1 and 2, in time and in
// frames at several zooms and during a drag-select. With KLANGORN_SHOT_DIR set, the images are
// written there as PNG for looking at.
#include "EditorTestSupport.h"

using namespace klangorn::test;

namespace
{
/** Switches the display scale; the window keeps its logical size (its peer kept its pixels). */
void setDisplayScale (juce::Component& window, float scale)
{
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);
    window.setBounds (20, 20, 600, 200);
    pumpMessages (30);
}

/** Pixel columns of the ruler strip (in image pixels) that hold the tick-mark colour near the bottom. */
juce::Array<int> tickColumns (const juce::Image& shot, float scale)
{
    juce::Array<int> xs;
    const int y = (int) ((float) (TimeAxisTestWindow::rulerHeight - 4) * scale);
    for (int x = 0; x < shot.getWidth(); ++x)
        if (sameColour (shot.getPixelAt (x, y), juce::Colour (VTimeRulerView::tickColour), 40))
            xs.add (x);
    return xs;
}

class TimeAxisScreenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = engine.openDocument (441000);
        ASSERT_NE (file, nullptr);
        window.setAudioFile (file);
    }

    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    ScopedTestEngine engine;
    VAudioFile* file = nullptr;
    TimeAxisTestWindow window { 600, 200 };   // fits the 1280 x 800 display also at scale 2
};
} // namespace

TEST_F (TimeAxisScreenshots, RulerDrawsItsTicksInTimeAndFramesAtScaleOneAndTwo)
{

    struct Zoom
    {
        const char* name;
        double start, end;
    };
    const Zoom zooms[] = { { "whole", 0.0, 1.0 }, { "second", 0.40, 0.50 }, { "frames", 0.5, 0.5 + 300.0 / 441000.0 } };
    for (const auto unit : { VMenuItemIds::unitTime, VMenuItemIds::unitSamples })
    {
        window.ruler.setTimeUnit (unit);
        for (const auto& zoom : zooms)
        {
            for (const float scale : { 1.0f, 2.0f })
            {
                // The ruler renders its ticks at the scale of the display it is on.
                setDisplayScale (window, scale);
                window.showRange ({ zoom.start, zoom.end });
                pumpMessages (30);
                EXPECT_FLOAT_EQ (window.ruler.getTickImage().getWidth() / (float) window.ruler.getWidth(), scale);
                const auto ticks = window.ruler.getTickPositions();
                const auto labels = window.ruler.getTickLabels();
                ASSERT_GE (ticks.size(), 2) << zoom.name;
                ASSERT_EQ (window.getWidth(), 600);
                const auto shot = renderComponentAt (window, scale);
                writeShot (shot, juce::String ("time-axis-") + (unit == 0 ? "time-" : "frames-") + zoom.name + "-scale"
                                    + juce::String ((int) scale));
                // Every tick inside the strip shows as a mark at its pixel.
                const auto marks = tickColumns (shot, scale);
                for (const int tick : ticks)
                    if (tick >= 0 && tick < window.getWidth())
                        EXPECT_TRUE (marks.contains ((int) ((float) tick * scale))) << zoom.name << " tick at " << tick
                                                                                    << " scale " << scale;
                // Labels never overlap: a label's width fits between neighbouring ticks.
                const juce::Font font (VTimeRulerView::labelFontHeight);
                for (int i = 1; i < ticks.size(); ++i)
                    EXPECT_GT (ticks[i] - ticks[i - 1], font.getStringWidth (labels[i])) << zoom.name << " " << labels[i];
            }
        }
    }
}

TEST_F (TimeAxisScreenshots, DragSelectShowsTheSelectionInTheView)
{
    window.showRange ({ 0.1, 0.6 });
    pumpMessages (30);

    window.press (window.view, { 150, 80 });
    window.dragTo (window.view, { 200, 80 });
    window.dragTo (window.view, { 350, 80 });
    pumpMessages (80);
    for (const float scale : { 1.0f, 2.0f })
    {
        setDisplayScale (window, scale);
        ASSERT_EQ (window.getWidth(), 600);
        const auto shot = renderComponentAt (window, scale);
        writeShot (shot, "time-axis-drag-select-scale" + juce::String ((int) scale));
        const int y = (int) ((float) (TimeAxisTestWindow::rulerHeight + 5) * scale);
        EXPECT_TRUE (sameColour (shot.getPixelAt ((int) (250 * scale), y), juce::Colour (0xff3a4f6b), 8)) << "inside the selection";
        EXPECT_FALSE (sameColour (shot.getPixelAt ((int) (80 * scale), y), juce::Colour (0xff3a4f6b), 8)) << "left of it";
    }
    setDisplayScale (window, 1.0f);
    window.release (window.view, { 350, 80 });
    pumpMessages (80);
    EXPECT_FALSE (file->getSelection().isEmpty());
}
