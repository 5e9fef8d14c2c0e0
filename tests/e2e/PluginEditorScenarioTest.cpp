// A plug-in's own editor in its processor window, end to end: our fixture plug-in opened from the
// Processor menu shows its X11 window (its colour, at its size plus the preset bar and the button
// row), grows when it asks, and a click in it changes the parameter so that the preview follows
// and the preset box reads "Last used"; every way of closing the window closes the plug-in's
// editor and leaves none of its windows on the X server, and the program runs on. A press in the
// plug-in's window that the program handles late takes neither the keyboard from the plug-in nor
// the next click from the frame. The batch's "Set for batch job" window shows the editor too. A
// Debian plug-in with a Cairo editor (LSP) and one with an OpenGL editor (DPF) show their drawing
// and close cleanly, in English and Chinese at display scale 1 and 2, where a plug-in's window
// keeps its own pixel size.
#include "PluginScanSupport.h"
#include "ScenarioSupport.h"
#include "XServerWindows.h"
#include "../plugins/PluginTestSupport.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VVstPluginEditor.h"
#include "ui/processor_editors/VGenericPluginEditor.h"

#include <algorithm>
#include <csignal>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

// Named: the scenarios are compiled in batches, where file-local names would meet.
namespace plugin_editor_scenario
{
// What the fixture's editor does (tests/support/plugin-fixtures/VstFixturePlugin.cpp).
constexpr const char* fixtureWindowName = "Klangorn Fixture Editor";
constexpr juce::uint32 fixtureColour = 0xff2e8b57;
constexpr int fixtureWidth = 320, fixtureHeight = 180, grownWidth = 400, grownHeight = 240;
constexpr float clickedGain = 0.25f;

// The frame around a plug-in's editor: the preset bar above, the button row below.
constexpr int presetBarHeight = 52, buttonRowHeight = 32, presetBarWidth = 381;
constexpr juce::uint32 frameBackground = 0xff33363a;

constexpr double fixtureToneDecibels = -6.0;
constexpr int fixtureToneFrames = 60 * sampleRate;

/** The frame's size in pixels around an editor of that size. */
juce::Point<int> frameSizeFor (int editorWidth, int editorHeight)
{
    return { juce::jmax (editorWidth + 2, presetBarWidth), presetBarHeight + editorHeight + buttonRowHeight };
}

/** The program's texts in its language: the Chinese table when the language is Chinese. */
struct Texts
{
    explicit Texts (bool chinese)
    {
        if (chinese)
            table = std::make_unique<juce::LocalisedStrings> (
                KlangornProcess::programBesideTests().getChildFile ("Resource").getChildFile ("localizedString_cn.txt"), false);
    }
    juce::String operator() (const juce::String& english) const { return table != nullptr ? table->translate (english) : english; }
    std::unique_ptr<juce::LocalisedStrings> table;
};

/** Processor ▸ VST ▸ the plug-in's maker ▸ the plug-in, from the menu bar. */
testing::AssertionResult openFromProcessorMenu (KlangornDriver& drive, const juce::PluginDescription& plugin, const Texts& text)
{
    const auto processorMenu = [label = text ("Processor")] (const ProbedComponent& c) { return c.label == label && c.kind == "Component"; };
    return chooseThroughMenus (drive, processorMenu, { text ("VST"), plugin.manufacturerName, plugin.name });
}

/** A processor window as the X server has it: the window, our native window in it and the
    plug-in's own window in that. */
struct EditorOnServer
{
    XServerWindow frame, native, plugin;
    bool isShown() const { return frame.viewable && native.viewable && plugin.viewable; }
};

EditorOnServer findEditor (const juce::String& display, const juce::String& frameName)
{
    EditorOnServer found;
    const auto windows = listServerWindows (display);
    for (const auto& w : windows)
        if (w.name == VVstPluginEditor::nativeWindowName)
            for (const auto& frame : windows)
                if (frame.name == frameName && frame.id == w.parent)
                {
                    found.frame = frame;
                    found.native = w;
                    for (const auto& inner : windows)
                        if (inner.parent == w.id)
                            found.plugin = inner;
                }
    return found;
}

/** The server's windows, one a line, for failure messages. */
juce::String describeServerWindows (const juce::String& display)
{
    juce::String text;
    for (const auto& w : listServerWindows (display))
        text << juce::String::toHexString ((juce::int64) w.id) << " in " << juce::String::toHexString ((juce::int64) w.parent) << " \""
             << w.name << "\" (" << w.className << ") " << w.bounds.toString() << (w.viewable ? " viewable" : "") << "\n";
    return text;
}

/** Whether the program's probe lists the window as always on top: by then the framework has
    replaced its native window once (it does so to change that state on this system). */
bool isOnTop (const KlangornProcess& app, const juce::String& windowName)
{
    for (const auto& line : app.lines ("window"))
        if (const auto f = juce::StringArray::fromTokens (line, "\t", {}); f[1] == windowName)
            return line.contains ("\ton-top=1");
    return false;
}

/** The fixture's report while its editor is open: gain, peak of the last block, blocks and
    frames processed. */
struct FixtureOutput
{
    float gain = -1.0f, peak = -1.0f;
    juce::int64 blocks = -1, frames = -1;
};

FixtureOutput readFixtureOutput (const juce::File& markers)
{
    const auto f = juce::StringArray::fromTokens (markers.getChildFile ("Fixture Editor.output").loadFileAsString().trim(), " ", {});
    if (f.size() != 4)
        return {};
    return { f[0].getFloatValue(), f[1].getFloatValue(), f[2].getLargeIntValue(), f[3].getLargeIntValue() };
}

/** The fixture editor's open and close calls so far ("opened", "closed"). */
juce::StringArray editorCalls (const juce::File& markers)
{
    return juce::StringArray::fromLines (markers.getChildFile ("Fixture Editor.editor").loadFileAsString().trim());
}

/** Whether the fixture's count of processed blocks goes up within that time. The plug-in
    rewrites its report in its idle calls, on the program's message thread, which a busy machine
    holds up now and then. */
bool blocksGoOnWithin (const juce::File& markers, int timeoutMs)
{
    const auto before = readFixtureOutput (markers).blocks;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    do
    {
        juce::Thread::sleep (20);
        if (readFixtureOutput (markers).blocks > before)
            return true;
    } while (juce::Time::getMillisecondCounter() < end);
    return false;
}

bool isPlaying (const juce::File& markers) { return blocksGoOnWithin (markers, 5000); }
/** No block for a second. */
bool isPaused (const juce::File& markers) { return ! blocksGoOnWithin (markers, 1000); }

/** No window of the plug-in editor (ours or the plug-in's) is left on the server. */
bool noEditorWindowsLeft (const juce::String& display, const juce::String& pluginWindow)
{
    return findServerWindows (display, VVstPluginEditor::nativeWindowName).empty()
        && findServerWindows (display, pluginWindow).empty();
}

/** The share of the area's pixels that are neither the frame's background nor black (our native
    window's background, where no plug-in draws). */
double drawnShare (const juce::Image& shot, juce::Rectangle<int> area)
{
    int drawn = 0, total = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = shot.getPixelAt (x, y);
            ++total;
            if (differs (p, juce::Colour (frameBackground), 8) && differs (p, juce::Colours::black, 8))
                ++drawn;
        }
    return total > 0 ? (double) drawn / total : 0.0;
}

