// The transport bar: position texts and typed times, typing into its fields with real keys, the
// previous and next jumps, its state without a file, its layout at several widths, the selection
// fields following a drag-select, text buttons from an empty resource folder, and screenshots.
#include "EditorTestSupport.h"
#include "PeerInput.h"

#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/editor/VTransportView.h"
#include "ui/lookandfeel/VLookAndFeel.h"

using namespace klangorn::test;

namespace
{
constexpr int tenSeconds = 441000;

/** Where the keyboard focus is: a label whose editor holds it stands for its editor. */
juce::Component* focusStop()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
        if (auto* label = dynamic_cast<juce::Label*> (editor->getParentComponent()))
            return label;
    return focused;
}

/** Pixels in the focus colour on the edge of an area of an image drawn at scale 1. */
int focusOutlinePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int found = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if ((x - area.getX() < 2 || area.getRight() - x <= 2 || y - area.getY() < 2 || area.getBottom() - y <= 2)
                && image.getPixelAt (x, y).getARGB() == VLookAndFeel::focusOutlineColour)
                ++found;
    return found;
}

/** The bar on the desktop with a document of twenty seconds current. */
class TransportViewTest : public ::testing::Test
{
protected:
    void open (int frames = 2 * tenSeconds, int width = 900)
    {
        if (frames > 0)
        {
            file = engine.openDocument (frames);
            ASSERT_NE (file, nullptr);
        }
        // The bar starts in the stored unit, which other tests of the process may have changed.
        VSettings::getInstance()->setValue (VSettingKeys::timeUnit, VMenuItemIds::unitTime);
        bar = std::make_unique<VTransportView> (programUiContext());
        input = std::make_unique<PeerInput> (*bar, juce::Rectangle<int> (20, 20, width, 150));
        if (file != nullptr)
            bar->audioEngineCurrentFileChanged();
        pumpMessages (20);
    }

    void TearDown() override
    {
        input.reset();
        bar.reset();
    }

    /** Clicks into a field, types the text and presses Return (or the key given). */
    void typeInto (juce::Label& field, const juce::String& text, const juce::KeyPress& key = juce::KeyPress (juce::KeyPress::returnKey))
    {
        input->click (field, field.getLocalBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([&field] { return field.isBeingEdited(); })) << field.getName();
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (input->waitForFocus (*editor));
        editor->selectAll();
        if (text.isEmpty())
            input->key (juce::KeyPress (juce::KeyPress::backspaceKey));
        else
            input->type (text);
        input->key (key);
        pumpMessages (30);
    }

    juce::Label& selectionField (int field) { return bar->getSelectionInfo().getValueLabel (field); }

    ScopedTestEngine engine;
    VAudioFile* file = nullptr;
    std::unique_ptr<VTransportView> bar;
    std::unique_ptr<PeerInput> input;
};
} // namespace

