#include "KlangornDriver.h"

#include <regex>

namespace klangorn::test
{
namespace
{
constexpr int dragSteps = 8;
constexpr int retryMs = 1000;
} // namespace

KlangornDriver::KlangornDriver (const juce::String& displayName, KlangornProcess& process, const juce::String& scenario)
    : display (displayName), app (process), folder (getArtifactsFolder().getChildFile (scenario)),
      startMs (juce::Time::getMillisecondCounter())
{
    folder.deleteRecursively();
    folder.createDirectory();
}

juce::File KlangornDriver::getArtifactsFolder()
{
    const auto named = juce::SystemStats::getEnvironmentVariable ("KLANGORN_E2E_ARTIFACTS", {});
    if (juce::File::isAbsolutePath (named))
        return juce::File (named);
    // The executables are in <build>/bin.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getSiblingFile ("e2e-artifacts");
}

void KlangornDriver::log (const juce::String& text)
{
    folder.getChildFile ("actions.log")
        .appendText (juce::String (juce::Time::getMillisecondCounter() - startMs) + " ms\t" + text + "\n");
}

bool KlangornDriver::xdotool (const juce::StringArray& arguments, int timeoutMs)
{
    log ("xdotool " + arguments.joinIntoString (" "));
    juce::StringArray command { "env", "DISPLAY=" + display, "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess tool;
    return tool.start (command, 0) && tool.waitForProcessToFinish (timeoutMs) && tool.getExitCode() == 0;
}

bool KlangornDriver::click (juce::Point<int> p)
{
    // No --sync: it waits for a movement, and there is none when the pointer is there already.
    return xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "click", "1" });
}

bool KlangornDriver::rightClick (juce::Point<int> p)
{
    return xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "click", "3" });
}

bool KlangornDriver::wheel (juce::Point<int> p, int notches)
{
    // X reports the wheel as buttons 4 (back) and 5 (on).
    return notches == 0
        || xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "click", "--repeat", juce::String (std::abs (notches)),
                      notches > 0 ? "5" : "4" });
}

bool KlangornDriver::drag (juce::Point<int> from, juce::Point<int> to)
{
    bool ok = xdotool ({ "mousemove", "--sync", coordinate (from.x), coordinate (from.y), "mousedown", "1" });
    for (int i = 1; ok && i <= dragSteps; ++i)
    {
        const auto p = from + (to - from) * i / dragSteps;
        ok = xdotool ({ "mousemove", "--sync", coordinate (p.x), coordinate (p.y) });
    }
    return xdotool ({ "mouseup", "1" }) && ok;
}

bool KlangornDriver::dragUntil (juce::Point<int> from, juce::Point<int> to, const std::function<bool()>& done, int timeoutMs)
{
    // A window mapped a moment ago can miss the first press: drag again until it has had its effect.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
        if (drag (from, to) && app.waitFor (done, retryMs * 2))
            return true;
    return done();
}

bool KlangornDriver::type (const juce::String& text)
{
    // "--": a text starting with a minus sign is typed, not read as an option.
    return xdotool ({ "type", "--delay", "20", "--", text });
}

bool KlangornDriver::key (const juce::String& keys)
{
    return xdotool ({ "key", keys });
}

bool KlangornDriver::keyUntil (const juce::String& keys, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
        if (done() || (key (keys) && app.waitFor (done, retryMs * 2)))
            return true;
    return done();
}

bool KlangornDriver::focusWindow (const juce::String& nameRegex)
{
    if (! xdotool ({ "search", "--sync", "--onlyvisible", "--name", nameRegex, "windowfocus", "--sync" }))
        return false;
    // The X server has moved its focus; the program moves its own only when it reads the focus
    // event, and until then a key goes to the control it had focused, in whichever window. A report
    // taken after the move must show a control of that window focused, or none (keys then go to
    // the window the X server sends them to). The name is matched as xdotool matches it: an
    // extended regular expression, ignoring case.
    const auto movedAt = juce::Time::currentTimeMillis();
    const std::regex name (nameRegex.toStdString(), std::regex::extended | std::regex::icase);
    juce::String reported;
    const auto focusedThere = [&]
    {
        juce::int64 taken = 0;
        reported = {};
        for (auto& line : app.readProbe())
        {
            if (line.startsWith ("taken\t"))
                taken = line.fromFirstOccurrenceOf ("\t", false, false).getLargeIntValue();
            else if (line.startsWith ("focus\t"))
                reported = line.fromLastOccurrenceOf ("\twindow=", false, false);
        }
        return taken > movedAt && (reported.isEmpty() || std::regex_search (reported.toStdString(), name));
    };
    if (app.waitFor (focusedThere))
        return true;
    log ("the program's focus is in " + reported + ", not in " + nameRegex);
    return false;
}