struct FixtureScenario : Scenario
{
    explicit FixtureScenario (const char* name) : Scenario (name, "1280x800x24") { markers.createDirectory(); }

    /** Starts on the tone with the fixture variant (and the other plug-ins) listed. */
    testing::AssertionResult start (const juce::String& variant = "editor", const std::vector<juce::PluginDescription>& others = {})
    {
        fixture = describePluginFile (fixturePlugin (variant));
        if (! fixture.name.startsWith ("Fixture "))
            return testing::AssertionFailure() << "the fixture " << fixturePlugin (variant).getFullPathName() << " does not load";
        auto listed = others;
        listed.push_back (fixture);
        if (! writeKnownPlugins (folder["profile"], listed))
            return testing::AssertionFailure() << "cannot write the plug-in list";
        // The title bar's close button is the window manager's message.
        if (! createWindowManagerAtoms (display.getName()))
            return testing::AssertionFailure() << "no X server";
        return startOnTone (tone, fixtureToneFrames, fixtureToneDecibels, { "KLANGORN_FIXTURE_MARKERS=" + markers.getFullPathName() });
    }

    /** Opens the fixture from the Processor menu and waits until its editor shows, after the
        framework has replaced the window's native window once. */
    testing::AssertionResult openFixture() { return openPlugin (fixture); }

    /** The same for a listed plug-in with an editor of its own. */
    testing::AssertionResult openPlugin (const juce::PluginDescription& plugin)
    {
        if (! drive->focusWindow ("^Klangorn$"))
            return testing::AssertionFailure() << "the main window takes no focus";
        if (auto opened = openFromProcessorMenu (*drive, plugin, text); ! opened)
            return opened;
        if (! app->waitFor ([&] { return findEditor (display.getName(), plugin.name).isShown() && isOnTop (*app, plugin.name); }))
            return testing::AssertionFailure() << "the fixture's editor does not show:\n" << drive->describe()
                                               << describeServerWindows (display.getName());
        return testing::AssertionSuccess();
    }

    EditorOnServer editor() const { return findEditor (display.getName(), fixture.name); }

    /** Clicks a button of the mouse in the middle of the fixture's window. */
    bool clickInFixture (const char* button)
    {
        const auto centre = editor().plugin.bounds.getCentre();
        return ! centre.isOrigin()
            && drive->xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y), "click", button });
    }

    testing::AssertionResult closedCleanly (const juce::String& how)
    {
        if (! app->waitFor ([&] { return noEditorWindowsLeft (display.getName(), fixtureWindowName) && app->windowBounds (fixture.name).isEmpty(); }))
            return testing::AssertionFailure() << how << ": windows of the editor are left:\n" << drive->describe();
        if (editorCalls (markers).joinIntoString (" ").endsWith ("opened"))
            return testing::AssertionFailure() << how << ": the plug-in's editor was not closed";
        if (! app->isRunning())
            return testing::AssertionFailure() << how << ": the program ended (" << app->wait (0) << ")";
        return testing::AssertionSuccess();
    }

    /** The preset box's text once the probe lists the window's controls (empty after 30 s). */
    juce::String presetShownWhenListed() const
    {
        app->waitFor ([this] { return presetShown().isNotEmpty(); });
        return presetShown();
    }

    juce::String presetShown() const
    {
        return drive->findComponent ([this] (const ProbedComponent& c) { return c.label == "Preset" && c.window == fixture.name; })
            .state["selected"];
    }

    juce::File markers = folder["markers"];
    juce::File tone = folder["media/tone.wav"];
    juce::PluginDescription fixture;
    Texts text { false };
};
} // namespace plugin_editor_scenario