TEST (VTransportViewTexts, FormatPositionInTimeAndFrames)
{
    struct Case
    {
        juce::int64 frames;
        double rate;
        bool spaced;
        int unit;   // as stored: 0 time, 1 samples
        const char* expected;
    };
    const Case cases[] = {
        { 1234567, 44100.0, true, 1, "1 234 567" }, { 1234567, 44100.0, false, 1, "1234567" },
        { 1000, 44100.0, true, 1, "1 000" },        { 999, 44100.0, true, 1, "999" },
        { 0, 44100.0, true, 1, "0" },               { 5, 0.0, true, 1, "0" },
        { 44100, 44100.0, true, 0, "0:01.000" },    { 3969000, 44100.0, false, 0, "1:30.000" },
        { 12345, 0.0, true, 0, "0:00.000" },        { 0, 44100.0, true, 0, "0:00.000" },
        { 44100, 44100.0, true, 2, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VTransportView::formatPosition (c.frames, c.rate, c.spaced, static_cast<VMenuItemIds::TimeUnit> (c.unit)), juce::String (c.expected))
            << c.frames << " unit " << c.unit;
}

TEST (VTransportViewTexts, ParseTimeText)
{
    const std::pair<const char*, double> cases[] = {
        { "1:30.5", 90.5 }, { "1.5:20", 20.0 },  { "", 0.0 },          { "12", 12.0 },
        { "0.25", 0.25 },   { "1:02:03.5", 3723.5 }, { "1:1:1:30", 3690.0 }, { "2.5:1:10", 70.0 },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ (VTransportView::parseTimeText (text), seconds) << text;
}

TEST_F (TransportViewTest, TypedTimeMovesThePlayPosition)
{
    open();
    typeInto (bar->getTimeDisplay(), "0:05.5");
    EXPECT_EQ (engine.engine->getPlayPosition(), 242550);
    EXPECT_EQ (bar->getTimeDisplay().getText(), "0:05.500");

    // Letters are not taken; Escape leaves the position alone.
    typeInto (bar->getTimeDisplay(), "x1y2");
    EXPECT_EQ (engine.engine->getPlayPosition(), 12 * 44100);
    auto& display = bar->getTimeDisplay();
    input->click (display, display.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([&display] { return display.isBeingEdited(); }));
    ASSERT_TRUE (input->waitForFocus (*display.getCurrentTextEditor()));
    display.getCurrentTextEditor()->selectAll();
    input->type ("3");
    input->key (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (30);
    EXPECT_EQ (engine.engine->getPlayPosition(), 12 * 44100);
}

TEST_F (TransportViewTest, FrameModeTakesDigitsAndTypedFieldsKeepStartBeforeEnd)
{
    open();
    bar->setTimeUnit (VMenuItemIds::unitSamples);
    file->setSelection ({ 100000, 200000 }, true);
    pumpMessages (20);
    EXPECT_EQ (selectionField (0).getText(), "100000");

    typeInto (selectionField (2), "4a41b000");
    EXPECT_EQ (file->getSelection(), juce::Range<juce::int64> (100000, 541000));
    EXPECT_EQ (selectionField (2).getText(), "441000");

    struct Case
    {
        int field;
        const char* typed;
        juce::int64 start, end;
    };
    // From (100000, 200000): End below the start moves the start, Start past the end moves the end,
    // values beyond the file stop at its end.
    const Case cases[] = { { 1, "50000", 50000, 50000 },   { 0, "300000", 300000, 300000 },
                           { 1, "150000", 100000, 150000 }, { 0, "150000", 150000, 200000 },
                           { 1, "9000000", 100000, 882000 }, { 2, "0", 100000, 100000 } };
    for (const auto& c : cases)
    {
        file->setSelection ({ 100000, 200000 }, true);
        pumpMessages (20);
        typeInto (selectionField (c.field), c.typed);
        EXPECT_EQ (file->getSelection(), juce::Range<juce::int64> (c.start, c.end)) << c.field << " " << c.typed;
    }

    // The view scope follows the same rules and is kept inside the file.
    auto& viewEnd = bar->getViewScopeInfo().getValueLabel (1);
    typeInto (viewEnd, "5000000");
    EXPECT_EQ (file->getViewRange().getEnd(), 882000);
    auto& viewStart = bar->getViewScopeInfo().getValueLabel (0);
    typeInto (viewStart, "300000");
    EXPECT_EQ (file->getViewRange(), juce::Range<juce::int64> (300000, 882000));
}

TEST_F (TransportViewTest, TabWhileTypingCommitsAsReturnDoesAndMovesOnAsFromTheFieldAtRest)
{
    // Tab or Shift+Tab typed into a field commits the entry as Return does, and the focus goes where
    // the same key takes it from the field at rest: the neighbouring field, its editor open and
    // outlined. The news of the committed selection once closed that editor again, and no control
    // kept the focus.
    open();
    const juce::KeyPress tab (juce::KeyPress::tabKey), shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    constexpr int outsideTheRow = -1;
    constexpr auto frames = VMenuItemIds::unitSamples, time = VMenuItemIds::unitTime;
    struct Case
    {
        int field;
        bool back;
        const char* typed;
        int reached;
        VTransportView::TimeUnit unit = frames;
        bool playing = false;
    };
    // From (100000, 200000): within the row and off its ends, Start past the end and End before the
    // start, beyond the file, entries that read as nothing, and while playing.
    const Case cases[] = { { 0, false, "150000", 1 },          { 1, false, "150000", 2 },
                           { 2, false, "50000", outsideTheRow }, { 1, true, "150000", 0 },
                           { 2, true, "50000", 1 },            { 0, true, "150000", outsideTheRow },
                           { 0, false, "300000", 1 },          { 1, true, "50000", 0 },
                           { 1, false, "9000000", 2 },         { 0, false, "", 1 },
                           { 1, false, "3.5::", 2, time },     { 2, true, "", 1, time },
                           { 0, false, "4.25", 1, time, true }, { 1, true, "150000", 0, frames, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.back ? "Shift+Tab" : "Tab") + " from field " + juce::String (c.field) + " typed \""
                      + c.typed + "\"" + (c.playing ? " while playing" : ""));
        bar->setTimeUnit (c.unit);
        if (c.playing != engine.engine->isPlaying())
            engine.engine->togglePlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying() == c.playing; }));
        auto& field = selectionField (c.field);
        const auto key = c.back ? shiftTab : tab;
        const auto setUp = [&]
        {
            file->setSelection ({ 100000, 200000 }, true);
            if (c.playing)
                engine.device->runBlocks (4);
            return deliverPostedMessages();
        };

        // Return, then the key from the field at rest.
        ASSERT_TRUE (setUp());
        typeInto (field, c.typed);
        ASSERT_TRUE (deliverPostedMessages());
        const auto committed = file->getSelection();
        ASSERT_EQ (focusStop(), &field);
        input->key (key);
        ASSERT_TRUE (deliverPostedMessages());
        auto* const stop = focusStop();
        ASSERT_NE (stop, nullptr);
        if (c.reached != outsideTheRow)
            ASSERT_EQ (stop, &selectionField (c.reached));
        else
            ASSERT_EQ (bar->getSelectionInfo().indexOfValueLabel (dynamic_cast<juce::Label*> (stop)), -1);
        if (auto* label = dynamic_cast<juce::Label*> (stop); label != nullptr && label->isBeingEdited())
            input->key (juce::KeyPress (juce::KeyPress::escapeKey));

        // The key while typing.
        ASSERT_TRUE (setUp());
        typeInto (field, c.typed, key);
        ASSERT_TRUE (deliverPostedMessages());
        EXPECT_EQ (file->getSelection(), committed);
        EXPECT_FALSE (field.isBeingEdited());
        ASSERT_EQ (focusStop(), stop);
        auto* next = dynamic_cast<juce::Label*> (stop);
        if (next == nullptr || bar->getSelectionInfo().indexOfValueLabel (next) < 0)
            continue;
        ASSERT_TRUE (next->isBeingEdited());
        const auto image = renderComponentAt (*bar, 1.0f);
        const auto area = bar->getLocalArea (next, next->getLocalBounds());
        EXPECT_GE (focusOutlinePixels (image, area), area.getWidth() + area.getHeight()) << "no focus outline at " << area.toString();

        // The keys typed next reach the field the focus went to.
        next->getCurrentTextEditor()->selectAll();
        input->type ("1");
        input->key (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (deliverPostedMessages());
        EXPECT_EQ (next->getText(), c.unit == frames ? "1" : "0:01.000");
        EXPECT_EQ (focusStop(), next);
    }
}

