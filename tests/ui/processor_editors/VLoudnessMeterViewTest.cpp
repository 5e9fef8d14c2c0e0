// The loudness meter view: size, readouts before measuring, smoothing factors, the unsupported
// sample rate, the highest-peak readout and the peak type, the loudness bars and the history.
#include "ProcessorWindowTestSupport.h"

#include "processors/meters/VLoudnessMeter.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"

using namespace klangorn::test;

namespace
{
/** The view with peaks and loudness values set by the test. */
struct ScriptedLoudnessView : VLoudnessMeterView
{
    using VLoudnessMeterView::VLoudnessMeterView;
    // Channels beyond the end of peaks read as silence, so an empty vector means no signal. The
    // second argument is ignored: a change of peak type does not change what is read, and whatever
    // the readout does then comes from the view itself.
    float readPeak (int channel, int) const override { return channel < (int) peaks.size() ? peaks[(size_t) channel] : 0.0f; }
    Loudness readLoudness() const override { return loudness; }
    std::vector<float> peaks;
    // Both values are plain members that a test may change between two paints or pushes; nothing
    // is copied into the view until it calls the overrides.
    Loudness loudness;
};

// Paints synchronously into a cleared image, without a window or a repaint message. Tests also
// call this in a loop for its side effect: painting moves the smoothed bars, the peak readout and
// the clip indicators on by a step, so the number of calls matters.
juce::Image paintOnce (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

/** Pixels of the caption colour in the middle third of an area: text drawn there. */
int textPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    // Cuts a third off the top and bottom. For the 313 pixel high meter area that is 104 rows
    // each, which leaves 105 rows in the middle, away from anything drawn near the edges.
    const auto band = area.reduced (0, area.getHeight() / 3);
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = band.getX(); x < band.getRight(); ++x)
            n += sameColour (image.getPixelAt (x, y), juce::Colour (0xff9a9ca1), 40) ? 1 : 0;
    return n;
}
} // namespace

TEST (VLoudnessMeterView, BeforeMeasuringTheReadoutsShowTheFloorValues)
{
    VLoudnessMeter meter;
    VLoudnessMeterView view (meter, programUiContext().engine);
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 660, 460));
    // The expected factors are written to five decimals, so the tolerance allows for little more
    // than their rounding.
    EXPECT_NEAR (view.getStrip().getAttackCoefficient(), 0.64118f, 1e-5f);
    EXPECT_NEAR (view.getStrip().getReleaseCoefficient(), 0.76593f, 1e-5f);
    EXPECT_NEAR (view.getStrip().getMarkerCoefficient(), 0.96079f, 1e-5f);
    EXPECT_EQ (view.getPeakTypeBox().getText(), "True Peak");
    EXPECT_TRUE (view.isEnabled());

    paintOnce (view);
    using R = VLoudnessMeterView;
    // The range is a width and not a level, so with nothing measured it reads 0.00 where the four
    // levels read -inf.
    const std::pair<R::Readout, const char*> readouts[] = { { R::momentaryReadout, "-inf" }, { R::shortTermReadout, "-inf" },
                                                            { R::integratedReadout, "-inf" }, { R::rangeReadout, "0.00" },
                                                            { R::peakReadout, "-inf" } };
    for (const auto& [readout, text] : readouts)
        EXPECT_EQ (view.getReadoutText (readout), text) << (int) readout;

    const auto meterArea = view.getMeterArea();
    EXPECT_EQ (meterArea.getY(), 49);
    EXPECT_EQ (meterArea.getHeight(), 313);
    // The remaining positions are given relative to this edge at x = 568. The readout row lies 5
    // pixels below the meter area (49 + 313 + 5 = 367), the peak type box 5 below that row (367 +
    // 20 + 5 = 392), and the history covers x = 19 to 318.
    EXPECT_EQ (meterArea.getX(), 660 - 92);
    EXPECT_EQ (view.getReadoutArea (R::momentaryReadout), juce::Rectangle<int> (meterArea.getX() - 50, 367, 40, 20));
    EXPECT_EQ (view.getHistoryArea(), juce::Rectangle<int> (meterArea.getX() - 250 - 299, 49, 299, 313));
    EXPECT_EQ (view.getPeakTypeBox().getBounds(), juce::Rectangle<int> (meterArea.getX() - 12, 392, 90, 25));
}

