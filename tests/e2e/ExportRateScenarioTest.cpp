// End to end: exporting a 48 kHz file at 44.1 kHz makes the document the converted file, and the
// position keeps its time: readout, drawn cursor and the position playback starts from all stand
// at 2.000 s, not at the old frame number read at the new rate (2.177 s).
#include "ScenarioSupport.h"

using namespace klangorn::test;
using namespace klangorn::test::e2e;

TEST (KlangornEndToEnd, ExportAtAnotherRateKeepsThePositionsTime)
{
    Scenario scenario ("export-rate-position");
    constexpr int sourceRate = 48000, frames = 5 * sourceRate;
    const auto source = scenario.folder["media/source.wav"];
    source.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeWav (source, 2, sourceRate, 16, frames, [] (int, int f) { return 0.25f * (float) std::sin (0.05 * f); }));
    ASSERT_TRUE (scenario.startOn (source, frames));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    const auto readout = [&] { return app.component ("TimeDisplay", "Klangorn", "Label").state["text"]; };
    const auto position = [&] { return app.lines ("transport")[0].fromFirstOccurrenceOf ("position=", false, false).getLargeIntValue(); };
    ASSERT_TRUE (typeIntoField (app, drive, "TimeDisplay", "2")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return position() == 2 * sourceRate && readout() == "0:02.000"; })) << drive.describe();

    // File > Export at 44100 Hz, as WAV beside the source.
    constexpr const char* dialog = "Export File";
    const auto isRateBox = [] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.window == dialog && c.state["items"].contains ("48000 Hz"); };
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.keyUntil ("ctrl+shift+s", [&] { return drive.findComponent (isRateBox).isValid(); })) << drive.describe();
    ASSERT_TRUE (drive.chooseFromPopup (isRateBox, [] (const ProbedComponent& c) { return c.label == "44100 Hz" && c.window == "menu"; }))
        << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return drive.waitForComponent (isRateBox).state["selected"] == "44100 Hz"; })) << drive.describe();
    ASSERT_TRUE (drive.clickWhenShown ("OK", dialog));
    const auto converted = scenario.folder["media/converted.wav"];
    ASSERT_TRUE (app.waitFor ([&] { return hasFocusedTextEditor (app, "Save As"); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type (converted.getFullPathName()) && drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && ! isModified (app) && app.currentFileField ("path") == converted.getFullPathName(); }))
        << drive.describe();
    const auto convertedFrames = length (app);
    ASSERT_NEAR ((double) convertedFrames, 5.0 * sampleRate, 4.0);

    // 2 s at 44.1 kHz: the position, its readout and the cursor over the waveform.
    EXPECT_TRUE (app.waitFor ([&] { return position() == 2 * sampleRate && readout() == "0:02.000"; }))
        << "the position is frame " << position() << " (" << (double) position() / sampleRate << " s), the readout "
        << readout();
    const auto waveform = drive.waitForComponent ("VAudioThumbnailView");
    const auto expectedColumn = waveform.bounds.getX() + juce::roundToInt (2.0 * sampleRate / (double) convertedFrames * waveform.bounds.getWidth());
    const auto shot = screenshotUntil (drive, "exported-at-44100", [&] (const juce::Image& image)
                                       { return std::abs (waveformCursorColumn (image, waveform) - expectedColumn) <= 1; });
    EXPECT_NEAR (waveformCursorColumn (shot, waveform), expectedColumn, 1) << "the cursor is not drawn at 2.000 s";
}