ProbedComponent KlangornDriver::findComponent (const std::function<bool (const ProbedComponent&)>& matches) const
{
    for (auto& c : app.components())
        if (matches (c) && ! c.bounds.isEmpty())
            return c;
    return {};
}

ProbedComponent KlangornDriver::waitForComponent (const std::function<bool (const ProbedComponent&)>& matches, int timeoutMs)
{
    ProbedComponent found;
    app.waitFor ([&] { return (found = findComponent (matches)).isValid(); }, timeoutMs);
    return found;
}

ProbedComponent KlangornDriver::waitForComponent (const juce::String& label, const juce::String& window, int timeoutMs)
{
    return waitForComponent ([&] (const ProbedComponent& c) { return c.label == label && (window.isEmpty() || c.window == window); },
                             timeoutMs);
}

bool KlangornDriver::clickWhenShown (const juce::String& label, const juce::String& window, int timeoutMs)
{
    return click (waitForComponent (label, window, timeoutMs));
}

bool KlangornDriver::chooseMenuItem (const juce::String& menu, const juce::String& item)
{
    // The menu bar's items and a pop-up menu's items are known by their accessible titles; a
    // pop-up menu is a window of its own.
    juce::String barWindow;
    const auto inBar = [&] (const ProbedComponent& c)
    {
        const bool found = c.label == menu && c.kind == "Component";
        if (found)
            barWindow = c.window;
        return found;
    };
    const auto inPopup = [&] (const ProbedComponent& c) { return c.label == item && c.window != barWindow; };
    const auto popupShown = [&]
    {
        for (auto& c : app.components())
            if (inPopup (c))
                return true;
        return false;
    };
    return openAndPick ([&] { return clickUntil (inBar, popupShown); }, inPopup);
}

bool KlangornDriver::openAndPick (const std::function<bool()>& open, const std::function<bool (const ProbedComponent&)>& entry)
{
    constexpr int attempts = 3;
    for (int i = 0; i < attempts; ++i)
    {
        bool closedUnpressed = false;
        if (! open())
            return false;
        if (pickFromPopup (entry, 30000, &closedUnpressed))
            return true;
        if (! closedUnpressed)
            return false;
        log ("the menu closed before its entry was pressed: opened again");
    }
    return false;
}

bool KlangornDriver::chooseFromPopup (const std::function<bool (const ProbedComponent&)>& opener,
                                      const std::function<bool (const ProbedComponent&)>& entry)
{
    // The click that opens the pop-up can be lost like any other: it is repeated until the entry
    // is listed, and only then is the entry picked.
    return openAndPick ([&] { return clickUntil (opener, [&] { return findComponent (entry).isValid(); }); }, entry);
}

bool KlangornDriver::clickUntil (const std::function<bool (const ProbedComponent&)>& matches,
                                 const std::function<bool()>& done, int timeoutMs)
{
    return clickWithUntil ([this] (juce::Point<int> p) { return click (p); }, matches, done, timeoutMs);
}

bool KlangornDriver::rightClickUntil (const std::function<bool (const ProbedComponent&)>& matches,
                                      const std::function<bool()>& done, int timeoutMs)
{
    return clickWithUntil ([this] (juce::Point<int> p) { return rightClick (p); }, matches, done, timeoutMs);
}

bool KlangornDriver::clickWithUntil (const std::function<bool (juce::Point<int>)>& clickAt,
                                     const std::function<bool (const ProbedComponent&)>& matches,
                                     const std::function<bool()>& done, int timeoutMs)
{
    // A click can go unnoticed (a window mapped a moment ago; a pop-up menu, which ignores a
    // release in its first quarter second and polls the mouse buttons): click again until the
    // click has had its effect.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // The effect may come late, after the control has gone: both are waited for.
        ProbedComponent target;
        app.waitFor ([&] { return done() || (target = findComponent (matches)).isValid(); },
                     (int) (end - juce::Time::getMillisecondCounter()));
        if (done())
            return true;
        if (! target.isValid())
            return false;
        log ("click " + target.window + " / " + target.label);
        // The probe lists a window as soon as the program shows it; the X server may not have
        // mapped it yet, and a click there would land on the window below.
        if (! waitForWindowMapped (target.window, (int) (end - juce::Time::getMillisecondCounter())))
            return done();
        clickAt (target.bounds.getCentre());
        if (awaitEffect (done, end))
            return true;
    }
    return done();
}