TEST (VLoudnessMeterView, EveryReadoutStaysInsideItsOwnFieldInBothLanguagesAndAtScale2)
{
    using R = VLoudnessMeterView;
    struct Case { const char* lang; float scale; R::Loudness loudness; std::vector<float> peaks; };
    // The fields are momentary, short-term and integrated loudness, then the low and high end of
    // the range. -300 stands for nothing measured and is shown as -inf.
    const R::Loudness idle { -300.0, -300.0, -300.0, -300.0, -300.0 };
    // Three of these values have a sign, two digits and two decimals, as in -23.45, so their texts
    // are much wider than -inf and press hardest against the field edges.
    const R::Loudness measured { -23.45, -38.76, -39.99, -35.0, -12.66 };
    for (const auto& c : { Case { "en_GB.UTF-8", 1.0f, idle, {} }, Case { "zh_CN.UTF-8", 1.0f, idle, {} },
                           Case { "en_GB.UTF-8", 2.0f, measured, { 0.75f, 0.5f } },
                           Case { "zh_CN.UTF-8", 2.0f, measured, { 0.75f, 0.5f } } })
    {
        SCOPED_TRACE (juce::String (c.lang) + " x" + juce::String (c.scale));
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        ScopedLanguage language (c.lang);
        VLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // JUCE takes ownership of the mappings object, so it needs no delete here; setting null at
        // the end of the pass releases it.
        if (juce::String (c.lang).startsWith ("zh"))
            juce::LocalisedStrings::setCurrentMappings (
                new juce::LocalisedStrings (builtResourceFolder().getChildFile ("localizedString_cn.txt"), false));
        {
            // The inner block destroys the view and the meter before the look-and-feel and the
            // mappings they were drawn with are taken away.
            VLoudnessMeter meter;
            ScriptedLoudnessView view (meter, programUiContext().engine);
            view.loudness = c.loudness;
            view.peaks = c.peaks;
            // The image is sized in physical pixels, 1320 x 920 at scale 2, and the transform
            // below enlarges the drawing to match. Measuring at this size checks the text as it is
            // really rendered, not an enlarged copy of the scale 1 picture.
            juce::Image image (juce::Image::ARGB, (int) (660 * c.scale), (int) (460 * c.scale), true);
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (c.scale));
                view.paintEntireComponent (g, false);
            }
            // The name carries language, state and scale, for example
            // loudness-readouts-zh-measured-scale2, so the four cases do not overwrite each
            // other's shots.
            writeShot (image, juce::String ("loudness-readouts-") + juce::String (c.lang).substring (0, 2) + (c.peaks.empty() ? "-idle" : "-measured")
                                  + "-scale" + juce::String ((int) c.scale));
            // The range readout is left out of this list because it reads 0.00 when idle.
            if (c.peaks.empty())
                for (auto readout : { R::momentaryReadout, R::shortTermReadout, R::integratedReadout, R::peakReadout })
                    EXPECT_EQ (view.getReadoutText (readout), "-inf") << (int) readout;

            // Columns of the readout row where text is drawn, in physical pixels.
            const auto row = (view.getReadoutArea (R::momentaryReadout).toFloat() * c.scale).toNearestInt();
            // A column counts as inked when one of its pixels differs from the background, so the
            // text colour does not matter. The rows come from the momentary field only, which
            // works as long as the readouts share one row.
            const auto inked = [&] (int x)
            {
                for (int y = row.getY(); y < row.getBottom(); ++y)
                    if (! sameColour (image.getPixelAt (x, y), juce::Colour (0xff33363a), 40))
                        return true;
                return false;
            };
            for (auto readout : { R::rangeReadout, R::integratedReadout, R::shortTermReadout, R::momentaryReadout, R::peakReadout })
            {
                const auto field = (view.getReadoutArea (readout).toFloat() * c.scale).toNearestInt();
                // -1 means that no ink has been found yet. The first inked column sets both values
                // and later ones move only last, so ink from column 1044 to 1100 ends as 1044 and
                // 1100.
                int first = -1, last = -1;
                // The fields touch: only this field's columns are its own. Centred text too wide for
                // its field reaches both of its edges.
                for (int x = field.getX(); x < field.getRight(); ++x)
                    if (inked (x))
                        last = (first < 0 ? (first = x) : x);
                ASSERT_GE (first, 0) << "nothing drawn for readout " << (int) readout;
                // Two logical pixels of air on each side: neighbouring values never touch.
                EXPECT_GE (first, field.getX() + (int) (2 * c.scale)) << (int) readout << " " << view.getReadoutText (readout);
                // At scale 2 the momentary field covers columns 1036 to 1115. Ink must then start
                // at 1040 or later and end at 1111 or earlier, which leaves four clear columns on
                // either side.
                EXPECT_LT (last, field.getRight() - (int) (2 * c.scale)) << (int) readout << " " << view.getReadoutText (readout);
            }
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}

