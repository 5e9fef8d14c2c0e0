// End to end: the border between the Files list and the Metadata, Browser and History tabs dragged
// to either end with the real mouse. Each side keeps what shows it has content: the Files list one
// row with its Search box and Batch button, the History list one row, the Metadata panel its first
// row (they were once squeezed to 35 pixels, which hid all of it but the tabs).
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
class PanelContentScenario : public ::testing::TestWithParam<LanguageAndScale> {};

juce::Rectangle<int> probedBounds (const KlangornProcess& app, const juce::String& label, const juce::String& kind = {})
{
    return app.component (label, "Klangorn", kind).bounds;
}

/** The least height the probe lists for a part of the layout. */
int listedMinimumHeight (const KlangornProcess& app, const juce::String& part)
{
    return app.component (part, "Klangorn").state["minimum"].fromFirstOccurrenceOf (",", false, false).getIntValue();
}
} // namespace

TEST_P (PanelContentScenario, EachSideOfTheBorderKeepsARowAndItsControls)
{
    const auto shown = GetParam();
    Scenario scenario ("panel-content-" + juce::String (shown.name()), shown.screen);
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (writeTone (tone, sampleRate, -12.0));
    ASSERT_TRUE (scenario.startOn (tone, sampleRate, shown.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (shown.scale);
    const auto screen = app.mainViewBounds();
    const auto park = [&]
    {
        return drive.xdotool ({ "mousemove", "--sync", juce::String (juce::roundToInt ((screen.getX() + 3) * shown.scale)),
                                juce::String (juce::roundToInt ((screen.getY() + 3) * shown.scale)) });
    };
    const auto border = [&] { const auto files = probedBounds (app, "FileTabs"); return juce::Point<int> (files.getCentreX(), files.getBottom() - 2); };
    const auto dragTo = [&] (int y, const juce::String& shrunk)
    {
        const auto from = border();
        return park() && drive.dragUntil (from, { from.x, y }, [&] { return probedBounds (app, shrunk).getHeight() == listedMinimumHeight (app, shrunk); });
    };

    // To the top: the Files list keeps a row above its Search box and Batch button.
    ASSERT_TRUE (dragTo (screen.getY(), "FileTabs")) << drive.describe();
    drive.screenshot ("files-at-top");
    const auto files = probedBounds (app, "FileTabs");
    const auto list = probedBounds (app, "fileList");
    EXPECT_GE (list.getHeight(), 24) << "the Files list shows no row: " << list.toString();
    EXPECT_TRUE (files.contains (list)) << list.toString() << " outside " << files.toString();
    for (const auto& [label, kind] : { std::pair { shown.text ("Batch", "\xe6\x89\xb9\xe5\xa4\x84\xe7\x90\x86"), juce::String ("Button") },
                                       std::pair { juce::String ("searchBox"), juce::String ("TextEditor") } })
    {
        const auto control = probedBounds (app, label, kind);
        EXPECT_TRUE (! control.isEmpty() && files.contains (control)) << label << " at " << control.toString() << " outside " << files.toString();
    }

    // To the bottom: the History list keeps a row, the Metadata panel its first row.
    ASSERT_TRUE (dragTo (screen.getBottom() - 1, "PanelTabs")) << drive.describe();
    const auto panels = probedBounds (app, "PanelTabs");
    const auto name = probedBounds (app, "NameCaption", "Label");
    EXPECT_TRUE (probedBounds (app, "VMetadataView").contains (name)) << "the Name row at " << name.toString() << " is hidden";
    drive.screenshot ("panels-at-bottom-metadata");
    const auto history = shown.text ("History", "\xe5\x8e\x86\xe5\x8f\xb2");
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.window == "Klangorn" && c.kind == "Button" && c.label == history; },
                                   [&] { return ! probedBounds (app, "historyList").isEmpty(); }))
        << drive.describe();
    const auto historyList = probedBounds (app, "historyList");
    EXPECT_GE (historyList.getHeight(), 24) << "the History list shows no row: " << historyList.toString();
    EXPECT_TRUE (panels.contains (historyList)) << historyList.toString() << " outside " << panels.toString();
    drive.screenshot ("panels-at-bottom-history");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, PanelContentScenario, ::testing::ValuesIn (everyLanguageAndScale));
