// The Spectrum analyser editor over the real analyser playing generated documents: the pitch
// text, layout and readouts, the cursor readout after a real mouse move, the FFT length, bar mode,
// screenshots.
#include "AnalyserTestSupport.h"

#include "processors/analysis/VSpectrum.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/processor_editors/VRealtimeSpectrumView.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
using SpectrumFixture = PlayingAnalyser<VRealtimeSpectrumView>;
const juce::String spectrumAnalyser = "analyzer.Spectrum";

// Hashes the index and channel without keeping any state, so a sample has the same value on each
// run and in whatever order the samples are asked for. Both multiplications are unsigned, so large
// indices wrap round instead of overflowing.
float noiseAt (int channel, int i)
{
    // A fixed pseudo-random sequence per channel: broadband at about −50 dB per bin.
    juce::uint32 x = (juce::uint32) (i * 2654435761u + (juce::uint32) channel * 40503u);
    // The shifts and the multiplication carry the high bits down into the low ones, which matters
    // because the result is taken from the low 16 bits alone.
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The low 16 bits run from 0 to 65535, so the bracket runs from -1 to just under 1 and the
    // sample from -0.3 to just under 0.3. Index 0 on channel 0 hashes to 0 and gives -0.3.
    return 0.3f * ((float) (x & 0xffff) / 32768.0f - 1.0f);
}
} // namespace

