// Mappings, zoom, scroll and the mouse gestures of the time-axis views, driven by real events
// through the window's peer.
#include "EditorTestSupport.h"
#include "ShellTestSupport.h"

#include "document/settings/VSettings.h"
#include "ui/editor/VUiChangeObserverHub.h"

using namespace klangorn::test;

namespace
{
// Length in frames of the document the tests open. Positions in the views are fractions of the
// file, so 0.2 stands for frame 88200, and on the whole file one of 1000 pixels covers 441 frames.
constexpr int tenSeconds = 441000;

// Fixture with one open document, shown in a window that holds a feature view and a time ruler.
// Both views are served by the window's update manager, and the updates it applies are recorded in
// the window's owner, where tests count or inspect them.
class TimeAxisViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = engine.openDocument (tenSeconds);
        ASSERT_NE (file, nullptr);
        window = std::make_unique<TimeAxisTestWindow> (1000, 230);
        // The width of 1000 keeps the arithmetic plain: pixel p lies at p / 1000 of the visible
        // range. The pixel positions in the tests rely on it, which is why the width is asserted
        // below.
        window->setAudioFile (file);
        pumpMessages (50);
        ASSERT_EQ (view().getWidth(), 1000);
    }

    // The window goes first, while the engine and the document it shows still exist.
    void TearDown() override { window.reset(); }

    MinimalFeatureView& view() { return window->view; }
    VTimeRulerView& ruler() { return window->ruler; }

    /** Shows a range on both views and forgets the updates applied so far. */
    void show (double start, double end)
    {
        window->showRange ({ start, end });
        // Cleared after the range is set, so that updates recorded by showRange itself don't count
        // in the test that follows.
        window->owner.applied.clear();
    }

    void click (juce::Component& target, juce::Point<int> p)
    {
        window->press (target, p);
        window->release (target, p);
        pumpMessages (20);
    }

    // The tolerance is far below one frame, which is about 2.3e-6 of the file, so a result that is
    // off by a single frame fails.
    static void expectRange (juce::Range<double> got, double start, double end, const char* what)
    {
        EXPECT_NEAR (got.getStart(), start, 1e-12) << what;
        EXPECT_NEAR (got.getEnd(), end, 1e-12) << what;
    }

    ScopedTestEngine engine;
    VAudioFile* file = nullptr;
    std::unique_ptr<TimeAxisTestWindow> window;
};
} // namespace

