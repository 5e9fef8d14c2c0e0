// End to end: Tab through the Preferences' General page, the file chooser and the main window with
// real keys. Each stop is a control the user sees, outlined in the focus colour on the screen: the
// General page's number fields once passed the focus to their hidden 1-pixel value boxes (and to
// the page and two zero-sized buttons), and the chooser's file list took the focus unmarked.
#include "ScenarioSupport.h"

#include <algorithm>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The focused control as the probe lists it (label, kind, window), or an invalid one. */
ProbedComponent focused (const KlangornProcess& app)
{
    const auto focus = app.lines ("focus");
    if (focus.size() != 1)
        return {};
    const auto f = juce::StringArray::fromTokens (focus[0], "\t", {});
    for (auto& c : app.components())
        if (c.label == f[1] && c.kind == f[2] && focus[0].endsWith ("\twindow=" + c.window))
            return c;
    return { f[f.size() - 1].fromFirstOccurrenceOf ("window=", false, false), f[1], f[2], {}, {} };
}

/** Pixels in the focus colour in the band just inside and outside a control's edge. */
int outlinePixels (const juce::Image& shot, juce::Rectangle<int> bounds)
{
    int found = 0;
    const auto outer = bounds.expanded (2), inner = bounds.reduced (3);
    for (int y = outer.getY(); y < outer.getBottom(); ++y)
        for (int x = outer.getX(); x < outer.getRight(); ++x)
            if (! inner.contains (x, y) && juce::isPositiveAndBelow (x, shot.getWidth()) && juce::isPositiveAndBelow (y, shot.getHeight())
                && ! differs (shot.getPixelAt (x, y), focusOutlineColour, channelTolerance))
                ++found;
    return found;
}

/** Takes screenshots until the focused control shows an outline of at least its perimeter. */
bool showsOutline (KlangornDriver& drive, const ProbedComponent& control, const juce::String& step)
{
    const auto needed = control.bounds.getWidth() + control.bounds.getHeight();
    const auto shot = screenshotUntil (drive, step, [&] (const juce::Image& image) { return outlinePixels (image, control.bounds) >= needed; });
    return shot.isValid() && outlinePixels (shot, control.bounds) >= needed;
}
} // namespace

TEST (KlangornEndToEnd, TabOutlinesEveryStopOfTheGeneralPreferences)
{
    Scenario scenario ("focus-outline-general");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // The General page, clicked on its background (which gives it the focus), then Tab: the three
    // number fields in turn and round again, each outlined.
    constexpr const char* preferences = "Preferences";
    ASSERT_TRUE (drive.keyUntil ("ctrl+comma", [&] { return ! app.windowBounds (preferences).isEmpty(); })) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (preferences));
    const auto window = app.windowBounds (preferences);
    const juce::Point<int> background (window.getCentreX(), window.getBottom() - 60);
    // The window's panel has the focus when it opens; the page (unnamed) takes it on the click.
    ASSERT_TRUE (drive.clickUntil (preferences, background, [&] { const auto c = focused (app); return c.window == preferences && c.label.isEmpty(); }))
        << drive.describe();

    const juce::StringArray fields { "Edit Crossfade Time", "Delete Crossfade Time", "Zoom Sensitivity" };
    for (int press = 0; press < 4; ++press)
    {
        const auto expected = fields[press % fields.size()];
        ASSERT_TRUE (drive.key ("Tab"));
        ASSERT_TRUE (app.waitFor ([&] { return focused (app).label == expected; }))
            << "Tab " << press + 1 << " stops at " << focused (app).label << " (" << focused (app).kind << ")\n" << drive.describe();
        const auto control = focused (app);
        EXPECT_EQ (control.kind, "Slider");
        EXPECT_TRUE (showsOutline (drive, control, "general-tab-" + juce::String (press + 1)))
            << expected << " at " << control.bounds.toString() << " shows no focus outline";
    }
    ASSERT_TRUE (drive.key ("Escape"));
    EXPECT_TRUE (app.waitFor ([&] { return app.windowBounds (preferences).isEmpty(); })) << drive.describe();
}