TEST (VLoudnessMeterView, RatesOf8000HzAndBelowDisableTheViewAndSaySo)
{
    // The processor gets its editor through the registry, so the built-in editors have to be
    // registered before createEditorIfNeeded is called.
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    VLoudnessMeter meter;
    // Declared after the meter, so the editor is destroyed before the processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (meter.createEditorIfNeeded());
    auto* view = dynamic_cast<VLoudnessMeterView*> (editor.get());
    ASSERT_NE (view, nullptr);

    struct Case { double rate; bool enabled; };
    // 8000 and 8001 Hz stand on either side of the limit. The view starts enabled, so the first
    // case has to switch it off, the second on again and the last off once more.
    for (const auto& c : { Case { 8000.0, false }, Case { 44100.0, true }, Case { 8001.0, true }, Case { 4000.0, false } })
    {
        // The analyser's change message after a prepare re-applies the enabling.
        meter.prepareToPlay (c.rate, 512);
        // The change message is delivered by the message loop, so the state is awaited here and
        // not read directly after the prepare.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return view->isEnabled() == c.enabled; })) << c.rate;
        EXPECT_EQ (view->getPeakTypeBox().isEnabled(), c.enabled) << c.rate;

        const auto image = paintOnce (*view);
        const auto area = view->getMeterArea();
        // Widened by 160 pixels to the left, to x = 408, to take in the loudness bars beside the
        // strip. The history ends at x = 318, so the two searched areas do not overlap and each
        // must carry its own notice.
        const auto meters = juce::Rectangle<int> (area.getX() - 160, area.getY(), area.getWidth() + 160, area.getHeight());
        // Comparing with the negated flag tests both directions: a disabled view must draw the
        // notice, and an enabled one must show at most 20 pixels of that colour here.
        EXPECT_EQ (textPixels (image, view->getHistoryArea()) > 20, ! c.enabled) << c.rate;
        EXPECT_EQ (textPixels (image, meters) > 20, ! c.enabled) << c.rate;
    }
}

TEST (VLoudnessMeterView, APeakAboveFullScaleReadsZeroAndAPeakTypeChangeStartsOver)
{
    VLoudnessMeter meter;
    ScriptedLoudnessView view (meter, programUiContext().engine);
    PeerInput input (view, { 30, 30, 660, 460 });
    using R = VLoudnessMeterView;

    view.peaks = { 0.5f, 0.25f };
    paintOnce (view);
    // The louder channel decides: 20 x log10 (0.5) = -6.02 dB, while 0.25 would give -12.04 dB.
    EXPECT_EQ (view.getReadoutText (R::peakReadout), "-6.02");
    view.peaks = { 1.5f, 0.25f };
    // 1.5 is about +3.5 dB. The bars are smoothed, so it takes repeated paints for them to climb
    // beyond full scale; the readout stops at 0.00.
    for (int i = 0; i < 100; ++i)
        paintOnce (view);
    EXPECT_EQ (view.getReadoutText (R::peakReadout), "0.00");
    EXPECT_TRUE (view.getStrip().getClipButton (0)->getToggleState());

    // A click on a clip indicator clears them all and the readout (once the bars are below full
    // scale, or the next repaint lights them again).
    auto* clip = view.getStrip().getClipButton (1);
    view.peaks = { 0.0f, 0.0f };
    for (int i = 0; i < 20; ++i)
        paintOnce (view);
    input.click (*clip, clip->getLocalBounds().getCentre());
    // The click went to channel 1's indicator, while channel 0 was the one driven beyond full
    // scale. Finding it cleared shows that one click resets the other channel too.
    EXPECT_FALSE (view.getStrip().getClipButton (0)->getToggleState());
    EXPECT_EQ (view.getReadoutText (R::peakReadout), "-inf");

    // Lights the indicator and fills the readout again, since the click has just cleared both and
    // the reset below would otherwise have nothing to clear.
    view.peaks = { 1.5f, 0.25f };
    for (int i = 0; i < 100; ++i)
        paintOnce (view);
    ASSERT_TRUE (view.getStrip().getClipButton (0)->getToggleState());
    view.peaks = { 0.0f, 0.0f };
    for (int i = 0; i < 20; ++i)
        paintOnce (view);
    // The synchronous notification runs the box's handlers before this call returns, so the
    // results can be checked without pumping messages or painting.
    view.getPeakTypeBox().setSelectedId (R::samplePeakId, juce::sendNotificationSync);
    EXPECT_EQ (view.getReadoutText (R::peakReadout), "-inf");
    EXPECT_FALSE (view.getStrip().getClipButton (0)->getToggleState());
    EXPECT_FLOAT_EQ (meter.getParameterAt (0)->getPlainValue(), 2.0f);
}