TEST (VTimeBasedFeatureViewMapping, ClampRangeKeepsTheLengthAtBothEnds)
{
    struct Case
    {
        double start, end, expectedStart, expectedEnd;
    };
    // A range that overhangs one end is shifted, not cut: -0.1..0.2 moves right by 0.1 to
    // 0.0..0.3, and 0.9..1.2 moves left by 0.2. One longer than the file, such as 0.5..1.7 with
    // length 1.2, becomes the whole file.
    const Case cases[] = {
        { -0.1, 0.2, 0.0, 0.3 },  { 0.9, 1.2, 0.7, 1.0 },   { -0.5, 1.5, 0.0, 1.0 },
        { 0.2, 0.4, 0.2, 0.4 },   { 0.5, 1.7, 0.0, 1.0 },   { 0.0, 1.0, 0.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        double s = c.start, e = c.end;
        VTimeBasedFeatureView::clampRange (s, e);
        // The messages print the input from the case, since clampRange has overwritten s and e.
        EXPECT_NEAR (s, c.expectedStart, 1e-12) << c.start << ".." << c.end;
        EXPECT_NEAR (e, c.expectedEnd, 1e-12) << c.start << ".." << c.end;
    }
}

TEST_F (TimeAxisViewTest, ChannelLanesSplitTheHeightAndAreEmptyWithoutAFile)
{
    // Two channels share 100 pixels as 0..50 and 50..100, and each lane gives up one pixel at both
    // ends. Channel 2 of 2 doesn't exist and gets an empty range. With a height of 3 a single lane
    // still keeps one pixel, 1..2.
    EXPECT_EQ (view().getChannelLane (0, 2, 100), juce::Range<int> (1, 49));
    EXPECT_EQ (view().getChannelLane (1, 2, 100), juce::Range<int> (51, 99));
    EXPECT_EQ (view().getChannelLane (2, 2, 100), juce::Range<int> ());
    EXPECT_EQ (view().getChannelLane (0, 1, 3), juce::Range<int> (1, 2));

    // A view with its own owner and manager that is never given a file. It has a real size, so the
    // empty lane comes from the absent file and not from a zero height.
    TestEditorOwner owner;
    VRangeUpdateManager manager (owner, programUiContext());
    MinimalFeatureView empty (manager);
    empty.setSize (400, 100);
    EXPECT_EQ (empty.getChannelLane (0, 2), juce::Range<int> ());
}

TEST_F (TimeAxisViewTest, AClickAtSampleZoomLandsOnTheNearerFrameInsideTheFile)
{
    // 20 frames on 1000 pixels: frame 1000 + i at pixel 50 i.
    struct Case
    {
        double start;   // first visible frame
        int x;
        juce::int64 expected;
    };
    // A double, so that the divisions below give fractions of the file rather than integer zeros.
    const double L = tenSeconds;
    // At 50 pixels per frame, x 170 is 3.4 frames in and rounds to 1003, while x 180 is 3.6 frames
    // in and rounds to 1004. In the last case x 999 is 19.98 frames in; rounding alone would give
    // the file's length, one past the last frame.
    const Case cases[] = {
        { 1000.0, 170, 1003 },   // 20 px right of frame 1003
        { 1000.0, 180, 1004 },   // 20 px left of frame 1004
        { 1000.0, 1, 1000 },
        { 0.0, 0, 0 },
        { L - 20.0, 999, tenSeconds - 1 },   // the last pixel never leaves the file
    };
    for (const auto& c : cases)
    {
        show (c.start / L, (c.start + 20.0) / L);
        ASSERT_TRUE (view().isZoomedToSamples());
        // A start value that no case expects, so a click that sets nothing fails the check.
        engine.engine->setPlayPosition (12345);
        view().clearSelection();   // no selection edge to grab
        click (view(), { c.x, 100 });
        // The position is read once the double-click time is over, when no second press can turn
        // this click into a double click.
        pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 20);
        EXPECT_EQ (engine.engine->getPlayPosition(), c.expected) << "x " << c.x << " from frame " << c.start;
    }
}

TEST_F (TimeAxisViewTest, ZoomStepsUseTheSensitivityAndItsFallback)
{
    struct Case
    {
        const char* stored;   // nullptr: the key is missing
        double factor;
    };
    // The factor is 1 plus the stored sensitivity, so 0.5 gives 1.5. Zero, negative and non-finite
    // values give the same 1.1 as a missing key. The missing case must stay first, because a value
    // stored by one round is still there in the next.
    const Case cases[] = { { nullptr, 1.1 }, { "0.5", 1.5 }, { "0", 1.1 }, { "-2", 1.1 }, { "nan", 1.1 }, { "inf", 1.1 } };
    for (const auto& c : cases)
    {
        if (c.stored != nullptr)
            VSettings::getInstance()->setValue ("Zoom Sensitivity", juce::String (c.stored));
        show (0.0, 1.0);
        view().zoomStep (true);
        ASSERT_TRUE (waitForUpdates (window->manager));
        // Zooming in by the factor divides the length and keeps the middle: 1.5 leaves 2/3 of the
        // file, about 0.167..0.833.
        expectRange (view().getVisibleRange(), 0.5 - 0.5 / c.factor, 0.5 + 0.5 / c.factor, c.stored ? c.stored : "missing");
        expectRange (ruler().getVisibleRange(), 0.5 - 0.5 / c.factor, 0.5 + 0.5 / c.factor, "the ruler follows");
    }
}

