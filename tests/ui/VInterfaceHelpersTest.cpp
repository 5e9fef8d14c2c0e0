// The shared interface helpers: frequency axis and grid, fitted text, icon buttons, the
// message boxes' notices to the main view and the time labels.
#include "UiTestSupport.h"

#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VPreferenceLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace klangorn::test;

namespace
{
// NaN compares unequal even to itself, so it serves only as an input here; an expected value of
// NaN could not be checked with EXPECT_EQ.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Walks one pixel row and counts the pixels in either of the two grid colours. A vertical line one
// pixel wide counts once, a wider one would count once per column, so the row must stay clear of
// labels.
int countGridLines (const juce::Image& image, int y)
{
    int lines = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto c = image.getPixelAt (x, y);
        // The conditional binds more loosely than ||, so a match with either colour adds 1.
        lines += sameColour (c, juce::Colour (0xff5d6169)) || sameColour (c, juce::Colour (0xff373b41)) ? 1 : 0;
    }
    return lines;
}

// Scans from the right edge and stops at the first column with a pixel brighter than 0.1. The
// result is a column index, and -1 means that the image is dark throughout.
int rightmostColumnWithLight (const juce::Image& image)
{
    for (int x = image.getWidth(); --x >= 0;)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.1f)
                return x;
    return -1;
}

void writeIcon (const juce::File& folder, const juce::String& file)
{
    // The folder has to exist before the file is written, because writing a file does not create
    // its parent. Results are ignored here; a failed write shows up later as a null button.
    folder.getChildFile ("icons").createDirectory();
    folder.getChildFile ("icons/" + file).replaceWithText (
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"#ffffff\" d=\"M4 4 L20 4 L20 20 Z\"/></svg>");
}
} // namespace

TEST (VInterfaceHelpers, FrequencyAxisEnds)
{
    // The top of the axis is the last whole pixel: 500 gives 499 and 333.7 gives 332. At a width
    // of 1.5 it is floor (0.5) = 0, so both ends share pixel 0.
    for (const auto width : { 500.0f, 333.7f, 1.5f })
        for (const auto maximum : { 20000.0f, 22050.0f, 100000.0f })
        {
            // Positions are whole pixels and can be compared exactly, whereas the frequency below
            // is allowed float rounding.
            EXPECT_EQ (frequencyToPosition (maximum, width, maximum), std::floor (width - 1.0f)) << width << " " << maximum;
            EXPECT_FLOAT_EQ (positionToFrequency (0, width, maximum), 20.0f);
            EXPECT_EQ (frequencyToPosition (20.0f, width, maximum), 0.0f);
        }
    // A round trip through the middle of the axis lands on the same pixel.
    EXPECT_EQ (frequencyToPosition (positionToFrequency (250, 500.0f, 20000.0f), 500.0f, 20000.0f), 250.0f);
}

