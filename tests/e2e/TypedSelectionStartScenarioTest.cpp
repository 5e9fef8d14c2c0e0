// End to end: with nothing selected, a Selection Start typed later than the End is kept, the End
// moving with it, and a Length typed then selects from there. In English and Chinese, at display
// scale 1 and 2.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
class TypedSelectionStart : public testing::TestWithParam<LanguageAndScale>
{
};

/** The area of a main-window field in the screenshot's pixels. */
juce::RectangleList<int> fieldArea (const KlangornProcess& app, const juce::String& name, double scale)
{
    return (app.component (name, "Klangorn", "Label").bounds.toDouble() * scale).toNearestInt();
}
} // namespace

TEST_P (TypedSelectionStart, AStartPastTheEndIsKeptAndTheEndMovesWithIt)
{
    const auto& setting = GetParam();
    Scenario scenario ("typed-selection-start-" + juce::String (setting.name()), setting.screen);
    constexpr int seconds = 30;
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], seconds * sampleRate, -12.0, setting.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);

    const auto fields = [&] (const char* start, const char* end, const char* length)
    {
        return fieldText (app, "Selection Start") == start && fieldText (app, "Selection End") == end
            && fieldText (app, "Selection Length") == length;
    };
    ASSERT_EQ (selection (app), "0-0");
    ASSERT_TRUE (app.waitFor ([&] { return fields ("0:00.000", "0:00.000", "0:00.000"); })) << drive.describe();
    const auto before = loadImage (drive.screenshot ("nothing-selected"));

    // The Start at 20 s: an empty selection there, shown in all three fields.
    const auto at20 = juce::String (20 * sampleRate);
    ASSERT_TRUE (typeIntoField (app, drive, "Selection Start", "0:20.000"));
    ASSERT_TRUE (app.waitFor ([&] { return selection (app) == at20 + "-" + at20 && fields ("0:20.000", "0:20.000", "0:00.000"); }))
        << "the selection is " << selection (app) << "\n" << drive.describe();
    const auto endField = fieldArea (app, "Selection End", setting.scale);
    const auto started = screenshotUntil (drive, "start-typed", [&] (const juce::Image& shot) { return changedShare (before, shot, endField) > 0.0; });

    // A Length of 5 s selects from the kept Start.
    ASSERT_TRUE (typeIntoField (app, drive, "Selection Length", "5"));
    ASSERT_TRUE (app.waitFor ([&] { return fields ("0:20.000", "0:25.000", "0:05.000"); })) << drive.describe();
    EXPECT_EQ (selection (app), at20 + "-" + juce::String (25 * sampleRate));
    screenshotUntil (drive, "length-typed", [&] (const juce::Image& shot) { return changedShare (started, shot, endField) > 0.0; });
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, TypedSelectionStart, testing::ValuesIn (everyLanguageAndScale));