TEST_F (TimeAxisViewTest, ZoomLimitsAndZoomNearTheStart)
{
    const double L = tenSeconds;
    // One step from 6.5 frames would leave 6.5 / 1.1, about 5.9 frames, which is under the limit,
    // so the length stops at six.
    show (0.3, 0.3 + 6.5 / L);
    view().zoomStep (true);
    ASSERT_TRUE (waitForUpdates (window->manager));
    EXPECT_NEAR (view().getVisibleRange().getLength(), 6.0 / L, 1e-15) << "the deepest zoom keeps six frames";

    show (0.0, 1.0);
    view().zoomStep (false);
    // No update is expected, so there is nothing to wait for; the pause gives a wrongly posted one
    // time to arrive.
    pumpMessages (120);
    EXPECT_TRUE (window->owner.applied.isEmpty()) << "a zoom out at the whole file posts nothing";
    expectRange (view().getVisibleRange(), 0.0, 1.0, "whole file");

    show (0.01, 0.11);
    // Widening 0.01..0.11 to a length of 0.3 here would begin before the file, so the range is
    // shifted to 0.0..0.3 and keeps its full length.
    view().zoomAround (0.5, 0.3);
    ASSERT_TRUE (waitForUpdates (window->manager));
    expectRange (view().getVisibleRange(), 0.0, 0.3, "zoom near the start");
}