bool KlangornDriver::clickUntil (const juce::String& window, juce::Point<int> p, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (done())
            return true;
        if (! waitForWindowMapped (window, (int) (end - juce::Time::getMillisecondCounter())))
            return done();
        click (p);
        if (awaitEffect (done, end))
            return true;
    }
    return done();
}

bool KlangornDriver::awaitEffect (const std::function<bool()>& done, juce::uint32 end)
{
    // The program gets retryMs of its own time to show the click's effect: it counts from the click
    // only in reports taken since. A program busy with the click (opening a menu can take seconds
    // under load) writes none meanwhile, and a click sent again then would close what the first
    // opened.
    const auto clickedAt = juce::Time::currentTimeMillis();
    app.waitFor ([&] { return done() || app.hasReportTakenSince (clickedAt + retryMs); },
                 (int) (end - juce::jmin (end, juce::Time::getMillisecondCounter())));
    if (done())
        return true;
    log ("no effect in a report taken " + juce::String (retryMs) + " ms after the click");
    return false;
}

bool KlangornDriver::isWindowMapped (const juce::String& window)
{
    // xdotool takes a regular expression: the name is matched whole and literally.
    juce::String pattern;
    for (auto c : window)
        pattern << (juce::String ("\\^$.|?*+()[]{}").containsChar (c) ? "\\" : "") << juce::String::charToString (c);
    return xdotool ({ "search", "--onlyvisible", "--name", "^" + pattern + "$" });
}

bool KlangornDriver::isModalWindowMapped()
{
    const auto native = app.lines ("modal").joinIntoString ("").fromFirstOccurrenceOf ("\tnative=", false, false)
                            .upToFirstOccurrenceOf ("\t", false, false).getLargeIntValue();
    if (native == 0)
        return false;
    juce::ChildProcess info;
    if (! info.start (juce::StringArray { "env", "DISPLAY=" + display, "xwininfo", "-id", juce::String (native) }))
        return false;
    const auto output = info.readAllProcessOutput();
    return info.waitForProcessToFinish (20000) && info.getExitCode() == 0 && output.contains ("Map State: IsViewable");
}

bool KlangornDriver::waitForWindowMapped (const juce::String& window, int timeoutMs)
{
    return window.isEmpty() || app.waitFor ([&] { return isWindowMapped (window); }, timeoutMs);
}

bool KlangornDriver::pickFromPopup (const std::function<bool (const ProbedComponent&)>& matches, int timeoutMs,
                                   bool* closedUnpressed)
{
    juce::String menuWindow;
    const auto remember = [&] (const ProbedComponent& c)
    {
        const bool found = matches (c);
        if (found)
            menuWindow = c.window;
        return found;
    };
    const auto menuGone = [&]
    {
        // An entry that ends the program (Exit) may end it before its probe shows the menu gone.
        if (! app.isRunning())
            return true;
        if (menuWindow.isEmpty())
            return false;
        for (auto& w : app.lines ("window"))
            if (juce::StringArray::fromTokens (w, "\t", {})[1] == menuWindow)
                return false;
        return true;
    };
    // The pointer rests on the entry before the button goes down, and the button is held as a
    // hand holds it: a pop-up menu triggers the entry highlighted when the button comes up, and a
    // program behind with its events highlighted none yet for a press that came with the move.
    bool pressed = false;
    const auto pressOnEntry = [this, &pressed] (juce::Point<int> p)
    {
        pressed = true;
        return xdotool ({ "mousemove", coordinate (p.x), coordinate (p.y), "sleep", "0.15", "mousedown", "1", "sleep", "0.2",
                          "mouseup", "1" });
    };
    // A menu that went away before any press chose nothing: under heavy load a menu the program
    // listed closed again before the X server ever mapped it.
    const bool gone = clickWithUntil (pressOnEntry, remember, menuGone, timeoutMs);
    if (gone && ! pressed && app.isRunning())
    {
        log ("the menu went away before its entry was pressed");
        if (closedUnpressed != nullptr)
            *closedUnpressed = true;
        return false;
    }
    return gone;
}

juce::File KlangornDriver::screenshot (const juce::String& stepName)
{
    const auto file = folder.getChildFile (juce::String (++step).paddedLeft ('0', 2) + "-" + stepName + ".png");
    log ("screenshot " + file.getFileName());
    juce::ChildProcess grab;
    if (grab.start (juce::StringArray { "env", "DISPLAY=" + display, "import", "-window", "root", file.getFullPathName() }, 0)
        && grab.waitForProcessToFinish (20000) && grab.getExitCode() == 0 && file.existsAsFile())
        return file;
    return {};
}
} // namespace klangorn::test
