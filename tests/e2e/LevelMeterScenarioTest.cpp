// End to end: the level meter beside the waveform. Its heading names what the bars measure: the
// input while the record button records, the output otherwise (it once read "Output" over the
// recorded input). A click on the waveform leaves no mark at the meter's 0 dB line: the clip
// indicator above it once took the keyboard focus that the click found no other taker for, and
// showed its focus outline there although nothing had been played.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** Pixels in the focus colour in the band of the meter's clip indicators (just above its 0 dB
    line), in the screenshot's pixels. */
int focusPixelsAboveZeroDb (const juce::Image& shot, juce::Rectangle<int> meter, double scale)
{
    const auto band = (juce::Rectangle<int> (meter.getX(), meter.getY() + 28, meter.getWidth(), 14).toDouble() * scale).toNearestInt();
    int found = 0;
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = band.getX(); x < band.getRight(); ++x)
            if (juce::isPositiveAndBelow (x, shot.getWidth()) && juce::isPositiveAndBelow (y, shot.getHeight())
                && ! differs (shot.getPixelAt (x, y), focusOutlineColour, channelTolerance))
                ++found;
    return found;
}

class LevelMeterScenario : public ::testing::TestWithParam<LanguageAndScale> {};
} // namespace

TEST_P (LevelMeterScenario, TheHeadingNamesWhatIsMeasuredAndAClickOnTheWaveformMarksNothing)
{
    const auto shown = GetParam();
    Scenario scenario ("level-meter-" + juce::String (shown.name()), shown.screen);
    const auto tone = scenario.folder["media/tone.wav"];
    constexpr int toneFrames = 5 * sampleRate;
    ASSERT_TRUE (writeTone (tone, toneFrames, -24.0));
    auto environment = shown.environment();
    environment.add ("KLANGORN_TEST_AUDIO_DEVICE=48000");
    ASSERT_TRUE (scenario.startOn (tone, toneFrames, environment));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);

    const auto heading = [&] { return app.component ("VLevelMeterView", "Klangorn").state["heading"]; };
    const auto output = shown.text ("Output (dB)", "\xe8\xbe\x93\xe5\x87\xba (dB)");
    const auto input = shown.text ("Input (dB)", "\xe8\xbe\x93\xe5\x85\xa5 (dB)");
    ASSERT_TRUE (app.waitFor ([&] { return heading() == output; })) << drive.describe();

    // A click on the waveform: the keyboard goes to the main view, and no focus outline shows
    // above the meter's bars.
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView", "Klangorn");
    ASSERT_TRUE (waveform.isValid()) << drive.describe();
    // The click has been handled once it has moved the position there.
    const auto position = [&] { return app.component ("TimeDisplay", "Klangorn").state["text"]; };
    const auto before = position();
    ASSERT_TRUE (drive.clickUntil ("Klangorn", waveform.bounds.getCentre(), [&] { return position() != before; })) << drive.describe();
    const auto focus = app.lines ("focus").joinIntoString ("");
    EXPECT_FALSE (focus.startsWith ("focus\t\tButton")) << "an unnamed button (a clip indicator) has the focus: " << focus;
    const auto meter = app.component ("VLevelMeterView", "Klangorn").bounds;
    const auto shot = loadImage (drive.screenshot ("waveform-clicked"));
    ASSERT_TRUE (shot.isValid());
    EXPECT_EQ (focusPixelsAboveZeroDb (shot, meter, shown.scale), 0) << "a focus mark at the meter's 0 dB line";

    // Recording: the bars measure the input, and the heading says so; stopped, the output again.
    const auto record = drive.waitForComponent ("rec", "Klangorn");
    ASSERT_TRUE (record.isValid()) << drive.describe();
    ASSERT_TRUE (drive.click (record));
    EXPECT_TRUE (app.waitFor ([&] { return heading() == input; })) << "the heading reads " << heading() << " while recording";
    drive.screenshot ("recording");
    ASSERT_TRUE (drive.click (record));
    EXPECT_TRUE (app.waitFor ([&] { return heading() == output && isIdle (app) && length (app) > toneFrames; }))
        << "the heading reads " << heading() << " after the take\n" << drive.describe();
    drive.screenshot ("recorded");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, LevelMeterScenario, ::testing::ValuesIn (everyLanguageAndScale));
