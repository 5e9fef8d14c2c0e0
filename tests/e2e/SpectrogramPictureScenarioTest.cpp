// End to end: what the spectrogram draws, judged from its pixels. A steady narrow tone stays drawn
// at every spectral resolution the View menu steps through (from 2048 on it once vanished: each
// row showed one bin and most bins were never drawn). While a take is recorded into a file, the
// columns over the take no longer show the file's tone and the audio after the take is drawn where
// it now is (the picture once stayed as it was before the take until a block was written).
#include "ScenarioSupport.h"

#include "document/settings/VSpectralFftSizes.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
class SpectrogramScenario : public ::testing::TestWithParam<LanguageAndScale> {};

/** The spectrogram's area and lanes in a screenshot's pixels. */
struct Picture
{
    Picture (const juce::Rectangle<int>& bounds, double scale) : area ((bounds.toDouble() * scale).toNearestInt()) {}

    /** Channel c's lane of two, inside the frame and away from the separator. */
    juce::Range<int> lane (int c) const
    {
        const int half = area.getHeight() / 2;
        return c == 0 ? juce::Range<int> (area.getY() + 2, area.getY() + half - 2)
                      : juce::Range<int> (area.getY() + half + 2, area.getBottom() - 2);
    }
    /** The rows of a lane between two fractions of half the sample rate. */
    juce::Range<int> band (int c, double lower, double upper) const
    {
        const auto l = lane (c);
        return { l.getEnd() - juce::roundToInt (upper * l.getLength()), l.getEnd() - juce::roundToInt (lower * l.getLength()) };
    }
    /** The column at a fraction of the view's width. */
    int column (double fraction) const { return area.getX() + juce::roundToInt (fraction * area.getWidth()); }

    juce::Rectangle<int> area;
};

/** The brightest pixel of a column over some rows. */
float brightest (const juce::Image& shot, int x, juce::Range<int> rows)
{
    float b = 0.0f;
    for (int y = rows.getStart(); y < rows.getEnd(); ++y)
        b = juce::jmax (b, shot.getPixelAt (x, y).getBrightness());
    return b;
}

constexpr float lit = 0.6f, dark = 0.3f;

} // namespace

TEST_P (SpectrogramScenario, ANarrowToneIsDrawnAtEverySpectralResolution)
{
    // A 48 kHz file with a steady 1 kHz tone at -12 dBFS; the View menu steps the resolution
    // down to its least and then up through every size.
    const auto shown = GetParam();
    Scenario scenario ("spectrogram-resolution-" + juce::String (shown.name()), shown.screen);
    const auto file = scenario.folder["media/tone48k.wav"];
    file.getParentDirectory().createDirectory();
    constexpr int rate = 48000, frames = 6 * rate;
    constexpr double toneHz = 1000.0;
    const auto gain = (float) juce::Decibels::decibelsToGain (-12.0);
    ASSERT_TRUE (writeWav (file, 2, rate, 16, frames, [gain] (int, int f)
                           { return gain * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * f / rate); }));
    ASSERT_TRUE (scenario.startOn (file, frames, shown.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);

    const auto view = shown.text ("View", "\xe8\xa7\x86\xe5\x9b\xbe");
    ASSERT_TRUE (drive.chooseMenuItem (view, shown.text ("Show Spectrogram", "\xe6\x98\xbe\xe7\xa4\xba\xe9\xa2\x91\xe8\xb0\xb1\xe5\x9b\xbe")))
        << drive.describe();
    const auto spectrogram = drive.waitForComponent ("VSpectralView");
    ASSERT_TRUE (spectrogram.isValid()) << drive.describe();
    const auto state = [&] (const char* key) { return app.component ("VSpectralView", "Klangorn").state[key].getIntValue(); };
    const auto step = [&] (bool up)
    {
        const int size = state ("fftSize");
        const auto item = up ? shown.text ("Spectral Resolution Up", "\xe6\x8f\x90\xe9\xab\x98\xe9\xa2\x91\xe8\xb0\xb1\xe5\x88\x86\xe8\xbe\xa8\xe7\x8e\x87")
                             : shown.text ("Spectral Resolution Down", "\xe9\x99\x8d\xe4\xbd\x8e\xe9\xa2\x91\xe8\xb0\xb1\xe5\x88\x86\xe8\xbe\xa8\xe7\x8e\x87");
        return drive.chooseMenuItem (view, item)
            && app.waitFor ([&] { return state ("fftSize") == (up ? size * 2 : size / 2) && app.windowBounds ("menu").isEmpty(); });
    };
    ASSERT_TRUE (app.waitFor ([&] { return state ("fftSize") > 0; })) << drive.describe();
    while (state ("fftSize") > VSpectralFftSizes::minimum)
        ASSERT_TRUE (step (false)) << drive.describe();

    const Picture picture (spectrogram.bounds, shown.scale);
    const double tone = toneHz / (rate / 2.0);
    // In the middle column of each lane: the tone's rows lit, the upper half of the lane dark.
    const auto drawn = [&] (const juce::Image& shot)
    {
        const int x = picture.column (0.5);
        for (int c = 0; c < 2; ++c)
            if (brightest (shot, x, picture.band (c, 0.0, 3.0 * tone)) < lit || brightest (shot, x, picture.band (c, 0.5, 1.0)) > dark)
                return false;
        return true;
    };
    for (int size = VSpectralFftSizes::minimum;; size *= 2)
    {
        ASSERT_TRUE (app.waitFor ([&] { return state ("fftSize") == size && state ("drawn") == 1; })) << size << "\n" << drive.describe();
        const auto shot = screenshotUntil (drive, "fft-" + juce::String (size), drawn, 10000);
        EXPECT_TRUE (drawn (shot)) << "at an FFT size of " << size << " the " << toneHz << " Hz tone is not drawn in both lanes";
        if (size == VSpectralFftSizes::maximum)
            break;
        ASSERT_TRUE (step (true)) << drive.describe();
    }
}