using namespace plugin_editor_scenario;

TEST (KlangornEndToEnd, APluginsOwnEditorShowsFollowsItsSizeAndItsClicksReachThePreview)
{
    FixtureScenario scenario ("plugin-editor-fixture");
    ASSERT_TRUE (scenario.start());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto display = scenario.display.getName();

    // Processor ▸ VST ▸ the fixture: its window, in its colour, at its size inside the frame.
    ASSERT_TRUE (scenario.openFixture());
    auto shown = scenario.editor();
    EXPECT_EQ (shown.plugin.name, fixtureWindowName);
    EXPECT_EQ (shown.frame.bounds.getWidth(), frameSizeFor (fixtureWidth, fixtureHeight).x);
    EXPECT_EQ (shown.frame.bounds.getHeight(), frameSizeFor (fixtureWidth, fixtureHeight).y);
    EXPECT_EQ (shown.native.bounds, juce::Rectangle<int> (shown.frame.bounds.getX() + 1, shown.frame.bounds.getY() + presetBarHeight,
                                                          fixtureWidth, fixtureHeight));
    EXPECT_EQ (shown.plugin.bounds, shown.native.bounds);
    const auto centre = shown.plugin.bounds.getCentre();
    auto shot = screenshotUntil (drive, "fixture-opened", [&] (const juce::Image& s)
                                 { return ! differs (s.getPixelAt (centre.x, centre.y), juce::Colour (fixtureColour), 2); });
    EXPECT_FALSE (differs (shot.getPixelAt (centre.x, centre.y), juce::Colour (fixtureColour), 2));
    EXPECT_EQ (scenario.presetShownWhenListed(), "Default");

    // The plug-in asks for a larger size (its middle button): the frame follows.
    ASSERT_TRUE (scenario.clickInFixture ("2"));
    const auto grown = frameSizeFor (grownWidth, grownHeight);
    ASSERT_TRUE (app.waitFor ([&]
                              {
                                  const auto e = scenario.editor();
                                  return e.frame.bounds.getWidth() == grown.x && e.frame.bounds.getHeight() == grown.y
                                      && e.plugin.bounds.getWidth() == grownWidth && e.native.bounds.getHeight() == grownHeight;
                              }))
        << drive.describe();
    drive.screenshot ("fixture-grown");

    // Playback through the plug-in at its default gain, started with Space in the processor window.
    // Space toggles: it is pressed once the window has the keyboard focus, and once only.
    const auto focusIn = [&] (const XServerWindow& w) { return app.waitFor ([&] { return getFocusWindow (display) == w.id; }); };
    ASSERT_TRUE (drive.focusWindow ("^" + scenario.fixture.name + "$"));
    ASSERT_TRUE (focusIn (scenario.editor().frame));
    ASSERT_TRUE (drive.key ("space"));
    ASSERT_TRUE (app.waitFor ([&] { return isPlaying (scenario.markers); })) << drive.describe();
    const auto toneLevel = (float) juce::Decibels::decibelsToGain (fixtureToneDecibels);
    EXPECT_NEAR (readFixtureOutput (scenario.markers).peak, toneLevel, 0.01f);

    // A click in the plug-in's window sets its gain through its automation calls: the preview
    // follows while it plays, and the preset box leaves "Default".
    ASSERT_TRUE (scenario.clickInFixture ("1"));
    ASSERT_TRUE (app.waitFor ([&]
                              {
                                  const auto out = readFixtureOutput (scenario.markers);
                                  return out.gain == clickedGain && std::abs (out.peak - toneLevel * clickedGain) < 0.01f;
                              }))
        << "gain " << readFixtureOutput (scenario.markers).gain << ", peak " << readFixtureOutput (scenario.markers).peak;
    EXPECT_TRUE (isPlaying (scenario.markers));
    ASSERT_TRUE (app.waitFor ([&] { return scenario.presetShown() == "Last used"; })) << drive.describe();
    drive.screenshot ("fixture-clicked");

    // The plug-in's window took the keyboard focus with the click: keys go to it, and as it takes
    // none, they end there. Space does not pause.
    const auto pluginWindow = scenario.editor().plugin;
    ASSERT_TRUE (focusIn (pluginWindow));
    ASSERT_TRUE (drive.key ("space"));
    juce::Thread::sleep (500);
    EXPECT_EQ (getFocusWindow (display), pluginWindow.id);
    EXPECT_TRUE (isPlaying (scenario.markers));
    // A click on the frame (the button row's free part) gives the focus back to the processor
    // window, where Space reaches the main window's Play/Pause.
    const auto frame = scenario.editor().frame;
    ASSERT_TRUE (drive.xdotool ({ "mousemove", juce::String (frame.bounds.getX() + 10), juce::String (frame.bounds.getBottom() - 10),
                                  "click", "1" }));
    ASSERT_TRUE (focusIn (frame));
    ASSERT_TRUE (drive.key ("space"));
    ASSERT_TRUE (app.waitFor ([&] { return isPaused (scenario.markers); })) << drive.describe();

    // Closed with Close: "Last used" keeps the gain the click set, and the next window loads it.
    ASSERT_TRUE (drive.clickWhenShown ("Close", scenario.fixture.name));
    ASSERT_TRUE (scenario.closedCleanly ("Close"));
    ASSERT_TRUE (scenario.openFixture());
    EXPECT_TRUE (app.waitFor ([&] { return readFixtureOutput (scenario.markers).gain == clickedGain; }))
        << readFixtureOutput (scenario.markers).gain;
    EXPECT_EQ (scenario.presetShownWhenListed(), "Last used");
    ASSERT_TRUE (drive.clickWhenShown ("Close", scenario.fixture.name));
    ASSERT_TRUE (scenario.closedCleanly ("Close"));
}

