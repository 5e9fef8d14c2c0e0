// End to end: the spectrogram of a steady tone that starts and ends at its full amplitude (no
// click in the file itself) shows the same narrow line in its first and last columns as inside:
// the silence beyond the file's edges is not taken for a step in the signal, which drew a
// broadband column at each end.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace spectrogramedges
{
/** The mean brightness of one column of the upper half of the view (the frequencies above a
    quarter of the rate, far from the tone), inside its frame. */
float upperBrightness (const juce::Image& shot, const juce::Rectangle<int>& view, int x)
{
    float sum = 0.0f;
    int n = 0;
    for (int y = view.getY() + 2; y < view.getY() + view.getHeight() / 4; ++y, ++n)
        sum += shot.getPixelAt (x, y).getBrightness();
    return n > 0 ? sum / (float) n : 0.0f;
}
} // namespace spectrogramedges

TEST (KlangornEndToEnd, TheSpectrogramsFirstAndLastColumnsShowTheToneAsTheInnerOnes)
{
    Scenario scenario ("spectrogram-edges");
    // A mono cosine of 441 Hz, 100 samples per period: it starts at its peak and, 2 s later,
    // ends a sample before the next one.
    const auto file = scenario.folder["media/tone.wav"];
    file.getParentDirectory().createDirectory();
    constexpr int frames = 2 * sampleRate;
    ASSERT_TRUE (writeWav (file, 1, sampleRate, 16, frames,
                           [] (int, int f) { return 0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * f / 100.0); }));
    ASSERT_TRUE (scenario.startOn (file, frames));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (drive.chooseMenuItem ("View", "Show Spectrogram")) << drive.describe();
    const auto view = drive.waitForComponent ("VSpectralView");
    ASSERT_TRUE (view.isValid()) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return app.windowBounds ("menu").isEmpty(); })) << drive.describe();
    const auto area = view.bounds;
    const int middle = area.getCentreX();

    // The pass has drawn when the tone's line shows in the middle column.
    const auto drawn = [&] (const juce::Image& shot)
    {
        for (int y = area.getBottom() - 20; y < area.getBottom() - 2; ++y)
            if (shot.getPixelAt (middle, y).getBrightness() > 0.5f)
                return true;
        return false;
    };
    const auto shot = screenshotUntil (drive, "spectrogram", drawn);
    ASSERT_TRUE (drawn (shot)) << drive.describe();

    float inner = 0.0f;
    for (int x = area.getX() + area.getWidth() / 4; x < area.getRight() - area.getWidth() / 4; ++x)
        inner = juce::jmax (inner, spectrogramedges::upperBrightness (shot, area, x));
    for (const int x : { area.getX() + 1, area.getX() + 2, area.getRight() - 3, area.getRight() - 2 })
        EXPECT_LE (spectrogramedges::upperBrightness (shot, area, x), inner + 0.05f) << "column " << x - area.getX() << " of " << area.getWidth();
}