TEST_P (SpectrogramScenario, WhileRecordingTheColumnsShowWhatIsAtTheirTime)
{
    // A 10 s file with a tone of 5 kHz, a take of the device's 1 kHz input from 3 s on. Before the
    // first block of the take is written (60 s of input here), the columns over the take show no
    // 5 kHz, the file's audio after the take is drawn later by the take's length, also past the
    // file's old end, and the columns past the moved audio stay empty.
    const auto shown = GetParam();
    Scenario scenario ("spectrogram-recording-" + juce::String (shown.name()), shown.screen);
    const auto file = scenario.folder["media/tone.wav"];
    file.getParentDirectory().createDirectory();
    constexpr int frames = 10 * sampleRate;
    constexpr double toneHz = 5000.0;
    const auto gain = (float) juce::Decibels::decibelsToGain (-12.0);
    ASSERT_TRUE (writeWav (file, 2, sampleRate, 16, frames, [gain] (int, int f)
                           { return gain * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * f / sampleRate); }));
    auto environment = shown.environment();
    environment.add ("KLANGORN_TEST_AUDIO_DEVICE=48000");
    // Blocks longer than the judging below may take, however slow the machine.
    environment.add ("KLANGORN_TEST_RECORD_BLOCK_SECONDS=60");
    ASSERT_TRUE (scenario.startOn (file, frames, environment));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);

    ASSERT_TRUE (drive.chooseMenuItem (shown.text ("View", "\xe8\xa7\x86\xe5\x9b\xbe"),
                                       shown.text ("Show Spectrogram", "\xe6\x98\xbe\xe7\xa4\xba\xe9\xa2\x91\xe8\xb0\xb1\xe5\x9b\xbe")))
        << drive.describe();
    const auto spectrogram = drive.waitForComponent ("VSpectralView");
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    const auto record = drive.waitForComponent ("rec");
    ASSERT_TRUE (spectrogram.isValid() && waveform.isValid() && record.isValid()) << drive.describe();
    const auto drawnState = [&] { return app.component ("VSpectralView", "Klangorn").state["drawn"] == "1"; };

    // The play position at 3 s, by a click on the waveform.
    const auto position = [&] { return app.lines ("transport")[0].fromFirstOccurrenceOf ("position=", false, false).getLargeIntValue(); };
    const juce::Point<int> at (waveform.bounds.getX() + juce::roundToInt (0.3 * waveform.bounds.getWidth()), waveform.bounds.getCentreY());
    ASSERT_TRUE (drive.clickUntil ("Klangorn", at, [&] { return position() > 0; })) << drive.describe();
    const double start = (double) position() / sampleRate;
    ASSERT_NEAR (start, 3.0, 0.2);

    const Picture picture (spectrogram.bounds, shown.scale);
    const double tone = toneHz / (sampleRate / 2.0);
    /** Whether the tone's rows are lit in both lanes at a time, for a view showing 0..scope s. */
    const auto toneAt = [&] (const juce::Image& shot, double seconds, double scope)
    {
        const int x = picture.column (seconds / scope);
        return brightest (shot, x, picture.band (0, tone - 0.03, tone + 0.03)) > lit
            && brightest (shot, x, picture.band (1, tone - 0.03, tone + 0.03)) > lit;
    };
    const auto darkAt = [&] (const juce::Image& shot, double seconds, double scope)
    {
        const int x = picture.column (seconds / scope);
        return brightest (shot, x, picture.band (0, tone - 0.03, tone + 0.03)) < dark
            && brightest (shot, x, picture.band (1, tone - 0.03, tone + 0.03)) < dark;
    };
    const auto everyTenth = [] (double from, double to, const std::function<bool (double)>& holds)
    {
        for (double t = from; t <= to; t += 0.1)
            if (! holds (t))
                return false;
        return true;
    };

    ASSERT_TRUE (app.waitFor (drawnState)) << drive.describe();
    const auto before = screenshotUntil (drive, "before-recording", [&] (const juce::Image& shot)
                                         { return everyTenth (0.3, 9.7, [&] (double t) { return toneAt (shot, t, 10.0); }); });
    ASSERT_TRUE (everyTenth (0.3, 9.7, [&] (double t) { return toneAt (before, t, 10.0); })) << "the file's tone is not drawn before the take";

    ASSERT_TRUE (drive.click (record));
    ASSERT_TRUE (app.waitFor ([&] { return secondsOf (fieldText (app, "TimeDisplay")) >= start + 0.8; })) << drive.describe();
    // The take's first block is written at 60 s of input: until then only the views' own following
    // of the take can move the picture.
    const auto judge = [&] (const juce::Image& shot, double scope)
    {
        return everyTenth (0.3, start - 0.3, [&] (double t) { return toneAt (shot, t, scope); })
            && everyTenth (start + 0.15, start + 0.45, [&] (double t) { return darkAt (shot, t, scope); })
            && everyTenth (10.2, 10.45, [&] (double t) { return toneAt (shot, t, scope); })
            && everyTenth (juce::jmax (13.5, scope - 3.0), scope - 0.5, [&] (double t) { return darkAt (shot, t, scope); });
    };
    juce::Image during;
    double scope = 0.0;
    bool written = false, shows = false;
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    do
    {
        scope = secondsOf (fieldText (app, "View Scope End"));
        during = loadImage (drive.screenshot ("recording"));
        written = length (app) != frames;
        shows = during.isValid() && scope == secondsOf (fieldText (app, "View Scope End")) && judge (during, scope);
    } while (! shows && ! written && juce::Time::getMillisecondCounter() < end);
    const bool recording = secondsOf (fieldText (app, "TimeDisplay")) > start;
    ASSERT_TRUE (drive.click (record));
    EXPECT_TRUE (recording);
    EXPECT_FALSE (written) << "the take's first block was written before the picture showed it";
    EXPECT_GE (scope, 15.0);
    EXPECT_TRUE (shows) << "while recording, the columns over the take or the moved audio after it are not drawn where they are";
    // The same times before the take showed the tone.
    EXPECT_TRUE (everyTenth (start + 0.15, start + 0.45, [&] (double t) { return toneAt (before, t, 10.0); }));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) > frames; })) << drive.describe();
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, SpectrogramScenario, ::testing::ValuesIn (everyLanguageAndScale));