TEST_F (TimeAxisViewTest, QuickScrollStepsReplaceEachOtherAndQuickWheelZoomsCompound)
{
    // A scroll step is a tenth of the visible length, here 0.01. Each of the three quick steps
    // starts from the range still on screen, so they ask for the same 0.21..0.31 and a single
    // update is applied.
    show (0.2, 0.3);
    for (int i = 0; i < 3; ++i)
        view().scrollStep (false);
    ASSERT_TRUE (waitForUpdates (window->manager));
    expectRange (view().getVisibleRange(), 0.21, 0.31, "three scroll steps within 60 ms");
    EXPECT_EQ (window->owner.applied.size(), 1);

    show (0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        window->wheel (view(), { 500, 100 }, 0.0f, 0.04f);   // one step each: round (0.4) + 1
    ASSERT_TRUE (waitForUpdates (window->manager));
    // Unlike scroll steps, each wheel zoom builds on the one before it, even if that is not yet
    // applied: 1 / 1.331 is about 0.751. The pointer at pixel 500 keeps the middle of the file in
    // place.
    const double length = 1.0 / (1.1 * 1.1 * 1.1);
    expectRange (view().getVisibleRange(), 0.5 - length / 2, 0.5 + length / 2, "three wheel zooms compound");

    // A sideways wheel scrolls by the visible length / 150 per step, left for a positive delta.
    show (0.4, 0.5);
    window->wheel (view(), { 500, 100 }, 0.25f, 0.0f);   // round (2.5) = 2 (half to even): 3 steps
    ASSERT_TRUE (waitForUpdates (window->manager));
    // Three steps of 0.1 / 150 make 0.002, so the view moves left to 0.398..0.498.
    expectRange (view().getVisibleRange(), 0.4 - 0.1 / 150 * 3, 0.5 - 0.1 / 150 * 3, "sideways wheel");
}

TEST_F (TimeAxisViewTest, AClickClearsTheSelectionAndSnapsThePlayPositionToATick)
{
    show (0.0, 1.0);
    const auto ticks = ruler().getTickPositions();
    ASSERT_GE (ticks.size(), 3);
    const int tick = ticks[2];
    ASSERT_GT (ticks[3] - tick, 20);

    // showSelection sets the range in the view and commitSelection writes it to the file in
    // frames. The click below then has something to clear in both places.
    view().showSelection ({ 0.2, 0.4 });
    view().commitSelection (false);
    ASSERT_EQ (file->getSelection(), juce::Range<juce::int64> (88200, 176400));

    click (view(), { tick + 6, 100 });
    EXPECT_TRUE (view().getSelection().isEmpty());
    EXPECT_TRUE (file->getSelection().isEmpty());
    EXPECT_EQ (engine.engine->getPlayPosition(), ruler().getTickFrame (2)) << "snapped to the tick 6 px away";
    // Rules out a tick at frame 0, where the check above could pass without any snapping.
    EXPECT_GT (ruler().getTickFrame (2), 0);

    const int away = tick + 12;   // 12 px from this tick, further from the next
    click (view(), { away, 100 });
    // Too far from the tick to snap, so the position is the pixel's own frame, with the fraction
    // cut off.
    EXPECT_EQ (engine.engine->getPlayPosition(), (juce::int64) (tenSeconds * (double) away / 1000.0));
}

TEST_F (TimeAxisViewTest, PressingNearTheStartEdgeDragsOnlyThatEdge)
{
    show (0.0, 1.0);
    view().showSelection ({ 0.2, 0.4 });
    view().commitSelection (false);
    // The grab is 2 pixels off the edge, but that offset isn't kept: the edge ends at 0.313,
    // exactly under the pointer at pixel 313.
    window->press (view(), { 202, 100 });   // within 3 px of the start edge at 200
    window->dragTo (view(), { 260, 100 });
    window->dragTo (view(), { 313, 100 });
    window->release (view(), { 313, 100 });
    ASSERT_TRUE (waitForUpdates (window->manager));
    EXPECT_NEAR (view().getSelection().getEnd(), 0.4, 1e-12) << "the end stays";
    EXPECT_NEAR (view().getSelection().getStart(), 0.313, 1e-12);
    EXPECT_EQ (file->getSelection(), juce::Range<juce::int64> ((juce::int64) (0.313 * tenSeconds), 176400));
    EXPECT_EQ (ruler().getSelection(), view().getSelection()) << "the selection is copied to the other views";
}

TEST_F (TimeAxisViewTest, DraggingPastTheRightEdgeScrollsEveryThirtyMilliseconds)
{
    show (0.1, 0.2);
    // Collects the distinct range starts carried by the selection updates. These are the starts of
    // the visible range, which move with each scroll step while the selection's own start stays at
    // the anchor. Repeats in a row are dropped, since an update without scrolling carries the same
    // start again.
    const auto selectionStarts = [this]
    {
        juce::Array<double> starts;
        for (const auto& u : window->owner.applied)
            if (u.type == VRangeUpdateManager::Selection && (starts.isEmpty() || u.range.getStart() != starts.getLast()))
                starts.add (u.range.getStart());
        return starts;
    };
    window->press (view(), { 500, 100 });
    window->dragTo (view(), { 520, 100 });
    window->dragTo (view(), { 1040, 100 });   // 40 px past the right edge
    // The timer steps on while the pointer stays there: several steps, however slow the machine.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selectionStarts().size() >= 4; })) << "the view does not scroll on";
    window->dragTo (view(), { 900, 100 });    // back inside: the scrolling stops
    const auto stopped = view().getVisibleRange();
    // Long enough for several 30 ms timer steps, so a timer that was still running would move the
    // view away from the range noted above.
    pumpMessages (100);
    window->release (view(), { 900, 100 });
    ASSERT_TRUE (waitForUpdates (window->manager));

    // The step grows with the distance past the edge: 40 of 1000 pixels is 4 % of the visible
    // length 0.1, so 0.004 of the file.
    const double step = 0.1 * 40.0 / 1000.0;
    const auto starts = selectionStarts();
    for (int i = 1; i < starts.size(); ++i)
        EXPECT_NEAR (starts[i] - starts[i - 1], step, 1e-12) << "step " << i;
    EXPECT_EQ (view().getVisibleRange(), stopped) << "nothing scrolls once the pointer is back";
    // The press at pixel 500 of 0.1..0.2 lies at 0.15. The anchor is a place in the file, not a
    // pixel, so scrolling leaves it there.
    EXPECT_NEAR (view().getSelection().getStart(), 0.15, 1e-12) << "the anchor stays at the press";
}

TEST_F (TimeAxisViewTest, TheDraggedSelectionReachesTheHubBeforeTheRelease)
{
    // Keeps the last broadcast and counts the calls. Its file member is separate from the
    // fixture's, and the two are compared below.
    struct Observer : VUiChangeObserver
    {
        void uiSelectionDragged (VAudioFile* f, juce::Range<juce::int64> frames) override
        {
            file = f;
            last = frames;
            ++calls;
        }
        VAudioFile* file = nullptr;
        juce::Range<juce::int64> last;
        int calls = 0;
    } observer;
    // The hub is given the address of a local object, so it must be removed before the test
    // returns. The checks in between are therefore EXPECT and not ASSERT, which would return early
    // and skip the removal.
    VUiChangeObserverHub::getInstance().addObserver (&observer);

    show (0.0, 1.0);
    window->press (view(), { 213, 100 });
    window->dragTo (view(), { 250, 100 });
    window->dragTo (view(), { 413, 100 });
    EXPECT_EQ (observer.calls, 0) << "not before the pointer rested";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return observer.calls > 0; }));
    EXPECT_EQ (observer.file, file);
    EXPECT_EQ (observer.last, juce::Range<juce::int64> ((juce::int64) (0.213 * tenSeconds), (juce::int64) (0.413 * tenSeconds)));
    const int beforeRelease = observer.calls;
    window->release (view(), { 413, 100 });
    pumpMessages (100);
    EXPECT_EQ (observer.calls, beforeRelease) << "the release stops the broadcast";
    VUiChangeObserverHub::getInstance().removeObserver (&observer);
}

