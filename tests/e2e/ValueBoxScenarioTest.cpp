// End to end: the value boxes under the Amplification window's faders show their whole text,
// number and unit, also at the widest value (-60.00 dB): no glyph reaches the box's edge, where
// the "B" of "dB" was cut to an "E".
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace valuebox
{
constexpr int boxHeight = 18;

/** The columns of an area of the screenshot with a pixel that stands out from the colour given. */
juce::Array<int> litColumns (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Array<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (differs (shot.getPixelAt (x, y), background, channelTolerance))
            {
                columns.add (x);
                break;
            }
    return columns;
}
} // namespace valuebox

TEST (KlangornEndToEnd, AmplificationValueBoxesShowTheirWholeText)
{
    Scenario scenario ("value-box");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (drive.chooseMenuItem ("Processor", "Amplification")) << drive.describe();
    const auto isFader = [] (const ProbedComponent& c) { return c.kind == "Slider" && c.window == "Amplification"; };
    const auto fader = drive.waitForComponent (isFader);
    ASSERT_TRUE (fader.isValid()) << drive.describe();

    // The widest value, typed into the box (with "Link" on, every fader takes it).
    const juce::Point<int> box (fader.bounds.getCentreX(), fader.bounds.getBottom() - valuebox::boxHeight / 2);
    ASSERT_TRUE (drive.clickUntil ("Amplification", box, [&] { return hasFocusedTextEditor (app, "Amplification"); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type ("-60") && drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return drive.findComponent ([&] (const ProbedComponent& c) { return isFader (c) && c.bounds == fader.bounds; })
                                               .state["value"].getDoubleValue() == -60.0; }))
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! hasFocusedTextEditor (app, "Amplification"); })) << drive.describe();

    // The box spans the fader's width at its foot; the window's background shows beside it.
    const juce::Rectangle<int> area (fader.bounds.getX(), fader.bounds.getBottom() - valuebox::boxHeight, fader.bounds.getWidth(), valuebox::boxHeight);
    juce::Array<int> columns;
    const auto shot = screenshotUntil (drive, "minus-60-db", [&] (const juce::Image& image)
    {
        columns = valuebox::litColumns (image, area, image.getPixelAt (area.getRight() + 2, area.getCentreY()));
        return columns.size() > 20;
    });
    ASSERT_GT (columns.size(), 20) << "no text in the box at " << area.toString();
    // Clear of both edges by two pixels at least (a cut letter ends at the edge's last pixel).
    EXPECT_GE (columns.getFirst(), area.getX() + 2) << "the text starts at the box's left edge";
    EXPECT_LE (columns.getLast(), area.getRight() - 3) << "the text runs into the box's right edge";
}
