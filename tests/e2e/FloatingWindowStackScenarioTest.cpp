// End to end: processor windows opened from the menu come to the front, and none is left behind
// the main window. Analysers opened one after another all stay open above the main window,
// the newest on top; an effect opened then closes them all and stands alone above it.
#include "ScenarioSupport.h"
#include "XServerWindows.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The windows are showing, the first on top of every window and the main window below all of
    them; otherwise the stacking order, from the lowest up. */
testing::AssertionResult stackedOverTheMainWindow (const juce::String& display, const juce::StringArray& newestFirst)
{
    const auto names = listStackedWindowNames (display);
    const int main = names.indexOf ("Klangorn");
    bool holds = main >= 0 && names[names.size() - 1] == newestFirst[0];
    for (auto& name : newestFirst)
        holds = holds && names.indexOf (name) > main;
    if (holds)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "bottom to top: " << names.joinIntoString (" | ");
}
} // namespace

class FloatingWindowStack : public testing::TestWithParam<LanguageAndScale>
{
};

TEST_P (FloatingWindowStack, WindowsOpenedFromTheMenuStayAboveTheMainWindow)
{
    const auto& setting = GetParam();
    Scenario scenario ("floating-window-stack-" + juce::String (setting.name()), setting.screen);
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], 2 * sampleRate, -12.0, setting.environment()));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (setting.scale);
    const auto display = scenario.display.getName();

    juce::StringArray open;
    // At a scale of 2 the second analyser's window covers the menu bar and the quick buttons: two
    // analysers there, three and then an effect at a scale of 1.
    const bool large = setting.scale > 1.0;
    juce::StringArray analysers { setting.text ("Oscilloscope", "\xe7\xa4\xba\xe6\xb3\xa2\xe5\x99\xa8"), setting.text ("Spectrum", "\xe9\xa2\x91\xe8\xb0\xb1"),
                                  setting.text ("Phasescope", "\xe7\x9b\xb8\xe4\xbd\x8d\xe4\xbb\xaa") };
    if (large)
        analysers.remove (2);
    for (const auto& processor : analysers)
    {
        ASSERT_TRUE (drive.chooseMenuItem (setting.text ("Processor", "\xe6\x95\x88\xe6\x9e\x9c\xe5\x99\xa8"), processor)) << drive.describe();
        ASSERT_TRUE (drive.waitForWindowMapped (processor)) << processor << " does not show";
        open.insert (0, processor);
        EXPECT_TRUE (app.waitFor ([&] { return stackedOverTheMainWindow (display, open); }))
            << "after opening " << processor << ", " << stackedOverTheMainWindow (display, open).message();
        drive.screenshot ("opened-" + juce::String (open.size()));
    }

    if (large)
        return;
    // An effect, opened with the transport's quick button (the analysers cover the menu bar's
    // Processor item now), closes the analysers.
    const auto fade = setting.text ("Fade", "\xe6\xb7\xa1\xe5\x85\xa5\xe6\xb7\xa1\xe5\x87\xba");
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == fade && c.kind == "Button" && c.window == "Klangorn"; },
                                   [&] { return drive.isWindowMapped (fade); }))
        << drive.describe();
    EXPECT_TRUE (app.waitFor ([&]
                              {
                                  const auto names = listStackedWindowNames (display);
                                  return names.size() == 2 && names[0] == "Klangorn" && names[1] == fade;
                              }))
        << "bottom to top: " << listStackedWindowNames (display).joinIntoString (" | ");
    drive.screenshot ("opened-effect");
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, FloatingWindowStack, testing::ValuesIn (everyLanguageAndScale));
