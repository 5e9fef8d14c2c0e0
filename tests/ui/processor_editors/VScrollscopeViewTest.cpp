// The scrolling level trace: its size from the source, the envelope columns (full scale fills the
// height, a flat point one pixel), the gain-reduction curves at 3 pixels per dB in the series
// colours, and the real processors' trace counts.
#include "UiTestSupport.h"

#include "processors/dynamics/VLimiter.h"
#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/dynamics/VSingleBandCompressor.h"
#include "ui/processor_editors/VScrollscopeView.h"

#include <vector>

using namespace klangorn::test;

namespace
{
/** Histories set by the test: a silent envelope and flat curves unless changed. */
struct ScriptedTraces : VScrollscopeProcessor
{
    // The envelope stores two values per point, the minimum and then the maximum, hence the
    // doubled size. Zeros mean silence in the envelope and no gain reduction in the curves.
    explicit ScriptedTraces (int numCurves)
        : envelope (2 * numPoints, 0.0f), curves ((size_t) numCurves, std::vector<float> (numPoints, 0.0f))
    {
    }

    const float* getScrollscopeData (int channel) override { return channel == 0 ? envelope.data() : nullptr; }
    int getScrollscopeNumPoints() override { return numPoints; }
    // Hands out pointers into this object's own vectors, not copies. They hold while the object
    // lives and the curves are not resized; changing values in place, as the tests do, is fine.
    // Channels other than 0 get an empty list.
    std::vector<const float*> copyScrollscopeHistory (int channel) override
    {
        std::vector<const float*> pointers;
        if (channel == 0)
            for (auto& c : curves)
                pointers.push_back (c.data());
        return pointers;
    }
    int getScrollscopeNumTraces() override { return (int) curves.size(); }

    // Point 10, for example, goes to elements 20 and 21. The index is not checked and must stay
    // below numPoints.
    void setPoint (int i, float minimum, float maximum)
    {
        envelope[(size_t) (2 * i)] = minimum;
        envelope[(size_t) (2 * i + 1)] = maximum;
    }

    // One point for each of the view's 600 pixel columns, which is why the tests look for point i
    // at x = i.
    static constexpr size_t numPoints = 600;
    std::vector<float> envelope;
    std::vector<std::vector<float>> curves;
};

juce::Image render (juce::Component& view)
{
    // Rendered at scale 1, so image pixels and component coordinates are the same.
    return view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
}

/** Rows of a column drawn in the colour. */
std::vector<int> rowsIn (const juce::Image& image, int x, juce::Colour colour)
{
    // Filled from top to bottom, so the first entry is the highest row. An empty result means that
    // the colour does not occur in the column.
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (sameColour (image.getPixelAt (x, y), colour, 2))
            rows.push_back (y);
    return rows;
}
} // namespace

TEST (VScrollscopeView, TakesItsWidthFromTheSourceAndItsCurvesFromTheProcessor)
{
    VSingleBandCompressor compressor;
    VLimiter limiter;
    VMultiBandCompressor multiband;
    const std::pair<VScrollscopeProcessor*, int> cases[] = { { &compressor, 1 }, { &limiter, 1 }, { &multiband, 4 } };
    for (const auto& [source, curves] : cases)
    {
        VScrollscopeView view (*source);
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 600, 120));
        EXPECT_EQ (view.getNumCurves(), curves);
    }
}

TEST (VScrollscopeView, EnvelopeColumnsSpanTheirRangeAndAFlatPointIsOnePixel)
{
    ScriptedTraces traces (0);
    // With 120 rows and zero in the middle, a value v lies at row 60 - 60v. Full scale thus runs
    // from 0 to 120 and fills the column, and the flat 0.5 lands on row 30.
    traces.setPoint (10, -1.0f, 1.0f);
    traces.setPoint (20, 0.5f, 0.5f);
    traces.setPoint (30, -0.25f, 0.5f);
    VScrollscopeView view (traces);
    const auto image = render (view);
    const juce::Colour envelope (VScrollscopeView::envelopeColour), background (VScrollscopeView::backgroundColour);

    EXPECT_EQ (rowsIn (image, 10, envelope).size(), 120u) << "full scale fills the column";
    EXPECT_EQ (rowsIn (image, 20, envelope), std::vector<int> { 30 });
    const auto quarter = rowsIn (image, 30, envelope);
    // The maximum 0.5 gives row 30 and the minimum -0.25 gives row 75, which is not drawn itself,
    // so rows 30 to 74 remain: 45 of them.
    ASSERT_EQ (quarter.size(), 45u);
    EXPECT_EQ (quarter.front(), 30);
    // Silence: one pixel at mid-height, the rest of the column background.
    EXPECT_EQ (rowsIn (image, 40, envelope), std::vector<int> { 60 });
    EXPECT_TRUE (sameColour (image.getPixelAt (40, 10), background));
}

TEST (VScrollscopeView, CurvesLieAt3PixelsPerDbInTheSeriesColoursAndAFifthReusesTheFourth)
{
    ScriptedTraces traces (5);
    // The levels are far enough apart that no two curves come closer than 14 rows, so a curve's
    // neighbour cannot be mistaken for it two rows further down. The silent envelope's pixel at
    // row 60 also misses the rows tested.
    const float levels[] = { -2.0f, -7.5f, -12.0f, -21.0f, -30.4f };
    for (size_t c = 0; c < 5; ++c)
        std::fill (traces.curves[c].begin(), traces.curves[c].end(), levels[c]);
    VScrollscopeView view (traces);
    const auto image = render (view);

    const juce::Colour background (VScrollscopeView::backgroundColour);
    const juce::uint32 expected[] = { 0xfff3c84c, 0xff43a08e, 0xff18889f, 0xff87ceeb, 0xff87ceeb };
    for (int c = 0; c < 5; ++c)
    {
        // The cast drops the fraction: -7.5 dB gives 22.5 and row 22, and -30.4 dB gives 91.2 and
        // row 91.
        const int y = (int) (-3.0f * levels[c]);   // 6, 22, 36, 63, 91
        auto colour = juce::Colour (expected[c]);
        if (c >= 3)
            colour = colour.withAlpha (0.86f);
        EXPECT_EQ (VScrollscopeView::getCurveColour (c), colour) << c;
        // The fourth and fifth colours are partly transparent, so the image holds their mixture
        // with the background rather than the colour itself.
        const auto shown = background.overlaidWith (colour);
        EXPECT_TRUE (sameColour (image.getPixelAt (300, y), shown, 2)) << "curve " << c << " at row " << y;
        EXPECT_FALSE (sameColour (image.getPixelAt (300, y + 2), shown, 2)) << "curve " << c;
    }
}

TEST (VScrollscopeView, NoReductionRunsAlongTheTopEdgeAndForty_DbLeavesTheView)
{
    ScriptedTraces traces (1);
    VScrollscopeView view (traces);
    const auto shown = juce::Colour (VScrollscopeView::backgroundColour).overlaidWith (VScrollscopeView::getCurveColour (0));
    EXPECT_EQ (rowsIn (render (view), 100, shown), std::vector<int> { 0 });

    // 40 dB at 3 pixels each is row 120, one past the last row, 119. The curve must disappear
    // there and not stick to the bottom edge.
    std::fill (traces.curves[0].begin(), traces.curves[0].end(), -40.0f);
    EXPECT_TRUE (rowsIn (render (view), 100, shown).empty());
}