TEST (VInterfaceHelpers, NonFiniteAndDegenerateInputsStayOnTheAxis)
{
    // Inputs and the pixel expected for them: what lies below the axis or cannot be computed goes
    // to 0, and an infinite frequency goes to the last pixel, floor (500 - 1) = 499.
    struct Case { float frequency, width, maximum, position; };
    const Case cases[] = {
        { 0.0f, 500.0f, 20000.0f, 0.0f },    // log10 (0) is minus infinity
        { -5.0f, 500.0f, 20000.0f, 0.0f },   // log10 of a negative is NaN
        { notANumber, 500.0f, 20000.0f, 0.0f },
        { inf, 500.0f, 20000.0f, 499.0f },
        { 1000.0f, 500.0f, 20.0f, 0.0f },    // zero-length axis
        { 1000.0f, 500.0f, 10.0f, 0.0f },    // axis running backwards
        { 1000.0f, 500.0f, notANumber, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (frequencyToPosition (c.frequency, c.width, c.maximum), c.position)
            << c.frequency << " Hz on " << c.width << " px up to " << c.maximum;

    // With no usable upper end the inverse answers with the axis's lower end, 20 Hz, whatever the
    // pixel.
    for (const auto maximum : { 20.0f, 10.0f, notANumber })
        EXPECT_FLOAT_EQ (positionToFrequency (100, 500.0f, maximum), 20.0f) << maximum;

    // Converting NaN or infinity to an integer is undefined in C++, so the meter needs a definite
    // answer for them: no blocks, or the full seven.
    EXPECT_EQ (VPreferenceLookAndFeel::litBlocks (notANumber), 0);
    EXPECT_EQ (VPreferenceLookAndFeel::litBlocks (-inf), 0);
    EXPECT_EQ (VPreferenceLookAndFeel::litBlocks (inf), 7);

    // Degenerate grids draw without crashing and show only the background.
    auto image = blankImage (120, 60);
    juce::Graphics g (image);
    // Both calls draw into the same image, one with a maximum equal to the axis's start and one
    // with NaN, so the single count below covers the two together.
    drawFrequencyGrid (g, { 0.0f, 0.0f, 100.0f, 30.0f }, { 0, -6 }, 20.0f);
    drawFrequencyGrid (g, { 0.0f, 0.0f, 100.0f, 30.0f }, {}, notANumber);
    EXPECT_EQ (countGridLines (image, 10), 0);
}

TEST (VInterfaceHelpers, GridLinesAndLabelsUpToTheMaximum)
{
    // The lines follow the digits of each decade. Up to 1 kHz there are 8 from 20 to 90, 9 from
    // 100 to 900 and 1000 itself, 18 together. Up to 20 kHz come 2000 to 10000 (9) and 20000,
    // making 28; up to 100 kHz come 30000 to 100000 (8), making 36.
    struct Case { float maximum; int lines; };
    for (const auto& c : { Case { 100000.0f, 36 }, Case { 20000.0f, 28 }, Case { 1000.0f, 18 } })
    {
        // At 2000 pixels neighbouring lines fall on separate columns, which counting by pixel
        // relies on. The image is 100 pixels wider than the area.
        auto image = blankImage (2100, 60);
        juce::Graphics g (image);
        drawFrequencyGrid (g, { 0.0f, 0.0f, 2000.0f, 30.0f }, {}, c.maximum);
        EXPECT_EQ (countGridLines (image, 15), c.lines) << c.maximum;
    }

    // The "20" label starts at the area's left; labels below the area, none to the right of "20k".
    auto image = blankImage (1100, 60);
    juce::Graphics g (image);
    drawFrequencyGrid (g, { 0.0f, 0.0f, 1000.0f, 30.0f }, {}, 20000.0f);
    int firstLabelX = -1;
    // The break leaves only the inner loop; the test of firstLabelX in the outer condition ends
    // the search. Rows 35 to 49 lie below the area, which ends at 30, so grid lines are not taken
    // for text.
    for (int x = 0; x < image.getWidth() && firstLabelX < 0; ++x)
        for (int y = 35; y < 50; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.1f)
            {
                firstLabelX = x;
                break;
            }
    // This check is needed beside the next one, since -1 for "no label found" would pass the upper
    // limit.
    EXPECT_GE (firstLabelX, 0);
    EXPECT_LE (firstLabelX, 2);
}

TEST (VInterfaceHelpers, OnANarrowAxisLabelsKeepAGapAndTheDecadesKeepTheirs)
{
    // 600 pixels to 24 kHz (the dynamics editors' spectrum): 600 and 800 Hz, 8 and 10 kHz stand a
    // few pixels apart. The labels below the area must stay apart.
    for (const float width : { 600.0f, 300.0f, 2000.0f })
    {
        auto image = blankImage ((int) width + 50, 60);
        juce::Graphics g (image);
        drawFrequencyGrid (g, { 0.0f, 0.0f, width, 30.0f }, {}, 24000.0f);

        // Flattens the label strip to one flag per column: true when a pixel in rows 36 to 49 is
        // brighter than 0.15.
        std::vector<bool> lit ((size_t) image.getWidth(), false);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 36; y < 50; ++y)
                lit[(size_t) x] = lit[(size_t) x] || image.getPixelAt (x, y).getBrightness() > 0.15f;

        // Lit columns less than 3 pixels apart belong to one label (the gaps between its
        // characters); each such run must be no wider than one label ("20k", "200").
        int runs = 0, runStart = -1, lastLit = -100;
        // The start value of -100 makes the first lit column open a run. Lit columns 10 and 13
        // stay in one run, while 10 and 14 are split.
        for (int x = 0; x <= image.getWidth(); ++x)
        {
            const bool on = x < image.getWidth() && lit[(size_t) x];
            if (on && x - lastLit > 3)
            {
                if (runStart >= 0)
                {
                    // Both ends are included in the width: a run from column 40 to 65 is 26 wide
                    // and just passes.
                    EXPECT_LE (lastLit + 1 - runStart, 26) << width << ": labels run together from " << runStart;
                    ++runs;
                }
                runStart = x;
            }
            if (on)
                lastLit = x;
        }
        // A run is otherwise counted when the next one begins, so the last one is added here.
        if (runStart >= 0)
            ++runs;
        // The lower limit keeps the test from passing when labels are kept apart simply by leaving
        // nearly all of them out.
        EXPECT_GE (runs, width >= 600.0f ? 10 : 5) << width;

        for (const float decade : { 100.0f, 1000.0f, 10000.0f })
        {
            // Looks at the seven columns around the decade's line. The iterators stay inside the
            // vector: at width 300, 100 Hz is near column 68 and 10 kHz near 262 of 350.
            const auto x = (int) frequencyToPosition (decade, width, 24000.0f);
            EXPECT_TRUE (std::any_of (lit.begin() + x - 3, lit.begin() + x + 4, [] (bool on) { return on; }))
                << width << ": the label of " << decade;
        }
    }
}

TEST (VInterfaceHelpers, LevelLinesRunFromTopToBottom)
{
    auto image = blankImage (200, 80);
    juce::Graphics g (image);
    // Levels are spread evenly over the area's height: the area starts at 10 and is 60 high, so 0,
    // -20 and -40 fall on rows 10, 40 and 70.
    drawFrequencyGrid (g, { 0.0f, 10.0f, 150.0f, 60.0f }, { 0, -20, -40 }, 20000.0f);
    for (int y : { 10, 40, 70 })
        EXPECT_TRUE (sameColour (image.getPixelAt (75, y), juce::Colour (0xff3d424c))) << y;
    EXPECT_FALSE (sameColour (image.getPixelAt (75, 25), juce::Colour (0xff3d424c)));
}

TEST (VInterfaceHelpers, AttributedTextIsCutWithoutEllipsisKeepingOneCharacter)
{
    const auto draw = [] (const juce::String& text, float width)
    {
        auto image = blankImage (120, 24);
        juce::Graphics g (image);
        drawAttributedText (g, text, juce::Colours::white, 16.0f, { 2.0f, 2.0f, width, 20.0f },
                            juce::Justification::centredLeft, false);
        return image;
    };

    const juce::Font font (16.0f);
    // Room for "Klan" and about a pixel more, too little for the "g". An ellipsis would make the
    // two images differ.
    const auto fits = std::ceil (font.getStringWidthFloat ("Klan")) + 1.0f;
    EXPECT_TRUE (imagesEqual (draw ("Klangorn", fits), draw ("Klan", fits)));

    const auto narrow = draw ("Klangorn", 1.0f);
    EXPECT_TRUE (imagesEqual (narrow, draw ("K", 1.0f)));
    // The box covers only column 2, so light further right proves that the character was drawn
    // past it.
    EXPECT_GT (rightmostColumnWithLight (narrow), 2) << "the first character is drawn even when it does not fit";
}

TEST (VInterfaceHelpers, IconButtonNeedsNormalAndHoverImages)
{
    TempFolder folder;
    writeIcon (folder.getFile(), "a_normal.svg");
    writeIcon (folder.getFile(), "b_normal.svg");
    writeIcon (folder.getFile(), "b_hover.svg");

    ScopedResourceFolder resources (folder.getFile().getFullPathName());
    VLookAndFeel lf;

    // "a" has a normal image but no hover image, and is refused just like an icon with no files.
    EXPECT_EQ (createIconButton ("a"), nullptr);
    EXPECT_EQ (createIconButton ("missing"), nullptr);
    const auto button = createIconButton ("b");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "b");
    EXPECT_NE (button->getNormalImage(), nullptr);
    EXPECT_NE (button->getOverImage(), nullptr);
    EXPECT_EQ (button->getEdgeIndent(), 20);
    EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff232527));

    // The fallback is a text button named after the icon when the images are missing.
    const auto fallback = createIconOrTextButton ("play");
    ASSERT_NE (dynamic_cast<juce::TextButton*> (fallback.get()), nullptr);
    EXPECT_EQ (fallback->getName(), "play");
    // The name keeps the icon's spelling, while the visible text gets a capital.
    EXPECT_EQ (fallback->getButtonText(), "Play");
    EXPECT_NE (dynamic_cast<juce::DrawableButton*> (createIconOrTextButton ("b").get()), nullptr);
}

