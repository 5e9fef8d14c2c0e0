// Drives the real Klangorn like a user, through the X server: xdotool's XTEST input (the real
// event path with focus, pop-up menus and modal loops) aimed at the controls the test probe lists,
// and a screenshot of the display per step. End-to-end scenarios are written with it.
#pragma once

#include "KlangornProcess.h"

namespace klangorn::test
{
class KlangornDriver
{
public:
    /** Screenshots go to <artifacts folder>/<scenario>/. */
    KlangornDriver (const juce::String& display, KlangornProcess& app, const juce::String& scenario);

    /** KLANGORN_E2E_ARTIFACTS when set (scripts/test.sh names it), else e2e-artifacts in the
        build folder. */
    static juce::File getArtifactsFolder();

    /** True when xdotool ran and succeeded. */
    bool xdotool (const juce::StringArray& arguments, int timeoutMs = 20000);

    bool click (juce::Point<int> screenPosition);
    bool click (const ProbedComponent& c) { return c.isValid() && click (c.bounds.getCentre()); }
    /** A click of the right button (a context menu's). */
    bool rightClick (juce::Point<int> screenPosition);
    /** Turns the wheel over a point, by notches: towards the end for positive ones, back for negative. */
    bool wheel (juce::Point<int> screenPosition, int notches);
    /** Presses at one point, moves in steps and releases at the other. */
    bool drag (juce::Point<int> from, juce::Point<int> to);
    /** Drags again until the condition holds; false on timeout. */
    bool dragUntil (juce::Point<int> from, juce::Point<int> to, const std::function<bool()>& done, int timeoutMs = 30000);
    bool type (const juce::String& text);
    /** One key or combination in xdotool's names ("ctrl+z", "Delete", "Escape"). */
    bool key (const juce::String& keys);
    /** Presses a key that may be pressed again without harm (it opens a window, selects all)
        until the condition holds: a key pressed while the focus moves between windows is lost. */
    bool keyUntil (const juce::String& keys, const std::function<bool()>& done, int timeoutMs = 30000);
    /** Gives the X input focus to the first window whose name matches the regular expression and
        waits until the program reports a control of that window focused, or none: a key sent
        after it goes there. False when the X server or the program does not move its focus there. */
    bool focusWindow (const juce::String& nameRegex);

    /** The first control listed now that matches and has a size; invalid when none does. */
    ProbedComponent findComponent (const std::function<bool (const ProbedComponent&)>& matches) const;
    /** Waits until a control matching the predicate is listed by the probe; invalid on timeout. */
    ProbedComponent waitForComponent (const std::function<bool (const ProbedComponent&)>& matches, int timeoutMs = 30000);
    ProbedComponent waitForComponent (const juce::String& label, const juce::String& window = {}, int timeoutMs = 30000);
    /** Waits for the control with that label and clicks its centre. */
    bool clickWhenShown (const juce::String& label, const juce::String& window = {}, int timeoutMs = 30000);
    /** Clicks the control that matches until the condition holds; false on timeout. */
    bool clickUntil (const std::function<bool (const ProbedComponent&)>& matches, const std::function<bool()>& done,
                     int timeoutMs = 30000);
    /** Right-clicks the control that matches until the condition holds (its context menu shows);
        false on timeout. */
    bool rightClickUntil (const std::function<bool (const ProbedComponent&)>& matches, const std::function<bool()>& done,
                          int timeoutMs = 30000);
    /** Clicks a point of a window until the condition holds; false on timeout. */
    bool clickUntil (const juce::String& window, juce::Point<int> screenPosition, const std::function<bool()>& done,
                     int timeoutMs = 30000);
    /** Whether the X server shows a window of that name now (mapped and viewable). */
    bool isWindowMapped (const juce::String& window);
    /** Whether the X server shows the native window of the program's modal component (mapped and
        viewable); false when nothing is modal. */
    bool isModalWindowMapped();
    /** Waits until the X server shows a window of that name (mapped and viewable). */
    bool waitForWindowMapped (const juce::String& window, int timeoutMs = 30000);
    /** Clicks the pop-up menu entry that matches until its menu has gone (the menu ignores early
        releases); false when no such entry shows, the menu stays, or it went away before the entry
        was pressed (then `closedUnpressed`, when given, is set). */
    bool pickFromPopup (const std::function<bool (const ProbedComponent&)>& matches, int timeoutMs = 30000,
                        bool* closedUnpressed = nullptr);
    /** Opens a pop-up with `open` and picks the entry that matches; opens it again when it closed
        before its entry could be pressed (a program far behind with its events, whose menu was
        never mapped). */
    bool openAndPick (const std::function<bool()>& open, const std::function<bool (const ProbedComponent&)>& entry);
    /** Clicks the control that opens a pop-up (a combo box) until an entry that matches shows,
        then picks that entry. */
    bool chooseFromPopup (const std::function<bool (const ProbedComponent&)>& opener,
                          const std::function<bool (const ProbedComponent&)>& entry);
    /** Opens a menu of the menu bar and picks an item by their texts. */
    bool chooseMenuItem (const juce::String& menu, const juce::String& item);

    /** Writes the whole display as NN-<step>.png; the file, or an invalid one on failure. */
    juce::File screenshot (const juce::String& step);

    /** The program's display scale (KLANGORN_DISPLAY_SCALE): the probe lists bounds in scaled
        coordinates, the X server's pointer moves in pixels. */
    void setDisplayScale (double scale) { displayScale = scale; }

    /** What to print when a step fails: the last probe report. */
    juce::String describe() const { return app.probeText(); }

private:
    bool clickWithUntil (const std::function<bool (juce::Point<int>)>& clickAt, const std::function<bool (const ProbedComponent&)>& matches,
                         const std::function<bool()>& done, int timeoutMs);
    /** After a click: true once done() holds; false once a report taken retryMs after the click
        shows it does not, or at end. */
    bool awaitEffect (const std::function<bool()>& done, juce::uint32 end);
    /** Appends a line to actions.log beside the screenshots, with the time since the start. */
    void log (const juce::String&);
    /** A probed coordinate as the X server's pixel. */
    juce::String coordinate (int v) const { return juce::String (juce::roundToInt (v * displayScale)); }

    juce::String display;
    KlangornProcess& app;
    juce::File folder;
    juce::uint32 startMs;
    int step = 0;
    double displayScale = 1.0;
};
} // namespace klangorn::test