TEST (VLoudnessMeterView, BarsFillAt0AndAreEmptyAtMinus40)
{
    const juce::Rectangle<int> area (500, 49, 39, 313);
    struct Case { float value; float top, height; };
    // The scale runs from -40 to 0 over 313 pixels, or 7.825 pixels per unit. -20 fills half:
    // 156.5 pixels, starting at 49 + 156.5 = 205.5. Values beyond either end are limited, so 3
    // looks like 0, and -300 leaves an empty bar at the bottom edge, 362.
    const Case cases[] = { { 0.0f, 49.0f, 313.0f }, { 3.0f, 49.0f, 313.0f }, { -20.0f, 49.0f + 156.5f, 156.5f },
                           { -40.0f, 362.0f, 0.0f }, { -300.0f, 362.0f, 0.0f } };
    for (const auto& c : cases)
    {
        const auto bar = VLoudnessMeterView::loudnessBar (c.value, 460.0f, area);
        EXPECT_FLOAT_EQ (bar.getY(), c.top) << c.value;
        EXPECT_FLOAT_EQ (bar.getHeight(), c.height) << c.value;
        EXPECT_FLOAT_EQ (bar.getWidth(), 20.0f);
    }

    struct RangeCase { float low, high, top, height; };
    // The high value sets the top and the distance between both sets the height: for -30 to -10
    // the top lies 10 x 7.825 = 78.25 below the area's edge and the height is 20 x 7.825 = 156.5.
    // Ends outside the scale are cut to the area. Equal or swapped values give a height of 0,
    // never a negative one.
    const RangeCase ranges[] = { { -30.0f, -10.0f, 49.0f + 78.25f, 156.5f }, { -60.0f, 5.0f, 49.0f, 313.0f },
                                 { -300.0f, -300.0f, 49.0f + 7.5f * 313.0f, 0.0f }, { -10.0f, -30.0f, 49.0f + 0.75f * 313.0f, 0.0f } };
    for (const auto& r : ranges)
    {
        const auto bar = VLoudnessMeterView::rangeBar (r.low, r.high, 460.0f, area);
        EXPECT_FLOAT_EQ (bar.getHeight(), r.height) << r.low << " " << r.high;
        // A bar without height shows nothing, so its position is left open.
        if (r.height > 0.0f)
            EXPECT_FLOAT_EQ (bar.getY(), r.top) << r.low << " " << r.high;
    }
}

TEST (VLoudnessMeterView, HistoryKeeps300EntriesNewestFirst)
{
    VLoudnessMeter meter;
    ScriptedLoudnessView view (meter, programUiContext().engine);
    using R = VLoudnessMeterView;
    // The history is full from the start, with entries at the floor of -40, so code that draws it
    // always finds 300 values.
    for (auto h : { R::momentaryHistory, R::rangeHighHistory })
    {
        EXPECT_EQ (view.getHistory (h).size(), 300u);
        EXPECT_EQ (view.getHistory (h)[299], -40.0f);
    }

    // One push more than the history holds, so that the oldest one, i = 0, must fall out.
    // Afterwards entry n holds push 300 - n.
    for (int i = 0; i < 301; ++i)
    {
        view.loudness = { -(double) (i % 50), -10.0, -60.0, -20.0, -5.0 };
        view.pushHistory();
    }
    const auto& momentary = view.getHistory (R::momentaryHistory);
    EXPECT_EQ (momentary[0], -0.0f);         // push 300: 300 % 50 = 0
    EXPECT_EQ (momentary[1], -40.0f);        // push 299: -49 limited to -40
    EXPECT_EQ (momentary[10], -40.0f);       // push 290: -40
    EXPECT_EQ (momentary[11], -39.0f);       // push 289
    EXPECT_EQ (momentary[299], -(float) (1 % 50)) << "the first push has dropped out";
    // The integrated value of -60 was limited to -40 on the way in, as the momentary values were.
    EXPECT_EQ (view.getHistory (R::integratedHistory)[0], -40.0f);
    EXPECT_EQ (view.getHistory (R::rangeLowHistory)[0], -20.0f);
    EXPECT_EQ (view.getHistory (R::rangeHighHistory)[0], -5.0f);

    // Without a range yet both percentiles are kept as read: an empty band.
    view.loudness = { -10.0, -10.0, -10.0, -300.0, -300.0 };
    view.pushHistory();
    EXPECT_EQ (view.getHistory (R::rangeLowHistory)[0], -300.0f);
    EXPECT_EQ (view.getHistory (R::rangeHighHistory)[0], -300.0f);
    // The new push moved the previous value from entry 0 to entry 1 and left it unchanged.
    EXPECT_EQ (view.getHistory (R::rangeLowHistory)[1], -20.0f);
}