TEST_F (TransportViewTest, EscapeWhileTypingKeepsTheSelectionAndTheField)
{
    open();
    bar->setTimeUnit (VMenuItemIds::unitSamples);
    file->setSelection ({ 100000, 200000 }, true);
    ASSERT_TRUE (deliverPostedMessages());
    auto& end = selectionField (1);
    typeInto (end, "150000", juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_EQ (file->getSelection(), juce::Range<juce::int64> (100000, 200000));
    EXPECT_EQ (end.getText(), "200000");
    EXPECT_FALSE (end.isBeingEdited());
    EXPECT_EQ (focusStop(), &end);
}

TEST_F (TransportViewTest, ARangeChangedElsewhereWhileTypingShowsAndLeavesTheFieldFocused)
{
    // A new selection or view range (an undo, a page turn while playing) closes the field's editor to
    // show it; the focus once went with the editor to no control.
    open();
    bar->setTimeUnit (VMenuItemIds::unitSamples);
    file->setSelection ({ 100000, 200000 }, true);
    ASSERT_TRUE (deliverPostedMessages());
    const std::function<void()> changes[] = { [this] { file->setSelection ({ 50000, 60000 }, true); },
                                              [this] { file->setViewRange ({ 50000, 60000 }, true); } };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i == 0 ? "selection" : "view range");
        auto& field = (i == 0 ? bar->getSelectionInfo() : bar->getViewScopeInfo()).getValueLabel (0);
        input->click (field, field.getLocalBounds().getCentre());
        ASSERT_TRUE (pumpMessagesUntil ([&field] { return field.isBeingEdited(); }));
        ASSERT_TRUE (input->waitForFocus (*field.getCurrentTextEditor()));
        input->type ("7");
        changes[i]();
        ASSERT_TRUE (deliverPostedMessages());
        EXPECT_FALSE (field.isBeingEdited());
        EXPECT_EQ (field.getText(), "50000");
        EXPECT_EQ (focusStop(), &field);
    }
}