TEST (KlangornEndToEnd, APressInAPluginsWindowThatTheProgramSeesLateLosesNoClickAndNoFocus)
{
    // The framework reads the pointer's buttons from the server at times (an open pop-up menu
    // does), and then again with the next pointer event it handles. When that is the move into
    // the plug-in's window and the program handles it late, with the button already held there,
    // the framework counts a press on the editor's area whose release only the plug-in gets. The
    // program is stopped while the pointer moves in and presses, as a busy machine holds it up.
    FixtureScenario scenario ("plugin-editor-late-press");
    ASSERT_TRUE (scenario.start());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto display = scenario.display.getName();
    ASSERT_TRUE (scenario.openFixture());
    const auto shown = scenario.editor();
    const auto centre = shown.plugin.bounds.getCentre();

    app.signal (SIGSTOP);
    const bool pressed = drive.xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y), "mousedown", "1" });
    app.signal (SIGCONT);
    ASSERT_TRUE (pressed);
    // The plug-in handles the press in its idle call: it sets its gain and takes the keyboard focus.
    ASSERT_TRUE (app.waitFor ([&] { return readFixtureOutput (scenario.markers).gain == clickedGain; }));
    ASSERT_TRUE (drive.xdotool ({ "mouseup", "1" }));
    EXPECT_EQ (getFocusWindow (display), shown.plugin.id) << "the press in the plug-in's window gave the keyboard back to the frame";
    drive.screenshot ("late-press");

    // One click on Close closes the window: the framework holds no button that was released.
    ASSERT_TRUE (drive.click (drive.waitForComponent ("Close", scenario.fixture.name)));
    EXPECT_TRUE (scenario.closedCleanly ("Close"));
}

TEST (KlangornEndToEnd, EveryWayOfClosingAPluginsEditorClosesItAndLeavesNoWindowBehind)
{
    FixtureScenario scenario ("plugin-editor-closing");
    ASSERT_TRUE (scenario.start());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto display = scenario.display.getName();
    const auto& name = scenario.fixture.name;

    struct Way
    {
        const char* name;
        std::function<bool()> close;
    };
    const Way ways[] = {
        { "Escape", [&] { return drive.focusWindow ("^" + name + "$") && drive.key ("Escape"); } },
        { "the title bar", [&] { return sendCloseRequest (display, name); } },
        { "opening another processor", [&] { return drive.focusWindow ("^Klangorn$") && drive.chooseMenuItem ("Processor", "Amplification"); } },
        // The plug-in destroys its own window (its right button) before the editor is closed.
        { "Close after the plug-in's window went",
          [&]
          {
              return scenario.clickInFixture ("3")
                  && app.waitFor ([&] { return findServerWindows (display, fixtureWindowName).empty(); })
                  && drive.clickWhenShown ("Close", name);
          } },
        { "closing the document",
          [&]
          {
              // The Files list's menu (its right button) on the document's row.
              const auto row = drive.findComponent ([&] (const ProbedComponent& c)
                                                    { return c.label == scenario.tone.getFileName() && c.window == "Klangorn"; });
              const auto closeItem = inMenu ("Close selected file");
              return row.isValid() && drive.focusWindow ("^Klangorn$")
                  && app.waitFor ([&]
                                  {
                                      drive.xdotool ({ "mousemove", juce::String (row.bounds.getCentreX()), juce::String (row.bounds.getCentreY()),
                                                       "click", "3" });
                                      return app.waitFor ([&] { return drive.findComponent (closeItem).isValid(); }, 2000);
                                  })
                  && drive.pickFromPopup (closeItem);
          } },
        { "Apply", [&] { return drive.clickWhenShown ("Apply", name); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        if (app.lines ("file").isEmpty())
        {
            // The document was closed: it is opened again for the next way.
            ASSERT_TRUE (openThroughChooser (app, drive, scenario.tone)) << drive.describe();
            ASSERT_TRUE (app.waitFor ([&] { return isIdle (app); })) << drive.describe();
        }
        ASSERT_TRUE (scenario.openFixture());
        ASSERT_TRUE (way.close()) << drive.describe();
        EXPECT_TRUE (scenario.closedCleanly (way.name));
        drive.screenshot (juce::String ("closed-by-") + juce::String (way.name).replaceCharacter (' ', '-'));
        if (app.windowBounds ("Amplification").getWidth() > 0)
        {
            ASSERT_TRUE (drive.focusWindow ("^Amplification$") && drive.key ("Escape"));
            ASSERT_TRUE (app.waitFor ([&] { return app.windowBounds ("Amplification").isEmpty(); })) << drive.describe();
        }
    }
    ASSERT_TRUE (app.waitFor ([&] { return isIdle (app) && isModified (app); })) << "Apply changed the file:\n" << drive.describe();

    // The batch's plug-in job: its window shows the plug-in's own editor, and "Set for batch job"
    // closes it like the others.
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Batch...")) << drive.describe();
    const auto addButton = [] (const ProbedComponent& c) { return c.label == "Add" && c.kind == "Button" && c.window == "Batch"; };
    ASSERT_TRUE (chooseThroughMenus (drive, addButton, { "Processor", "VST", scenario.fixture.manufacturerName, name }));
    const auto configure = [] (const ProbedComponent& c) { return c.label == "ConfigureButton" && c.kind == "Button" && c.window == "Batch"; };
    ASSERT_TRUE (drive.clickUntil (configure, [&] { return scenario.editor().isShown(); })) << drive.describe();
    EXPECT_TRUE (drive.waitForComponent ("Set for batch job", name).isValid()) << drive.describe();
    drive.screenshot ("batch-job-window");
    ASSERT_TRUE (drive.clickWhenShown ("Set for batch job", name));
    EXPECT_TRUE (scenario.closedCleanly ("Set for batch job"));

    // Quitting with the editor open: the save question (the file was changed), "No", and the
    // program ends cleanly after the plug-in closed its editor.
    ASSERT_TRUE (scenario.openFixture());
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem ("File", "Exit")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return saveQuestionShown (app); })) << drive.describe();
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "No" && c.kind == "Button"; },
                                   [&] { return ! app.isRunning(); }))
        << drive.describe();
    EXPECT_EQ (app.wait (30000), 0) << app.errorOutput();
    EXPECT_EQ (editorCalls (scenario.markers).joinIntoString (" ").fromLastOccurrenceOf (" ", false, false), "closed");
    EXPECT_TRUE (noEditorWindowsLeft (display, fixtureWindowName));
}

