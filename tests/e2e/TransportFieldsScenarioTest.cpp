// End to end: the Selection and View Scope fields of the transport bar with a file over an hour
// long, all of it selected with the keyboard: every value and caption shows at its full size,
// none squeezed against the next.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, HourLongTimesFitTheirTransportFields)
{
    // A screen as the one the fault was seen on, and a file of an hour and a second at a low rate
    // (small enough to write quickly).
    Scenario scenario ("transport-fields", "1600x1000x24");
    constexpr int rate = 1000;
    constexpr int frames = 3601 * rate;
    const auto file = scenario.folder["media/hour.wav"];
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeWav (file, 1, rate, 16, frames, [] (int, int f) { return 0.25f * (float) std::sin (0.05 * f); }));
    ASSERT_TRUE (scenario.startOn (file, frames));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    const auto allSelected = [&] { return selection (app) == "0-" + juce::String (frames); };
    ASSERT_TRUE (drive.keyUntil ("ctrl+a", allSelected)) << drive.describe();
    const auto field = [&] (const juce::String& name) { return app.component (name, "Klangorn", "Label"); };
    ASSERT_TRUE (app.waitFor ([&] { return field ("Selection End").state["text"] == "1:00:01.000"; })) << drive.describe();
    drive.screenshot ("hour-selected");

    const juce::StringArray rows { "Selection", "View Scope" };
    const juce::StringArray captions { "Start", "End", "Length" };
    const juce::StringArray values { "0:00.000", "1:00:01.000", "1:00:01.000" };
    for (auto& row : rows)
        for (int i = 0; i < captions.size(); ++i)
        {
            const auto value = field (row + " " + captions[i]);
            EXPECT_EQ (value.state["text"], values[i]) << row << " " << captions[i];
            EXPECT_EQ (value.state["fits"], "1") << row << " " << captions[i] << " is " << value.bounds.getWidth() << " pixels wide";
        }
    // The captions, by their texts (two of each, one per row), fit as well.
    int captionsSeen = 0;
    for (auto& c : app.components())
        if (c.window == "Klangorn" && c.kind == "Label" && captions.contains (c.label))
        {
            ++captionsSeen;
            EXPECT_EQ (c.state["fits"], "1") << c.label << " is " << c.bounds.getWidth() << " pixels wide";
        }
    EXPECT_EQ (captionsSeen, 2 * captions.size()) << drive.describe();
}