TEST (VRealtimeSpectrumView, PitchTextNamesTheNearestNoteAndTheCentsFromIt)
{
    struct Case { double hz; const char* text; };
    // The cents are cut towards zero, not rounded: 438 Hz lies 7.89 cents below A4 and reads -7,
    // and 441.30 Hz lies 5.1 above and reads +5. 466.16 Hz is a hair below A#4, yet zero cents
    // still carry a plus sign. Zero, negative and non-finite frequencies give an empty text.
    const Case cases[] = {
        { 440.0, "440.00Hz (A4+0cents)" },
        { 441.30, "441.30Hz (A4+5cents)" },
        { 466.16, "466.16Hz (A#4+0cents)" },
        { 438.0, "438.00Hz (A4-7cents)" },
        { 261.63, "261.63Hz (C4+0cents)" },
        { -440.0, "" },
        { 0.0, "" },
        { std::nan (""), "" },
        { std::numeric_limits<double>::infinity(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VRealtimeSpectrumView::pitchText (c.hz), c.text) << c.hz;
}

TEST (VRealtimeSpectrumView, LayoutReadoutsPerChannelCountAndTheCursorAfterTheMouseMoves)
{
    // The headings also fix the shape of the readout list: first the headings, then one pitch
    // estimate per channel, then the cursor's levels, and its frequency last. The indices below
    // are derived from the number of headings for that reason.
    struct Case { int channels; std::vector<const char*> headings; };
    for (const auto& c : { Case { 2, { "L", "R" } }, Case { 1, { "Mono" } } })
    {
        SCOPED_TRACE (c.channels);
        // 440 Hz on the first channel, 660 Hz on the second.
        SpectrumFixture f (spectrumAnalyser, c.channels, [] (int channel, int i)
        {
            return sineAt (channel == 0 ? 440.0 : 660.0, 0.5f, i);
        });
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        EXPECT_EQ (view.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 700, 410));
        EXPECT_EQ (view.getSpectrumArea().getBounds(), juce::Rectangle<int> (20, 20, 630, 250));
        EXPECT_EQ (view.getGraphTypeBox().getBounds(), juce::Rectangle<int> (90, 315, 70, 22));
        EXPECT_EQ (view.getFftLengthBox().getBounds(), juce::Rectangle<int> (90, 347, 70, 22));
        EXPECT_EQ (view.getEstimateLabel().getBounds(), juce::Rectangle<int> (180, 316, 60, 20));
        EXPECT_EQ (view.getCursorLabel().getBounds(), juce::Rectangle<int> (180, 348, 60, 20));
        EXPECT_EQ (view.getGraphTypeBox().getText(), "Line");
        EXPECT_EQ (view.getFftLengthBox().getText(), "1024");
        // The scale spans 150 dB, from 10 down to -140, over the 250 rows of the spectrum area, so
        // its ends fall on the first row, 0, and the last, 249.
        EXPECT_EQ (view.levelToY (10.0), 0);
        EXPECT_EQ (view.levelToY (-140.0), 249);

        f.play (40);
        // Waits for the estimates themselves: a read taken while the window still joined the
        // play-head window to the played samples shows none.
        const auto estimatesShown = [&]
        {
            // The list must already hold headings and estimates and nothing more: four texts in
            // stereo, two in mono. The loop starts behind the headings, so it tests the estimates
            // alone for being filled in.
            const auto t = view.getReadoutTexts();
            if (t.size() != (int) c.headings.size() * 2)
                return false;
            for (int i = (int) c.headings.size(); i < t.size(); ++i)
                if (t[i].isEmpty())
                    return false;
            return true;
        };
        ASSERT_TRUE (pumpMessagesUntil (estimatesShown)) << view.getReadoutTexts().joinIntoString ("|");
        const auto texts = view.getReadoutTexts();
        for (size_t i = 0; i < c.headings.size(); ++i)
            EXPECT_EQ (texts[(int) i], c.headings[i]);
        // No cursor readout before the mouse has moved over the spectrum.
        EXPECT_FALSE (view.isCursorValid());
        // The note name is compared without its cents, which leaves room for a small error in the
        // estimate. 440 Hz is A4 itself, and 660 Hz lies about 2 cents above E5.
        EXPECT_TRUE (texts[(int) c.headings.size()].contains ("Hz (A4")) << texts.joinIntoString ("|");
        if (c.channels == 2)
            EXPECT_TRUE (texts[3].contains ("Hz (E5")) << texts.joinIntoString ("|");

        // A real move over the spectrum: level and frequency under the mouse, kept until the next move.
        // The framework sends no move to a point the pointer already stood on, which the previous
        // case's window at the same place may have left: step there from another point.
        sendMouse (view.getSpectrumArea(), { 300, 90 }, {});
        sendMouse (view.getSpectrumArea(), { 315, 100 }, {});
        ASSERT_TRUE (pumpMessagesUntil ([&] { return view.isCursorValid(); }));
        // 315 is the middle of the 630-pixel area, and 22050 Hz, half of a 44100 Hz rate, is the
        // frequency at its right edge. The expected value comes from the shared mapping, so the
        // view has to use the same one.
        const float hz = positionToFrequency (315, 630.0f, 22050.0f);
        EXPECT_FLOAT_EQ (view.getCursorFrequency(), hz);
        const auto withCursor = view.getReadoutTexts();
        EXPECT_EQ (withCursor[withCursor.size() - 1], juce::String::formatted ("%.2f", (double) hz) + "Hz");
        EXPECT_TRUE (withCursor[(int) c.headings.size() * 2].endsWith ("dB"));
        // The cursor adds one level per channel, two at most, and one frequency: 4 + 2 + 1 = 7
        // texts in stereo, 2 + 1 + 1 = 4 in mono.
        EXPECT_EQ (withCursor.size(), (int) c.headings.size() * 2 + juce::jmin (2, c.channels) + 1);
    }
}

TEST (VRealtimeSpectrumView, TheFftLengthClearsTheSpectraAndIsStoredInTheAnalyser)
{
    SpectrumFixture f (spectrumAnalyser, 2, [] (int channel, int i) { return noiseAt (channel, i); });
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    f.play (20);
    // Makes sure that the spectrum holds real levels before the length changes. Without this, the
    // check for cleared values further down would also pass on a view that had received no signal.
    ASSERT_GT (*std::max_element (view.getDisplayed (0).begin(), view.getDisplayed (0).end()), -100.0);

    // Playback stops before the length changes, so that no new block can refill the spectra
    // between the clearing and the checks on it.
    f.engine.engine->stopPlayback();
    auto& box = view.getFftLengthBox();
    // The key press below is meant for a focused box, and focus arrives through the message loop,
    // so the test waits for it. One step down moves from 1024 to the next entry, 2048.
    box.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.hasKeyboardFocus (true); }));
    pressKey (box, juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (box.getText(), "2048");
    // The length is stored as the number of the entry, not as a sample count: 2 stands for 2048
    // here, and 1 brings back 1024 at the end of the test.
    EXPECT_FLOAT_EQ (f.internal()->getParameterAt (1)->getPlainValue(), 2.0f);
    auto* analyser = dynamic_cast<VSpectrum*> (f.internal());
    ASSERT_NE (analyser, nullptr);
    EXPECT_EQ (analyser->getFftSize(), 2048);
    EXPECT_EQ (view.getFftSize(), 2048);
    for (int c = 0; c < 2; ++c)
    {
        ASSERT_EQ ((int) view.getDisplayed (c).size(), 2048);
        // A maximum of -300 means that not one value lies above the cleared level, in the smoothed
        // spectrum as well as in the held peaks.
        for (const auto* values : { &view.getDisplayed (c), &view.getPeaks (c) })
            EXPECT_EQ (*std::max_element (values->begin(), values->end()), -300.0);
    }

    // The spectra come back at the new size; a preset's length reaches the box and the view.
    f.play (20);
    EXPECT_GT (*std::max_element (view.getDisplayed (1).begin(), view.getDisplayed (1).end()), -100.0);
    f.engine.engine->stopPlayback();
    f.internal()->setParameterValue (1, 1.0f, true);
    // Both the box and the view have to follow a length set from outside. The wait covers the two
    // together, because the size check after it reads the view's array.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getSelectedId() == 1 && view.getFftSize() == 1024; }));
    EXPECT_EQ ((int) view.getDisplayed (0).size(), 1024);
}