//==============================================================================
/** One run of the program in a language at a display scale. */
struct LookCase
{
    bool chinese;
    double scale;

    std::string name() const { return std::string (chinese ? "Chinese" : "English") + "AtScale" + std::to_string ((int) scale); }
};

/** The case as gtest (and so ctest's test names) shows it. */
void PrintTo (const LookCase& lookCase, std::ostream* os) { *os << lookCase.name(); }

class PluginEditorLook : public testing::TestWithParam<LookCase>
{
};

TEST_P (PluginEditorLook, DebianPluginsAndTheFixtureShowTheirOwnDrawingAtTheirOwnPixelSize)
{
    const auto [chinese, scale] = GetParam();
    const juce::String suffix = juce::String (chinese ? "zh" : "en") + "-scale" + juce::String ((int) scale);
    // Twice the screen at scale 2, so that the windows have the same room.
    Scenario scenario ("plugin-editor-look-" + suffix, scale > 1.0 ? "2560x1600x24" : "1280x800x24");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    const auto display = scenario.display.getName();

    struct Plugin
    {
        juce::File file;
        /** The plug-in's own window (its name or class on the server). */
        const char* window;
        juce::PluginDescription description;
    };
    std::vector<Plugin> plugins { { findInstalledPlugin ("compressor-stereo.so"), "lsp-plugins", {} },
                                  { findInstalledPlugin ("3BandEQ-vst.so"), "DISTRHO-3 Band EQ", {} },
                                  { fixturePlugin ("editor"), fixtureWindowName, {} } };
    for (auto& p : plugins)
    {
        KLANGORN_REQUIRE_PLUGIN (p.file);
        p.description = describePluginFile (p.file);
        ASSERT_TRUE (p.description.name.isNotEmpty()) << p.file.getFullPathName();
    }
    std::vector<juce::PluginDescription> descriptions;
    for (auto& p : plugins)
        descriptions.push_back (p.description);
    ASSERT_TRUE (writeKnownPlugins (scenario.folder["profile"], descriptions));

    juce::StringArray environment { "KLANGORN_DISPLAY_SCALE=" + juce::String (scale) };
    if (chinese)
        environment.add ("LC_ALL=zh_CN.UTF-8");
    ASSERT_TRUE (scenario.startOnTone (scenario.folder["media/tone.wav"], sampleRate, -12.0, environment));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    drive.setDisplayScale (scale);
    const Texts text (chinese);

    for (auto& p : plugins)
    {
        SCOPED_TRACE (p.description.name);
        const auto& name = p.description.name;
        ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
        ASSERT_TRUE (openFromProcessorMenu (drive, p.description, text));
        ASSERT_TRUE (app.waitFor ([&] { return findEditor (display, name).isShown() && isOnTop (app, name); })) << drive.describe();
        const auto shown = findEditor (display, name);
        EXPECT_TRUE (shown.plugin.name == p.window || shown.plugin.className == p.window) << shown.plugin.name;

        // Scale 1 whatever the display's: the frame is the plug-in's pixels plus the bars.
        const auto expected = frameSizeFor (shown.plugin.bounds.getWidth(), shown.plugin.bounds.getHeight());
        EXPECT_EQ (shown.frame.bounds.getWidth(), expected.x);
        EXPECT_EQ (shown.frame.bounds.getHeight(), expected.y);
        EXPECT_EQ (shown.native.bounds.withZeroOrigin(), shown.plugin.bounds.withZeroOrigin());

        // The editor area shows the plug-in's drawing; the frame's texts are the program's language.
        // Once drawn, the picture is kept when the display has settled (two grabs alike: the menus
        // it was chosen from are painted over).
        const auto area = shown.native.bounds;
        juce::Image previous;
        const auto shot = screenshotUntil (drive, juce::File::createLegalFileName (name) + "-" + suffix, [&] (const juce::Image& s)
                                           {
                                               const bool settled = previous.isValid() && changedShare (previous, s, s.getBounds()) == 0.0;
                                               previous = s.createCopy();
                                               return drawnShare (s, area) > 0.5 && settled;
                                           });
        EXPECT_GT (drawnShare (shot, area), 0.5);
        EXPECT_TRUE (drive.waitForComponent (text ("Close"), name).isValid()) << drive.describe();
        EXPECT_TRUE (drive.waitForComponent (text ("Apply"), name).isValid()) << drive.describe();

        ASSERT_TRUE (drive.clickWhenShown (text ("Close"), name));
        ASSERT_TRUE (app.waitFor ([&] { return noEditorWindowsLeft (display, p.window) && app.windowBounds (name).isEmpty(); }))
            << drive.describe();
        EXPECT_TRUE (app.isRunning());
    }
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    ASSERT_TRUE (drive.chooseMenuItem (text ("File"), text ("Exit"))) << drive.describe();
    EXPECT_EQ (app.wait (30000), 0) << app.errorOutput();
}