TEST (KlangornEndToEnd, TabOutlinesTheChoosersFileList)
{
    Scenario scenario ("focus-outline-chooser");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;

    // The Open chooser: Tab from its name box reaches the file list, which is outlined.
    constexpr const char* chooser = "Open Audio File";
    ASSERT_TRUE (drive.keyUntil ("ctrl+o", [&] { return ! app.windowBounds (chooser).isEmpty(); })) << drive.describe();
    ASSERT_TRUE (drive.waitForWindowMapped (chooser));
    const auto isList = [&] { const auto c = focused (app); return c.window == chooser && c.state["rows"].isNotEmpty(); };
    for (int press = 0; press < 8 && ! isList(); ++press)
    {
        ASSERT_TRUE (drive.key ("Tab"));
        app.waitFor ([&] { return isList(); }, 1000);
    }
    ASSERT_TRUE (isList()) << drive.describe();
    const auto list = focused (app);
    EXPECT_TRUE (showsOutline (drive, list, "chooser-list")) << "the file list at " << list.bounds.toString() << " shows no focus outline";
    ASSERT_TRUE (drive.key ("Escape"));
}

TEST (KlangornEndToEnd, TabOutlinesEveryStopOfTheMainWindow)
{
    // Each stop of Tab and of Shift+Tab, round the whole window, is a control drawn with the focus
    // outline. The Metadata panel's read-only Name and Location fields took the focus unmarked
    // (read-only fields were drawn without the outline), and so did the Files list, the first stop
    // of a fresh window; Shift+Tab from a transport field stopped at the transport bar itself.
    Scenario scenario ("focus-outline-main");
    const auto tone = scenario.folder["media/tone.wav"];
    ASSERT_TRUE (scenario.startOnTone (tone, sampleRate, -12.0));
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (drive.focusWindow ("^Klangorn$")) << drive.describe();

    const auto stopOf = [] (const ProbedComponent& c) { return c.label + "/" + c.kind + "@" + c.bounds.toString(); };
    for (const bool back : { false, true })
    {
        const juce::String key = back ? "shift+Tab" : "Tab";
        juce::StringArray stops;
        for (int press = 0; press < 60; ++press)
        {
            const auto before = stopOf (focused (app));
            ASSERT_TRUE (drive.key (key));
            ASSERT_TRUE (app.waitFor ([&] { return focused (app).isValid() && stopOf (focused (app)) != before; }))
                << key << " " << press + 1 << " left the focus at " << before << "\n" << drive.describe();
            const auto control = focused (app);
            if (stops.contains (stopOf (control)))
                break;   // round again
            stops.add (stopOf (control));
            EXPECT_EQ (control.window, "Klangorn") << key << " " << press + 1 << " stops at " << stopOf (control);
            // A stop the probe does not list as a control shows nothing to outline.
            EXPECT_FALSE (control.bounds.isEmpty()) << key << " " << press + 1 << " stops at " << stopOf (control);
            EXPECT_TRUE (showsOutline (drive, control, "main-" + key + "-" + juce::String (press + 1)))
                << key << " " << press + 1 << " stops at " << stopOf (control) << ", which shows no focus outline";
        }
        for (const juce::String label : { "fileList", "locationEditor", "Selection Start", "Selection End" })
            EXPECT_TRUE (std::any_of (stops.begin(), stops.end(), [&] (const juce::String& stop) { return stop.startsWith (label + "/"); }))
                << key << " never reached " << label << ": " << stops.joinIntoString (", ");
    }

    // Return in a transport field leaves the field focused, and outlined.
    ASSERT_TRUE (typeIntoField (app, drive, "Selection Start", "0")) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return focused (app).label == "Selection Start" && focused (app).kind == "Label"; }))
        << "after Return the focus is at " << focused (app).label << " (" << focused (app).kind << ")\n" << drive.describe();
    const auto field = focused (app);
    EXPECT_TRUE (showsOutline (drive, field, "main-return")) << "Selection Start at " << field.bounds.toString() << " shows no focus outline";

    // Tab and Shift+Tab while typing in a transport field commit the entry, as Return does, and go
    // on to the neighbouring field with its editor open and outlined, where the next keys are typed.
    // The focus once went to no control, and the next Tab to the Files list.
    ASSERT_TRUE (drive.clickUntil ([] (const ProbedComponent& c) { return c.label == "Selection Start" && c.window == "Klangorn"; },
                                   [&] { return hasFocusedTextEditor (app, "Klangorn"); }))
        << drive.describe();
    struct Step
    {
        const char* typed;
        const char* key;
        const char* reached;
        const char* selection;
    };
    const Step steps[] = { { "0.5", "Tab", "Selection End", "22050-22050" },
                           { "0.75", "Tab", "Selection Length", "22050-33075" },
                           { "0.1", "shift+Tab", "Selection End", "22050-26460" } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.typed) + " " + step.key);
        ASSERT_TRUE (drive.key ("ctrl+a") && drive.type (step.typed) && drive.key (step.key));
        EXPECT_TRUE (app.waitFor ([&] { return selection (app) == step.selection; })) << "the selection is " << selection (app);
        ASSERT_TRUE (app.waitFor ([&] { return focused (app).label == step.reached && hasFocusedTextEditor (app, "Klangorn"); }))
            << "the focus is at " << focused (app).label << " (" << focused (app).kind << ")\n" << drive.describe();
        const auto reached = focused (app);
        EXPECT_TRUE (showsOutline (drive, reached, "main-typed-" + juce::String (step.key) + "-" + step.reached))
            << step.reached << " at " << reached.bounds.toString() << " shows no focus outline";
    }
    // Escape still drops what was typed, and leaves the field focused.
    ASSERT_TRUE (drive.key ("ctrl+a") && drive.type ("0.9") && drive.key ("Escape"));
    EXPECT_TRUE (app.waitFor ([&] { return focused (app).label == "Selection End" && focused (app).kind == "Label"; }))
        << "after Escape the focus is at " << focused (app).label << " (" << focused (app).kind << ")";
    EXPECT_EQ (selection (app), "22050-26460");

    // Off the ends of the row the typed key goes where it goes from the field at rest.
    const auto closeFocusedEditor = [&]
    {
        const auto label = focused (app).label;
        if (hasFocusedTextEditor (app, "Klangorn") && (label.startsWith ("Selection ") || label.startsWith ("View Scope ")))
            ASSERT_TRUE (drive.key ("Escape") && app.waitFor ([&] { return ! hasFocusedTextEditor (app, "Klangorn"); }));
    };
    struct Edge
    {
        const char* field;
        const char* key;
        const char* typed;
        const char* selection;
    };
    for (const auto& edge : { Edge { "Selection Length", "Tab", "0.2", "22050-30870" }, Edge { "Selection Start", "shift+Tab", "0.4", "17640-30870" } })
    {
        SCOPED_TRACE (juce::String (edge.key) + " from " + edge.field);
        ASSERT_TRUE (typeIntoField (app, drive, edge.field, "0.3")) << drive.describe();
        ASSERT_TRUE (app.waitFor ([&] { return focused (app).label == edge.field && focused (app).kind == "Label"; })) << drive.describe();
        ASSERT_TRUE (drive.key (edge.key));
        ASSERT_TRUE (app.waitFor ([&] { return focused (app).isValid() && focused (app).label != edge.field; })) << drive.describe();
        const auto atRest = focused (app);
        closeFocusedEditor();

        ASSERT_TRUE (drive.clickUntil ([&] (const ProbedComponent& c) { return c.label == edge.field && c.window == "Klangorn"; },
                                       [&] { return hasFocusedTextEditor (app, "Klangorn") && focused (app).label == edge.field; }))
            << drive.describe();
        ASSERT_TRUE (drive.key ("ctrl+a") && drive.type (edge.typed) && drive.key (edge.key));
        EXPECT_TRUE (app.waitFor ([&] { return selection (app) == edge.selection; })) << "the selection is " << selection (app);
        ASSERT_TRUE (app.waitFor ([&] { return focused (app).label == atRest.label && focused (app).kind == atRest.kind; }))
            << "the focus is at " << focused (app).label << " (" << focused (app).kind << "), not at " << atRest.label << "\n"
            << drive.describe();
        EXPECT_TRUE (showsOutline (drive, focused (app), "main-typed-" + juce::String (edge.key) + "-" + atRest.label))
            << atRest.label << " shows no focus outline";
        closeFocusedEditor();
    }
}