TEST_F (TransportViewTest, PreviousAndNextJumpBetweenSelectionEdges)
{
    open();
    struct Case
    {
        juce::int64 start, end, position;
        bool next;
        juce::int64 expected;
    };
    const juce::int64 last = 2 * tenSeconds - 1;
    const Case cases[] = {
        { 0, 0, 5000, false, 0 },          { 0, 0, 5000, true, last },
        { 1000, 2000, 1500, false, 1000 }, { 1000, 2000, 1000, false, 0 },  { 1000, 2000, 500, false, 0 },
        { 1000, 2000, 2000, false, 1000 }, { 1000, 2000, 3000, false, 2000 },
        { 1000, 2000, 500, true, 1000 },   { 1000, 2000, 1000, true, 2000 }, { 1000, 2000, 1999, true, 2000 },
        { 1000, 2000, 2000, true, last },
    };
    auto& previous = bar->getTransportButton (4);
    auto& next = bar->getTransportButton (5);
    for (const auto& c : cases)
    {
        file->setSelection ({ c.start, c.end }, true);
        engine.engine->setPlayPosition (c.position);
        pumpMessages (10);
        auto& button = c.next ? next : previous;
        input->click (button, button.getLocalBounds().getCentre());
        EXPECT_EQ (engine.engine->getPlayPosition(), c.expected)
            << c.start << ".." << c.end << " at " << c.position << (c.next ? " next" : " previous");
    }
}

TEST_F (TransportViewTest, WithoutAFileTheDisplaysShowZeroAndTheButtonsAreDisabled)
{
    open (0);
    EXPECT_EQ (bar->getTimeDisplay().getText(), "0:00.000");
    EXPECT_EQ (selectionField (0).getText(), "0:00.000");
    for (int i = 0; i < VTransportView::numTransportButtons; ++i)
        EXPECT_FALSE (bar->getTransportButton (i).isEnabled()) << i;
    bar->setTimeUnit (VMenuItemIds::unitSamples);
    EXPECT_EQ (bar->getTimeDisplay().getText(), "0");
    EXPECT_EQ (bar->getViewScopeInfo().getValueLabel (2).getText(), "0");

    // Typing without a file changes nothing and puts the zero back.
    typeInto (selectionField (0), "500");
    EXPECT_EQ (selectionField (0).getText(), "0");
}

TEST_F (TransportViewTest, RangesShowOnceTheFileIsReadyWhenItsRangeWasAnnouncedBefore)
{
    // A load announces the file's audio, and the editor then its range, while the file is not
    // ready yet: the bar shows zeros, and must show the range once the file is ready.
    open();
    auto& scopeEnd = bar->getViewScopeInfo().getValueLabel (1);
    ASSERT_EQ (scopeEnd.getText(), "0:20.000");
    file->setStatus (statusLoading);
    bar->audioEngineViewRangeChanged (file, true);
    ASSERT_EQ (scopeEnd.getText(), "0:00.000");
    file->setStatus (statusReady);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return scopeEnd.getText() == "0:20.000"; })) << scopeEnd.getText();
}