INSTANTIATE_TEST_SUITE_P (KlangornEndToEnd, PluginEditorLook,
                          testing::Values (LookCase { false, 1.0 }, LookCase { true, 1.0 }, LookCase { false, 2.0 }, LookCase { true, 2.0 }));

//==============================================================================
namespace plugin_preview_scenario
{
constexpr int second = sampleRate;
/** Kept off the selection's edges: the crossfades there, a device block and a report's timing. */
constexpr int margin = second / 10;
const juce::Range<juce::int64> selected (2 * second, 3 * second);
const float toneLevel = (float) juce::Decibels::decibelsToGain (fixtureToneDecibels);

/** Types a text into a field of the main window's transport bar. */
testing::AssertionResult typeIntoTransport (KlangornProcess& app, KlangornDriver& drive, const juce::String& field, const juce::String& text)
{
    const auto isField = [&] (const ProbedComponent& c) { return c.label == field && c.window == "Klangorn"; };
    // The field typed before closes its editor first: the probe would show it as this one's.
    if (! app.waitFor ([&] { return ! hasFocusedTextEditor (app, "Klangorn"); }))
        return testing::AssertionFailure() << "a field of the transport bar stays in edit:\n" << drive.describe();
    if (drive.clickUntil (isField, [&] { return hasFocusedTextEditor (app, "Klangorn"); }) && drive.key ("ctrl+a") && drive.type (text)
        && drive.key ("Return"))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the field " << field << " takes no text:\n" << drive.describe();
}

/** Selects 2 s to 3 s and puts the play head at 1 s, through the transport bar's fields. */
testing::AssertionResult selectAndPlaceThePlayHead (KlangornProcess& app, KlangornDriver& drive)
{
    if (auto typed = selectRange (app, drive, (int) (selected.getStart() / second), (int) (selected.getEnd() / second), second); ! typed)
        return typed;
    const auto position = [&] { return app.component ("TimeDisplay", "Klangorn", "Label").state["text"]; };
    if (auto typed = typeIntoTransport (app, drive, "TimeDisplay", "1"); ! typed)
        return typed;
    if (! app.waitFor ([&] { return position() == "0:01.000"; }))
        return testing::AssertionFailure() << "the play head shows " << position();
    return testing::AssertionSuccess();
}

/** Plays from the play head with one click of the main window's play button, gathers the probe's
    pieces until they pass 4 s, and pauses with one more: the button toggles playback, so a click
    repeated while a slow start or pause is on its way would undo the first. */
std::vector<HeardPiece> playThroughTheSelection (KlangornProcess& app, KlangornDriver& drive)
{
    std::vector<HeardPiece> heard;
    juce::int64 last = 0;
    takeHeardPieces (app, last);   // those of an earlier play
    const auto gather = [&]
    {
        for (const auto& piece : takeHeardPieces (app, last))
            heard.push_back (piece);
        return ! heard.empty() && heard.back().frames.getEnd() > selected.getEnd() + second;
    };
    const auto isPlaying = [&] { return app.component ("play", "Klangorn", "Button").state["toggled"] == "1"; };
    const auto play = drive.findComponent ([] (const ProbedComponent& c) { return c.label == "play" && c.window == "Klangorn"; });
    if (! play.isValid() || ! drive.click (play) || ! app.waitFor (gather, 60000))
        return {};
    if (! drive.click (play) || ! app.waitFor ([&] { gather(); return ! isPlaying(); }))
        return {};
    return heard;
}

/** The peaks of the pieces whose frames lie within the range, all of them. */
std::vector<float> peaksWithin (const std::vector<HeardPiece>& heard, juce::Range<juce::int64> range)
{
    std::vector<float> peaks;
    for (const auto& h : heard)
        if (range.contains (h.frames))
            peaks.push_back (h.peak);
    return peaks;
}

juce::String describeHeard (const std::vector<HeardPiece>& heard)
{
    juce::String text;
    for (const auto& h : heard)
        text << h.frames.getStart() << "-" << h.frames.getEnd() << ": " << h.peak << "\n";
    return text;
}
} // namespace plugin_preview_scenario