TEST (VInterfaceHelpers, DisplayScaleFollowsTheDesktop)
{
    juce::Component component;
    component.setBounds (20, 20, 100, 60);
    component.addToDesktop (0);
    EXPECT_FLOAT_EQ (getDisplayScale (component), 1.0f);

    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    // The global scale belongs to the whole process, so the value is read and the scale put back
    // before the check.
    const auto scaled = getDisplayScale (component);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    EXPECT_FLOAT_EQ (scaled, 1.5f);
    component.removeFromDesktop();
}

TEST (VInterfaceHelpers, FormatTimeLabelRoundsTheWholeValueBeforeSplittingIt)
{
    // An input and its label. Compact leaves out the minutes when they are zero (5.25 instead of
    // 0:05.25), and zero has fixed forms that ignore the decimals: "0" when compact, "0:00.000"
    // otherwise.
    struct Case
    {
        double seconds;
        int decimals;
        bool compact;
        const char* expected;
    };
    // Rounding comes first: 59.9996 s at 3 decimals is 59999.6 thousandths, rounded to 60000,
    // hence 1:00.000. Splitting first would give 0:60.000. Hours run on past a day, as 25:01:01
    // shows.
    const Case cases[] = {
        { 5.25, 2, true, "5.25" },
        { 5.25, 2, false, "0:05.25" },
        { 75.0, 0, false, "1:15" },
        { 75.0, 0, true, "1:15" },
        { 3725.5, 1, false, "1:02:05.5" },
        { 0.0, 3, true, "0" },
        { 0.0, 1, false, "0:00.000" },
        // A fraction that rounds up carries into the seconds, minutes and hours.
        { 5.996, 2, true, "6.00" },
        { 5.996, 2, false, "0:06.00" },
        { 59.9996, 3, false, "1:00.000" },
        { 3599.9996, 3, false, "1:00:00.000" },
        // A tick computed as j x t + first lands a hair below its value.
        { 3 * 0.1 + 5.7, 1, true, "6.0" },
        { 5.9999999, 0, true, "6" },
        { 0.000002, 6, true, "0.000002" },
        { 3600.0 * 25 + 61.0, 0, false, "25:01:01" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatTimeLabel (c.seconds, c.decimals, c.compact), juce::String (c.expected))
            << c.seconds << " s, " << c.decimals << " decimals, compact " << c.compact;
}