TEST (VRealtimeSpectrumView, BarModeShows63BarsAndStopsAtTheFirstBarAtOrBelowTheScale)
{
    SpectrumFixture f (spectrumAnalyser, 2, [] (int channel, int i) { return noiseAt (channel, i); });
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    // Parameter 0 holds the graph type with the same numbering as the box: 1 is the line, 2 the
    // bars.
    f.internal()->setParameterValue (0, 2.0f, true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getGraphTypeBox().getSelectedId() == 2; }));

    // Broadband noise reaches every bar.
    f.play (30);
    EXPECT_EQ (view.getBarTops().size(), 63u);
    auto image = paintOnce (view);
    // Bars are 10 pixels apart from the spectrum's left edge at 20, and 5 more reaches the middle
    // of a bar, so bar 62 is read at x = 645. Row 268 lies just above the bottom of the area,
    // where even a low bar has colour. The image is captured by reference, so after a repaint the
    // same lambda reads the new picture.
    const auto barPixel = [&image] (int bar) { return image.getPixelAt (20 + bar * 10 + 5, 268); };
    EXPECT_TRUE (sameColour (barPixel (62), juce::Colour (0xff1993a9), 10));

    // A low tone, then silence: two ticks later only the bars near the tone stay above −140 dB.
    f.engine.engine->stopPlayback();
    pumpMessages (50);
    auto* analyser = dynamic_cast<VSpectrum*> (f.internal());
    ASSERT_NE (analyser, nullptr);
    juce::AudioBuffer<float> block (2, 1024);
    // Two whole cycles fit into the 1024 samples, which puts the tone on bin 2 of a 1024-point
    // transform, at the far left of the spectrum.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            block.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * i / 1024.0));
    juce::MidiBuffer midi;
    analyser->processBlock (block, midi);
    // The smoothing callback is called directly, so the number of steps is chosen by the test
    // rather than by the clock: many for the tone, then just two after the silence, while the
    // levels are still on their way down.
    for (int tick = 0; tick < 40; ++tick)
        view.timerCallback (VRealtimeSpectrumView::smoothingTimer);
    block.clear();
    analyser->processBlock (block, midi);
    for (int tick = 0; tick < 2; ++tick)
        view.timerCallback (VRealtimeSpectrumView::smoothingTimer);

    const auto levels = view.getBarLevels (false);
    const auto tops = view.getBarTops();
    ASSERT_EQ (levels.size(), 63u);
    // These limits protect the checks that follow. The number of tops is used as an index into the
    // 63 levels, so it must stay below 63, and more than five bars must remain for the drawn part
    // to mean something.
    ASSERT_GT (tops.size(), 5u);
    ASSERT_LT (tops.size(), 63u);
    // The number of tops is also the index of the first bar left out. That bar must be at or under
    // the bottom of the scale, and the bars before it above.
    EXPECT_LE (levels[tops.size()], -140.0);
    for (size_t j = 0; j < tops.size(); ++j)
        EXPECT_GT (levels[j], -140.0) << j;
    image = paintOnce (view);
    EXPECT_TRUE (sameColour (barPixel ((int) tops.size() - 1), juce::Colour (0xff1993a9), 10));
    // Drawing ends at that first low bar instead of skipping it, so the bars to its right must
    // stay blank whatever their own levels are.
    for (size_t j = tops.size(); j < 63; ++j)
        EXPECT_FALSE (sameColour (barPixel ((int) j), juce::Colour (0xff1993a9), 10)) << j;
}

TEST (VRealtimeSpectrumView, ScreenshotsWithLiveDataInEnglishAndChineseAtScaleOneAndTwo)
{
    for (const bool chinese : { false, true })
    {
        // The language lasts as long as this object. It is declared outside the fixture's scope,
        // so the editor is both built and destroyed while the translation is active, and the
        // pointer stays empty for English.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        for (const int graphType : { 1, 2 })
        {
            SpectrumFixture f (spectrumAnalyser, 2, [] (int channel, int i)
            {
                // The first channel carries a tone with its third harmonic, 1320 Hz, over faint
                // noise; the second has one tone over slightly stronger noise. The sums peak near
                // 0.51 and 0.32, well inside full scale.
                return channel == 0 ? sineAt (440.0, 0.4f, i) + 0.1f * sineAt (1320.0, 1.0f, i) + 0.02f * noiseAt (0, i)
                                    : sineAt (660.0, 0.3f, i) + 0.05f * noiseAt (1, i);
            });
            ASSERT_NE (f.editor, nullptr);
            f.internal()->setParameterValue (0, (float) graphType, true);
            f.play (40);
            // Puts the cursor over the spectrum so that its level and frequency readouts appear in
            // the pictures too.
            sendMouse (f.editor->getSpectrumArea(), { 200, 120 }, {});
            pumpMessages (200);
            // Two languages, two graph types and two scales give eight pictures with distinct
            // names, such as spectrum-line-en-x1 and spectrum-bar-zh-x2.
            for (const float scale : { 1.0f, 2.0f })
                saveWindowShot (f, scale, juce::String ("spectrum-") + (graphType == 1 ? "line-" : "bar-") + (chinese ? "zh" : "en")
                                              + "-x" + juce::String ((int) scale));
        }
    }
}