TEST_F (TimeAxisViewTest, ADoubleClickSelectsAll)
{
    show (0.2, 0.3);
    // The four events carry explicit times, so the second press comes 60 ms after the first,
    // within the double-click time, however slowly the test runs.
    const auto now = nextEventTime (pressGapMs);
    window->mouse (view(), { 300, 100 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), now);
    window->mouse (view(), { 300, 100 }, {}, now + 10);
    window->mouse (view(), { 300, 100 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), now + 60);
    window->mouse (view(), { 300, 100 }, {}, now + 70);
    pumpMessages (20);
    // The selection covers the whole file, although just 0.2..0.3 is visible.
    EXPECT_EQ (view().getSelection(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (file->getSelection(), juce::Range<juce::int64> (0, tenSeconds));
}

TEST_F (TimeAxisViewTest, RulerMarkerDragScrollsAtTheEdgeAndResumesOnlyWhatPlayed)
{
    for (const bool playing : { true, false })
    {
        show (0.1, 0.2);
        // 0.15 is the middle of the visible range, which puts the marker at pixel 500, where the
        // press below grabs it.
        engine.engine->setPlayPosition ((juce::int64) (0.15 * tenSeconds));
        ruler().updatePlayHead (engine.engine->getPlayPosition(), false);
        if (playing)
        {
            engine.engine->startPlayback();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
        }
        const juce::Point<int> marker (500, ruler().getHeight() - 4);
        window->press (ruler(), marker);
        EXPECT_FALSE (engine.engine->isPlaying()) << "the press stops playback";
        window->dragTo (ruler(), { 700, marker.y });
        window->dragTo (ruler(), { 1040, marker.y });
        // Held at the edge, the view scrolls a step at each tick of its timer: a few steps, however
        // slowly the ticks come.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ruler().getVisibleRange().getStart() > 0.1 + 0.004 * 2; }))
            << ruler().getVisibleRange().getStart();

        const auto range = ruler().getVisibleRange();
        EXPECT_GT (range.getStart(), 0.1 + 0.004 * 2) << "scrolled in steps of 0.1 x 40 / 1000";
        EXPECT_EQ (view().getVisibleRange(), range);
        // The frame under pixel 999, the last one visible.
        const auto edge = (juce::int64) (tenSeconds * (range.getStart() + range.getLength() * 999.0 / 1000.0));
        // One pixel covers 44.1 frames here, so the tolerance of about 177 frames is 4 pixels, a
        // tenth of one scroll step.
        EXPECT_NEAR ((double) engine.engine->getPlayPosition(), (double) edge, 0.1 * tenSeconds * 0.004 + 1.0)
            << "the play position stays at the right edge";

        window->release (ruler(), { 1040, marker.y });
        pumpMessages (50);
        // A start that is still pending counts as resumed, as playback need not be running yet
        // after 50 ms.
        EXPECT_EQ (engine.engine->isPlaying() || engine.engine->isStartPending(), playing)
            << "the release resumes only what played at the press";
        // Stops playback and lets the updates run out, so that the second round starts from a
        // standstill.
        engine.engine->stopPlayback();
        pumpMessagesUntil ([&] { return ! engine.engine->isPlaying(); }, 2000);
        waitForUpdates (window->manager);
    }
}

namespace
{
/** The open pop-up menu window, or null. */
juce::Component* findMenuWindow()
{
    // The desktop lists the top-level components of the process. A showing one that isn't the test
    // window is taken for the menu, so a test using this must not open other windows.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isShowing() && dynamic_cast<TimeAxisTestWindow*> (c) == nullptr)
            return c;
    return nullptr;
}

/** The X display as an image file when KLANGORN_SHOT_DIR is set. */
void saveScreen (const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KLANGORN_SHOT_DIR", {});
    if (folder.isEmpty())
        return;
    juce::ChildProcess import;
    // The screenshot is an extra for the eye: if the import tool can't be started, the test goes
    // on without it.
    if (import.start ({ "import", "-window", "root", juce::File (folder).getChildFile (name + ".png").getFullPathName() }))
        import.waitForProcessToFinish (10000);
}
} // namespace

TEST (TimeRulerMenu, RightClickOffersTheTimeUnitsInTheUsersLanguageAndNeverMovesThePlayPosition)
{
    struct Case
    {
        const char* language;
        const char* samplesText;
    };
    for (const auto& c : { Case { "en_GB.UTF-8", "Samples" }, Case { "zh_CN.UTF-8", "\xe9\x87\x87\xe6\xa0\xb7" } })
    {
        ScopedLanguage language (c.language);
        ScopedTestEngine engine;   // the settings read the translation for the language
        ScopedProgramCommands commands;
        auto* file = engine.openDocument (tenSeconds);
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (TRANS ("Samples"), juce::CharPointer_UTF8 (c.samplesText)) << c.language;
        // The program's look and feel draws the menu, in its Chinese face when the language asks.
        ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
        VLookAndFeel lookAndFeel;
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
        {
            // The window lives in an inner block so that it is gone before the default look and
            // feel is reset and the local one destroyed.
            TimeAxisTestWindow window (600, 200);
            window.setAudioFile (file);
            pumpMessages (50);
            // Starts from a unit other than the one chosen below, so the stored 1 can only come
            // from the menu.
            VSettings::getInstance()->setValue ("Time Unit", 0);
            engine.engine->setPlayPosition (777);

            // Pop-up menus close at once while no window of the process has the focus.
            window.setWantsKeyboardFocus (true);
            window.toFront (true);
            pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
            window.press (window.ruler, { 300, 10 }, true);
            window.release (window.ruler, { 300, 10 });
            ASSERT_TRUE (pumpMessagesUntil ([] { return findMenuWindow() != nullptr; })) << c.language;
            EXPECT_EQ (engine.engine->getPlayPosition(), 777) << "a right click never moves the play position";
            // Gives the menu time to be drawn before the screen is saved.
            pumpMessages (100);
            saveScreen (juce::String ("time-ruler-menu-") + juce::String (c.language).substring (0, 2));

            // Down twice reaches "Samples"; return chooses it, which the main menu stores.
            auto* menuPeer = findMenuWindow()->getPeer();
            ASSERT_NE (menuPeer, nullptr);
            menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
            menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
            menuPeer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_TRUE (pumpMessagesUntil ([] { return VSettings::getInstance()->getIntValue ("Time Unit") == 1; }))
                << c.language;
            EXPECT_EQ (engine.engine->getPlayPosition(), 777);
            // Closes any menu still open while the look and feel that draws it exists.
            juce::PopupMenu::dismissAllActiveMenus();
            pumpMessages (50);
        }
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }
    // Removes the translations the last round installed, so tests run later in this process get
    // untranslated texts.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