using namespace plugin_preview_scenario;

TEST (KlangornEndToEnd, APluginsPreviewChangesOnlyTheSelectionAndEndsOnTheOriginal)
{
    // The fixture at a quarter of its gain (its click), previewed from 1 s through a selection of
    // 2 s to 3 s: it is fed the selection's frames and no others, and what the device plays is
    // the tone outside the selection and a quarter of it inside. Then a reverb, whose tail would
    // ring on past the selection's end: after it the tone plays as it is, as Apply leaves it.
    const auto reverbFile = findInstalledPlugin ("DragonflyHallReverb-vst.so");
    KLANGORN_REQUIRE_PLUGIN (reverbFile);
    const auto reverb = describePluginFile (reverbFile);
    FixtureScenario scenario ("plugin-preview-selection");
    ASSERT_TRUE (scenario.start ("editor", { reverb }));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (selectAndPlaceThePlayHead (app, drive));

    ASSERT_TRUE (scenario.openFixture());
    ASSERT_TRUE (scenario.clickInFixture ("1"));
    ASSERT_TRUE (app.waitFor ([&] { return readFixtureOutput (scenario.markers).gain == clickedGain; })) << drive.describe();
    const auto framesBefore = readFixtureOutput (scenario.markers).frames;
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    auto heard = playThroughTheSelection (app, drive);
    ASSERT_FALSE (heard.empty()) << drive.describe();
    drive.screenshot ("fixture-previewed");

    // Every piece heard inside one part of the play shows that part's level; each part has some.
    struct Part
    {
        const char* name;
        juce::Range<juce::int64> frames;
        float level;
    };
    const Part parts[] = { { "before the selection", { second + margin, selected.getStart() - margin }, toneLevel },
                           { "in the selection", { selected.getStart() + margin, selected.getEnd() - margin }, toneLevel * clickedGain },
                           { "after the selection", { selected.getEnd() + margin, selected.getEnd() + second }, toneLevel } };
    for (const auto& part : parts)
    {
        const auto peaks = peaksWithin (heard, part.frames);
        EXPECT_GE (peaks.size(), 2u) << part.name << "\n" << describeHeard (heard);
        for (auto peak : peaks)
            EXPECT_NEAR (peak, part.level, 0.01f) << part.name << "\n" << describeHeard (heard);
    }
    // The plug-in was fed the selection once, frame for frame.
    EXPECT_TRUE (app.waitFor ([&] { return readFixtureOutput (scenario.markers).frames - framesBefore == selected.getLength(); }))
        << readFixtureOutput (scenario.markers).frames - framesBefore << " frames processed";
    ASSERT_TRUE (drive.clickWhenShown ("Close", scenario.fixture.name));
    ASSERT_TRUE (scenario.closedCleanly ("Close"));

    // The reverb at its defaults changes the selection; from its end on the tone plays unchanged.
    ASSERT_TRUE (typeIntoTransport (app, drive, "TimeDisplay", "1"));
    ASSERT_TRUE (scenario.openPlugin (reverb));
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$"));
    heard = playThroughTheSelection (app, drive);
    ASSERT_FALSE (heard.empty()) << drive.describe();
    drive.screenshot ("reverb-previewed");
    const auto inside = peaksWithin (heard, { selected.getStart() + margin, selected.getEnd() - margin });
    ASSERT_GE (inside.size(), 2u) << describeHeard (heard);
    // It lowers most of the selection and raises some: some piece is off the tone's level.
    EXPECT_TRUE (std::any_of (inside.begin(), inside.end(), [] (float peak) { return std::abs (peak - toneLevel) > 0.01f; }))
        << describeHeard (heard);
    const auto after = peaksWithin (heard, { selected.getEnd() + margin, selected.getEnd() + second });
    EXPECT_GE (after.size(), 2u) << describeHeard (heard);
    for (auto peak : after)
        EXPECT_NEAR (peak, toneLevel, 0.002f) << describeHeard (heard);
    ASSERT_TRUE (drive.clickWhenShown ("Close", reverb.name));
}