TEST_F (TransportViewTest, LayoutAtSeveralWidths)
{
    open (2 * tenSeconds, 900);
    struct Case
    {
        int width, displayX, quickPerRow;
        bool oneButtonRow;
        int middle;   // the line the display and the buttons centre on
    };
    // Where the Selection and View Scope rows (at least 330 each and 8 each side of the middle,
    // or what their fields need) do not fit side by side they go one above the other, and the
    // rest centres on what is left below them (4 + 20 + 2 + 20).
    const Case cases[] = { { 900, 349, 2, true, 75 }, { 1400, 599, 4, true, 75 }, { 1100, 449, 3, true, 75 },
                           { 820, 309, 2, true, 75 }, { 600, 199, 1, false, 46 + (150 - 46) / 2 } };
    for (const auto& c : cases)
    {
        bar->setSize (c.width, 150);
        EXPECT_EQ (bar->getTimeDisplay().getX(), c.displayX) << c.width;
        EXPECT_EQ (bar->getTimeDisplay().getY(), c.middle - 34) << c.width;
        int visible = 0;
        for (int i = 0; i < VTransportView::numQuickButtons; ++i)
            visible += bar->getQuickButton (i).isVisible() ? 1 : 0;
        EXPECT_EQ (visible, 2 * c.quickPerRow) << c.width;
        EXPECT_EQ (bar->getQuickButton (0).getY(), c.middle - 33) << c.width;
        EXPECT_EQ (bar->getQuickButton (4).getY(), c.middle + 2) << c.width;
        // Both rows whole inside the bar, above the display.
        const auto selectionRow = bar->getSelectionInfo().getBounds(), viewRow = bar->getViewScopeInfo().getBounds();
        EXPECT_TRUE (bar->getLocalBounds().contains (selectionRow) && bar->getLocalBounds().contains (viewRow))
            << c.width << ": " << selectionRow.toString() << " and " << viewRow.toString();
        EXPECT_FALSE (selectionRow.intersects (viewRow)) << c.width;
        EXPECT_LE (juce::jmax (selectionRow.getBottom(), viewRow.getBottom()), bar->getTimeDisplay().getY()) << c.width;
        const bool oneRow = bar->getTransportButton (0).getY() == bar->getTransportButton (5).getY();
        EXPECT_EQ (oneRow, c.oneButtonRow) << c.width;
        // The buttons stay right of the display.
        EXPECT_GE (bar->getTransportButton (0).getX(), bar->getTimeDisplay().getRight()) << c.width;
        EXPECT_LE (bar->getTransportButton (5).getRight(), c.width) << c.width;
    }
    // At its least height for a width every row, the display and every button lie inside the bar,
    // the buttons and the display clear of the rows.
    for (const auto& c : cases)
    {
        bar->setSize (c.width, bar->getMinimumHeightAt (c.width));
        EXPECT_EQ (bar->getMinimumPartSize().y, bar->getHeight()) << c.width;
        const auto rows = bar->getSelectionInfo().getBounds().getUnion (bar->getViewScopeInfo().getBounds());
        for (auto* child : bar->getChildren())
            if (child->isVisible())
            {
                EXPECT_TRUE (bar->getLocalBounds().contains (child->getBounds())) << c.width << ": " << child->getName();
                if (child != &bar->getSelectionInfo() && child != &bar->getViewScopeInfo())
                    EXPECT_FALSE (child->getBounds().intersects (rows)) << c.width << ": " << child->getName();
            }
    }

    // Quick buttons without a processor are not shown; a click opens the button's processor
    // through the processor opener, once.
    EXPECT_EQ (bar->getQuickButtonProcessor (0), "com.quellmooraudio.processor.FadeEnvelope");
    bar->setSize (900, 150);
    auto& quick = bar->getQuickButton (0);
    ASSERT_TRUE (quick.isShowing());
    struct RecordingHost : VProcessorOpener::Host
    {
        void openProcessorWindow (const juce::String& identifier, VAudioProcessor::Ptr, VProcessorBatchJob*) override { opened.add (identifier); }
        juce::StringArray opened;
    } host;
    programUiContext().processorOpener.setHost (&host);
    input->click (quick, quick.getLocalBounds().getCentre());
    EXPECT_TRUE (pumpMessagesUntil ([&host] { return ! host.opened.isEmpty(); }));
    programUiContext().processorOpener.setHost (nullptr);
    EXPECT_EQ (host.opened, juce::StringArray ("com.quellmooraudio.processor.FadeEnvelope"));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

namespace
{
/** Visible children of c that leave it or cover one another, one line each. */
juce::StringArray overlapsAmongChildren (juce::Component& c)
{
    juce::StringArray problems;
    const auto name = [] (juce::Component* child) { return child->getName().isNotEmpty() ? child->getName() : juce::String (typeid (*child).name()); };
    const auto& children = c.getChildren();
    for (int i = 0; i < children.size(); ++i)
    {
        auto* a = children[i];
        if (! a->isVisible())
            continue;
        if (! c.getLocalBounds().contains (a->getBounds()))
            problems.add (name (a) + " at " + a->getBounds().toString() + " leaves " + c.getLocalBounds().toString());
        for (int j = i + 1; j < children.size(); ++j)
            if (auto* b = children[j]; b->isVisible() && a->getBounds().intersects (b->getBounds()))
                problems.add (name (a) + " at " + a->getBounds().toString() + " covers " + name (b) + " at " + b->getBounds().toString());
    }
    return problems;
}
} // namespace

// Narrowed by wide side panels down to the least width it asks for, the bar once centred its time
// display regardless and drew it over Play and Record. In both languages, at every width from its
// least on and at its least height there, no control leaves the bar or covers another, nor does a
// field of the rows.
TEST_F (TransportViewTest, NoControlCoversAnotherAtAnyWidthFromTheLeast)
{
    for (const bool chinese : { false, true })
    {
        SCOPED_TRACE (chinese ? "zh" : "en");
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        open (2 * tenSeconds, 900);
        const int least = bar->getMinimumPartSize().x;
        juce::StringArray problems;
        for (int width = least; width <= 1400 && problems.isEmpty(); ++width)
        {
            bar->setSize (width, bar->getMinimumHeightAt (width));
            for (auto* c : { static_cast<juce::Component*> (bar.get()), static_cast<juce::Component*> (&bar->getSelectionInfo()),
                             static_cast<juce::Component*> (&bar->getViewScopeInfo()) })
                for (auto& problem : overlapsAmongChildren (*c))
                    problems.add ("width " + juce::String (width) + ": " + problem);
        }
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        TearDown();
        file = nullptr;
    }
}

TEST_F (TransportViewTest, DragSelectUpdatesTheSelectionFieldsBeforeTheRelease)
{
    open();
    TimeAxisTestWindow window (800, 200);
    window.setAudioFile (file);
    pumpMessages (30);
    EXPECT_EQ (selectionField (2).getText(), "0:00.000");

    window.press (window.view, { 100, 80 });
    window.dragTo (window.view, { 300, 80 });
    // The pointer rests: after 30 ms the hub tells the bar, the button still down.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return selectionField (2).getText() != "0:00.000"; }));
    const double length = VTransportView::parseTimeText (selectionField (2).getText());
    EXPECT_NEAR (length, 20.0 * 200.0 / 800.0, 0.05);
    window.release (window.view, { 300, 80 });
    pumpMessages (100);
}

TEST_F (TransportViewTest, TransportButtonsFollowTheEngine)
{
    open();
    auto& play = bar->getTransportButton (0);
    auto& stop = bar->getTransportButton (1);
    auto& loop = bar->getTransportButton (2);
    for (int i = 0; i < VTransportView::numTransportButtons; ++i)
        EXPECT_EQ (bar->getTransportButton (i).isEnabled(), i != 1) << i;

    input->click (loop, loop.getLocalBounds().getCentre());
    EXPECT_TRUE (engine.engine->isLooping());
    EXPECT_TRUE (loop.getToggleState());
    EXPECT_FALSE (bar->getTransportButton (3).isEnabled());   // no recording while looping
    input->click (loop, loop.getLocalBounds().getCentre());
    EXPECT_FALSE (engine.engine->isLooping());

    input->click (play, play.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }));
    pumpMessages (30);
    EXPECT_TRUE (play.getToggleState());
    EXPECT_TRUE (stop.isEnabled());
    input->click (stop, stop.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! engine.engine->isPlaying(); }));
    pumpMessages (30);
    EXPECT_FALSE (stop.isEnabled());

    // A recording runs as playback; its button stays enabled and ends it.
    auto& record = bar->getTransportButton (3);
    input->click (record, record.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->isRecording() && engine.engine->isPlaying(); }));
    pumpMessages (30);
    EXPECT_TRUE (record.getToggleState());
    EXPECT_TRUE (record.isEnabled());
    input->click (record, record.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! engine.engine->isRecording(); }));
    pumpMessages (30);
    EXPECT_FALSE (record.getToggleState());
}

