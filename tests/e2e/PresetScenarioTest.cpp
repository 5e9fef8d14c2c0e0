// End to end: a processor preset saved and chosen back like a user does it. Opens a tone and the
// Amplification window, types a gain into the fader's box, saves a preset through the preset bar's
// save button and the file chooser (only the name typed), resets to "Default" and chooses the saved
// preset from the preset pop-up: the gain shows the saved value again.
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
constexpr const char* window = "Amplification";
constexpr const char* presetName = "Quieter";
constexpr double savedGain = -4.5;

bool isFader (const ProbedComponent& c) { return c.kind == "Slider" && c.window == window; }
bool isPresetBox (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == window; }

/** The processor's preset folders in the profile: ProcessorPresets/<processor> under the settings. */
juce::Array<juce::File> presetFilesIn (const juce::File& profile)
{
    juce::Array<juce::File> found;
    for (const auto& entry : juce::RangedDirectoryIterator (profile, true, "*", juce::File::findFiles))
        if (entry.getFile().getParentDirectory().getParentDirectory().getFileName() == "ProcessorPresets")
            found.add (entry.getFile());
    return found;
}
} // namespace

TEST (KlangornEndToEnd, PresetSavedThroughTheChooserIsChosenBackFromThePresetPopup)
{
    Scenario scenario ("preset-save-choose");
    ASSERT_TRUE (scenario.startWithTone ("media/tone.wav", sampleRate).existsAsFile());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && length (app) == sampleRate; })) << drive.describe();
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("Processor", window)) << drive.describe();
    const auto fader = drive.waitForComponent (isFader);
    ASSERT_TRUE (fader.isValid()) << drive.describe();
    ASSERT_EQ (app.component ("Link", window, "Button").state["toggled"], "1") << drive.describe();
    const auto gainShown = [&] { return drive.findComponent ([&] (const ProbedComponent& c) { return isFader (c) && c.bounds == fader.bounds; })
                                     .state["value"].getDoubleValue(); };
    const auto presetBox = [&] { return drive.findComponent (isPresetBox); };
    ASSERT_EQ (presetBox().state["selected"], "Default") << drive.describe();

    // The gain typed into the first fader's box (Link is on: one fader sets both).
    const juce::Point<int> box (fader.bounds.getCentreX(), fader.bounds.getBottom() - 9);
    ASSERT_TRUE (drive.clickUntil (window, box, [&] { return hasFocusedTextEditor (app, window); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a"));
    ASSERT_TRUE (drive.type (juce::String (savedGain)));
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return gainShown() == savedGain; })) << drive.describe();
    drive.screenshot ("gain-typed");

    // Save: the chooser opens in the processor's preset folder; only the name is typed.
    const auto chooserName = [] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window.startsWith ("Save Preset"); };
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "saveAs" && c.window == window; },
                                   [&] { return drive.findComponent (chooserName).isValid(); }))
        << drive.describe();
    const auto chooserWindow = drive.findComponent (chooserName).window;
    ASSERT_TRUE (drive.clickUntil (chooserName, [&] { return hasFocusedTextEditor (app, chooserWindow); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a"));
    ASSERT_TRUE (drive.type (presetName));
    drive.screenshot ("preset-name-typed");
    ASSERT_TRUE (drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return ! drive.findComponent (chooserName).isValid(); })) << drive.describe();

    // The file is the processor's preset, and the bar lists and shows it.
    ASSERT_TRUE (app.waitFor ([&] { return presetFilesIn (scenario.folder["profile"]).size() == 1; })) << drive.describe();
    const auto saved = presetFilesIn (scenario.folder["profile"])[0];
    EXPECT_EQ (saved.getFileName(), juce::String (presetName) + ".klfxpreset");
    EXPECT_EQ (saved.getParentDirectory().getFileName(), "Amplification");
    ASSERT_TRUE (app.waitFor ([&] { return presetBox().state["selected"] == presetName; })) << drive.describe();
    EXPECT_EQ (presetBox().state["items"], juce::String ("Default|") + presetName) << drive.describe();
    EXPECT_EQ (app.component ("remove", window, "Button").state["enabled"], "1") << drive.describe();
    drive.screenshot ("preset-saved");

    // "Default" resets the gain; the saved preset, picked from the pop-up, brings it back.
    const auto entry = [] (const juce::String& text)
    { return [text] (const ProbedComponent& c) { return c.label == text && c.window != window && c.kind != "ComboBox"; }; };
    ASSERT_TRUE (drive.chooseFromPopup (isPresetBox, entry ("Default"))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return gainShown() == 0.0; })) << drive.describe();
    EXPECT_EQ (presetBox().state["selected"], "Default");
    drive.screenshot ("reset-to-default");

    ASSERT_TRUE (drive.chooseFromPopup (isPresetBox, entry (presetName))) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return gainShown() == savedGain; })) << drive.describe();
    EXPECT_EQ (presetBox().state["selected"], presetName);
    // The shot once the X server has taken the pop-up's window away, too.
    app.waitFor ([&] { return ! drive.xdotool ({ "search", "--onlyvisible", "--name", "^menu$" }); });
    drive.screenshot ("preset-chosen");

    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Close" && c.window == window; },
                                   [&] { return ! drive.findComponent (isFader).isValid(); }))
        << drive.describe();
}