TEST (KlangornEndToEnd, AValueTypedForAPluginWhileItPlaysReachesItAsTheFinalValueOnly)
{
    // The fixture without an editor of its own gets the parameter list; its gain is typed in
    // decibels while the preview plays. The plug-in notes every value written to it while it is
    // prepared to play: the search for the typed text tries none of them there.
    FixtureScenario scenario ("plugin-typed-value");
    ASSERT_TRUE (scenario.start ("pass"));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto& name = scenario.fixture.name;
    ASSERT_TRUE (openFromProcessorMenu (drive, scenario.fixture, scenario.text));
    const auto isSlider = [&] (const ProbedComponent& c) { return c.kind == "Slider" && c.window == name; };
    const auto slider = drive.waitForComponent (isSlider);
    ASSERT_TRUE (slider.isValid()) << drive.describe();

    // One click: the button toggles playback, so a click repeated while a slow start is on its way
    // would stop it again.
    const auto play = drive.waitForComponent ([] (const ProbedComponent& c) { return c.label == "play" && c.window == "Klangorn"; });
    ASSERT_TRUE (play.isValid() && drive.click (play)
                 && app.waitFor ([&] { return app.lines ("output").joinIntoString ("").contains ("peak=0.5"); }, 60000))
        << drive.describe();
    const auto writes = scenario.markers.getChildFile (name + ".writes");
    writes.deleteFile();

    // The value box right of the slider: one click edits it.
    const juce::Point<int> box (slider.bounds.getRight() + 6 + VGenericPluginEditor::valueWidth / 2, slider.bounds.getCentreY());
    ASSERT_TRUE (drive.clickUntil (name, box, [&] { return hasFocusedTextEditor (app, name); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type ("-12") && drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return std::abs (drive.findComponent (isSlider).state["value"].getDoubleValue() - 0.2512) < 0.001; }))
        << drive.describe();
    drive.screenshot ("value-typed");

    const auto written = juce::StringArray::fromLines (writes.loadFileAsString().trim());
    ASSERT_FALSE (written.isEmpty());
    for (const auto& value : written)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (value.getDoubleValue()), -12.0, 0.005) << written.joinIntoString (" ");
}

TEST (KlangornEndToEnd, APresetIsLoadedWheneverChosenAndAnyChangeAfterItShowsLastUsed)
{
    // The fixture's wheel halves its gain and tells the host only through "update display"; its
    // left button sets the gain through the automation calls. Either change after "Default" or a
    // preset shows "Last used", and the preset chosen again is loaded again.
    FixtureScenario scenario ("plugin-presets");
    ASSERT_TRUE (scenario.start());
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    const auto& name = scenario.fixture.name;
    const auto gain = [&] { return readFixtureOutput (scenario.markers).gain; };
    const auto isPresetBox = [&] (const ProbedComponent& c) { return c.kind == "ComboBox" && c.label == "Preset" && c.window == name; };
    const auto entry = [&] (const juce::String& text)
    { return [text, name] (const ProbedComponent& c) { return c.label == text && c.window != name && c.kind != "ComboBox"; }; };

    ASSERT_TRUE (scenario.openFixture());
    ASSERT_EQ (scenario.presetShownWhenListed(), "Default");
    ASSERT_TRUE (scenario.clickInFixture ("4"));
    ASSERT_TRUE (app.waitFor ([&] { return gain() == 0.5f; })) << gain();
    EXPECT_TRUE (app.waitFor ([&] { return scenario.presetShown() == "Last used"; })) << drive.describe();
    drive.screenshot ("display-updated");

    // Saved as "Half": the chooser opens in the preset folder; only the name is typed.
    const auto chooserName = [] (const ProbedComponent& c) { return c.kind == "TextEditor" && c.window.startsWith ("Save Preset"); };
    ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == "saveAs" && c.window == name; },
                                   [&] { return drive.findComponent (chooserName).isValid(); }))
        << drive.describe();
    const auto chooserWindow = drive.findComponent (chooserName).window;
    ASSERT_TRUE (drive.clickUntil (chooserName, [&] { return hasFocusedTextEditor (app, chooserWindow); })) << drive.describe();
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type ("Half") && drive.key ("Return"));
    ASSERT_TRUE (app.waitFor ([&] { return scenario.presetShown() == "Half"; })) << drive.describe();

    // The plug-in's own click: "Last used"; "Half" chosen again loads it.
    ASSERT_TRUE (scenario.clickInFixture ("1"));
    ASSERT_TRUE (app.waitFor ([&] { return gain() == clickedGain; })) << gain();
    EXPECT_TRUE (app.waitFor ([&] { return scenario.presetShown() == "Last used"; })) << drive.describe();
    ASSERT_TRUE (drive.chooseFromPopup (isPresetBox, entry ("Half"))) << drive.describe();
    EXPECT_TRUE (app.waitFor ([&] { return gain() == 0.5f; })) << gain();
    EXPECT_EQ (scenario.presetShown(), "Half");
    drive.screenshot ("preset-chosen-again");

    // A change the plug-in reports only through "update display" leaves the preset's name too.
    ASSERT_TRUE (scenario.clickInFixture ("4"));
    ASSERT_TRUE (app.waitFor ([&] { return gain() == 0.25f; })) << gain();
    EXPECT_TRUE (app.waitFor ([&] { return scenario.presetShown() == "Last used"; })) << drive.describe();
    ASSERT_TRUE (drive.clickWhenShown ("Close", name));
    ASSERT_TRUE (scenario.closedCleanly ("Close"));
}