TEST (VTransportViewResources, AnEmptyResourceFolderGivesSixTextButtons)
{
    TempFolder empty;
    ScopedResourceFolder resources (empty.getFile().getFullPathName());
    ScopedTestEngine engine;
    VTransportView bar { programUiContext() };
    bar.setSize (900, 150);
    const char* captions[] = { "Play", "Stop", "Loop", "Record", "Previous", "Next" };
    for (int i = 0; i < VTransportView::numTransportButtons; ++i)
    {
        auto* text = dynamic_cast<juce::TextButton*> (&bar.getTransportButton (i));
        ASSERT_NE (text, nullptr) << i;
        EXPECT_EQ (text->getButtonText(), captions[i]);
        EXPECT_FALSE (text->getBounds().isEmpty());
    }
    const auto shot = bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_TRUE (shot.isValid());
}

TEST_F (TransportViewTest, Screenshots)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    for (const char* language : { "en", "zh" })
    {
        const bool chinese = juce::String (language) == "zh";
        ScopedLanguage lang (chinese ? "zh_CN.UTF-8" : "en_US.UTF-8");
        if (chinese)
            juce::LocalisedStrings::setCurrentMappings (
                new juce::LocalisedStrings (VLookAndFeel::getResourceFile (VSettings::translationFileName), false));
        juce::LookAndFeel::setDefaultLookAndFeel (VLookAndFeel::getInstance());
        for (const int width : { 900, 1400 })
        {
            for (const float scale : { 1.0f, 2.0f })
            {
                juce::Desktop::getInstance().setGlobalScaleFactor (scale);
                if (file == nullptr)
                    file = engine.openDocument (2 * tenSeconds);
                ASSERT_NE (file, nullptr);
                open (0, width);
                bar->audioEngineCurrentFileChanged();
                file->setSelection ({ 44100, 132300 }, true);
                engine.engine->setPlayPosition (66150);
                pumpMessages (30);
                const auto image = renderComponentAt (*bar, scale);
                EXPECT_EQ (image.getWidth(), juce::roundToInt (width * scale));
                EXPECT_EQ (bar->getTimeDisplay().getText(), "0:01.500");
                writeShot (image, juce::String ("transport-") + language + "-" + juce::String (width) + "-scale"
                                            + juce::String ((int) scale));
                if (width == 900)
                {
                    // Tab while typing in Start: End open and outlined.
                    typeInto (selectionField (0), "0:01.2", juce::KeyPress (juce::KeyPress::tabKey));
                    ASSERT_TRUE (deliverPostedMessages());
                    EXPECT_TRUE (selectionField (1).isBeingEdited());
                    writeShot (renderComponentAt (*bar, scale),
                                     juce::String ("transport-tab-") + language + "-scale" + juce::String ((int) scale));
                }
                TearDown();
            }
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}
