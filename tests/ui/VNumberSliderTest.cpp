// The number slider and the quick-amplification slider under real mouse and key events.
#include "PeerInput.h"
#include "ui/controls/VNumberSlider.h"

using namespace klangorn::test;

namespace
{
/** Records what a slider listener hears, in order. */
struct Recorder : juce::Slider::Listener
{
    // The value is printed at the moment of the call, so one joined string such as "start,change
    // 5,end" checks both the order of the callbacks and the value each listener would have read.
    void sliderValueChanged (juce::Slider* s) override { events.add ("change " + juce::String (s->getValue())); ++changes; }
    void sliderDragStarted (juce::Slider*) override { events.add ("start"); }
    void sliderDragEnded (juce::Slider*) override { events.add ("end"); }

    juce::StringArray events;
    // Counted apart from the event list, so a test can ask for exactly one value callback without
    // caring about the gesture callbacks around it.
    int changes = 0;
};

/** A number slider (0..10) beside a text field that can take the focus. */
template <typename SliderType>
struct Panel : juce::Component
{
    Panel()
    {
        // No interval is given, so the value is continuous and maps straight to the proportion:
        // 0.2 of the length is 2.0.
        slider.setRange (0.0, 10.0);
        // Set silently, so that the recorder starts empty. Several tests rely on this 2.0 as the
        // value that must survive, such as the Escape case and the double click.
        slider.setValue (2.0, juce::dontSendNotification);
        addAndMakeVisible (slider);
        addAndMakeVisible (elsewhere);
    }
    void resized() override
    {
        slider.setBounds (20, 180, 100, 26);
        elsewhere.setBounds (200, 20, 120, 24);
    }

    // Has to stay above the slider: its address goes into the slider's constructor, and members
    // are destroyed in reverse order, so the listener outlives the slider that points to it.
    Recorder recorder;
    SliderType slider { &recorder };
    juce::TextEditor elsewhere;
};

// Half of the 100 × 26 bounds given to the slider in resized(), in the slider's own coordinates.
const juce::Point<int> centre (50, 13);

// Screen y grows downwards, so a positive count is subtracted: up (10) is (50, 3) and up (-10) is
// (50, 23). Results may lie outside the slider. The longest drag, 150 up, ends at y 43 of the
// panel and x 70, left of the text field that starts at x 200.
juce::Point<int> up (int pixels) { return centre.translated (0, -pixels); }

/** Opens the entry with a click and waits for it to take the focus. */
template <typename SliderType>
bool openEntry (PeerInput& input, Panel<SliderType>& panel)
{
    // The entry itself must hold the focus, as the false argument leaves its children out. Callers
    // assert the result, because keys typed without that focus would not reach the entry.
    return PeerInput::settle ([&] { input.click (panel.slider, centre); },
                              [&panel] { return panel.slider.getTextEntry().hasKeyboardFocus (false); });
}
} // namespace

TEST (VNumberSlider, VerticalDragMovesTheProportionByAHundredthPerPixelAndStopsAtTheEnds)
{
    // The expected proportion is the start plus a hundredth per pixel, held within 0 and 1: 0.2
    // with 50 up is 0.7, 0.2 with 150 up would be 1.7 and stops at 1.0, 0.2 with 60 down would be
    // -0.4 and stops at 0.0.
    struct Case { double startProportion; int pixelsUp; double expected; };
    const Case cases[] = { { 0.2, 50, 0.7 }, { 0.2, -10, 0.1 }, { 0.2, 150, 1.0 }, { 0.2, -60, 0.0 }, { 0.9, 30, 1.0 } };

    for (const auto& c : cases)
    {
        Panel<VNumberSlider> panel;
        PeerInput input (panel);
        panel.slider.setValue (panel.slider.proportionOfLengthToValue (c.startProportion), juce::dontSendNotification);

        juce::Array<juce::Point<int>> steps;
        const int sign = c.pixelsUp < 0 ? -1 : 1;
        // Stops short of the target, which gets its own drag below. For 50 the steps are 10, 20,
        // 30 and 40; for -10 there are none, so the whole distance comes as a single move.
        for (int p = 10; p < std::abs (c.pixelsUp); p += 10)
            steps.add (up (sign * p));
        input.move (panel.slider, centre);
        input.press (panel.slider, centre);
        for (auto p : steps)
            input.drag (panel.slider, p);
        input.drag (panel.slider, up (c.pixelsUp));
        input.release (panel.slider, up (c.pixelsUp));
        pumpMessages (20);

        EXPECT_NEAR (panel.slider.valueToProportionOfLength (panel.slider.getValue()), c.expected, 1.0e-9)
            << "from " << c.startProportion << ", " << c.pixelsUp << " px up";
        EXPECT_FALSE (panel.slider.getTextEntry().isVisible()) << "a drag opens no entry";
        // Indexing an empty StringArray gives an empty string, so a drag that reported nothing
        // fails here instead of reading out of bounds.
        EXPECT_EQ (panel.recorder.events[0], "start");
        EXPECT_TRUE (panel.recorder.events.contains ("end"));
    }
}

TEST (VNumberSlider, ClickWithoutMovementOpensTheEntryWithTheValueSelected)
{
    Panel<VNumberSlider> panel;
    panel.slider.setValue (3.25, juce::dontSendNotification);
    PeerInput input (panel);

    ASSERT_TRUE (openEntry (input, panel));
    auto& entry = panel.slider.getTextEntry();
    EXPECT_TRUE (entry.isVisible());
    EXPECT_EQ (entry.getText(), "3.25");
    EXPECT_EQ (entry.getHighlightedRegion(), juce::Range<int> (0, 4)) << "typing replaces the whole value";
    EXPECT_EQ (panel.slider.getValue(), 3.25) << "the click did not move the value to the clicked position";
    EXPECT_TRUE (panel.recorder.events.isEmpty()) << panel.recorder.events.joinIntoString (", ");
}

namespace
{
/** Relative luminance of a colour (sRGB), as contrast ratios are defined on it. */
double luminance (juce::Colour c)
{
    // Scales the byte to 0..1 and undoes the sRGB curve, which is linear near black. The three
    // weights below add up to 1, so black gives 0 and white gives 1.
    auto channel = [] (juce::uint8 v)
    {
        const auto x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}
} // namespace

TEST (VNumberSlider, SelectedValueInTheOpenEntryHasStrongContrast)
{
    Panel<VNumberSlider> panel;
    // A whole number, shown as the single character "8", which is why the selection checked below
    // runs from 0 to 1.
    panel.slider.setValue (8.0, juce::dontSendNotification);
    PeerInput input (panel);
    ASSERT_TRUE (openEntry (input, panel));
    auto& entry = panel.slider.getTextEntry();
    ASSERT_EQ (entry.getHighlightedRegion(), juce::Range<int> (0, 1));

    // In the drawn selection: its background at a corner, and the glyph pixel furthest from it.
    const auto selection = entry.getTextBounds (entry.getHighlightedRegion()).getBounds();
    ASSERT_FALSE (selection.isEmpty());
    // The scale of 1.0 makes one image pixel equal one unit of the entry, so the selection
    // rectangle can index the image directly.
    const auto image = entry.createComponentSnapshot (entry.getLocalBounds(), true, 1.0f);
    const auto background = luminance (image.getPixelAt (selection.getX(), selection.getY()));
    // Starts equal to the background and is replaced only by a pixel further away in either
    // direction, so light text on dark and dark text on light both work. If no glyph were drawn,
    // the ratio would be 1 and the test would fail.
    double text = background;
    for (int y = selection.getY(); y < selection.getBottom(); ++y)
        for (int x = selection.getX(); x < selection.getRight(); ++x)
            if (const auto l = luminance (image.getPixelAt (x, y)); std::abs (l - background) > std::abs (text - background))
                text = l;
    // The brighter of the two goes on top, so the ratio is at least 1. Black against white gives
    // 1.05 / 0.05 = 21.
    const auto contrast = (juce::jmax (text, background) + 0.05) / (juce::jmin (text, background) + 0.05);
    EXPECT_GE (contrast, 7.0) << "small selected text needs a contrast of 7:1";
}

TEST (VNumberSlider, TypedEntryCommitsTheLeadingNumberAndRefusesOtherCharacters)
{
    enum class Close { returnKey, escapeKey, clickElsewhere };
    struct Case { const char* typed; Close close; const char* shown; double expected; };
    // What the entry shows and what it commits differ. Letters never get in, so "a7b.c5" shows
    // 7.5, while a second point does and is ignored when the number is read. The minus is accepted
    // too, and -4 is then clamped to the minimum, 0.
    const Case cases[] = {
        { "1.2.3", Close::returnKey, "1.2.3", 1.2 },
        { "a7b.c5", Close::returnKey, "7.5", 7.5 },
        { "12345678901", Close::returnKey, "1234567890", 10.0 },      // 10 characters kept, the value clamped
        { "-4", Close::returnKey, "-4", 0.0 },
        { "6", Close::escapeKey, "6", 2.0 },                          // Escape keeps the old value
        { "8.5", Close::clickElsewhere, "8.5", 8.5 },
    };

    for (const auto& c : cases)
    {
        Panel<VNumberSlider> panel;
        PeerInput input (panel);
        ASSERT_TRUE (openEntry (input, panel)) << c.typed;

        // The opened entry has its old text selected, so the first character replaces the "2" and
        // the text shown holds only what was typed.
        input.type (c.typed);
        EXPECT_EQ (panel.slider.getTextEntry().getText(), c.shown) << c.typed;

        if (c.close == Close::returnKey)
            input.key (juce::KeyPress (juce::KeyPress::returnKey));
        else if (c.close == Close::escapeKey)
            input.key (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            input.click (panel.elsewhere, { 10, 10 });
        // Waits for the entry to close, then pumps a little longer, so that a late or second
        // notification would arrive before the count below is checked.
        pumpMessagesUntil ([&panel] { return ! panel.slider.getTextEntry().isVisible(); }, 2000);
        pumpMessages (30);

        EXPECT_DOUBLE_EQ (panel.slider.getValue(), c.expected) << c.typed;
        EXPECT_FALSE (panel.slider.getTextEntry().isVisible()) << c.typed;
        // Compares with the panel's starting value of 2.0, which only the Escape case keeps. A new
        // case that commits 2.0 would be counted here as no change.
        const int expectedChanges = c.expected != 2.0 ? 1 : 0;
        EXPECT_EQ (panel.recorder.changes, expectedChanges) << c.typed << ": one notification per commit";
        EXPECT_FALSE (panel.recorder.events.contains ("start")) << "a plain number slider reports no gesture for typing";
    }
}

TEST (VNumberSlider, NotifyOnReleaseSendsOneNotificationPerDrag)
{
    struct Case { const char* name; std::initializer_list<int> pixelsUp; bool stepped; };
    const Case cases[] = {
        { "up 30", { 10, 20, 30 }, false },
        { "up and back to the start", { 10, 20, 30, 20, 10, 0 }, false },
        { "stepped, back to the start", { 10, 20, 0 }, true },
        { "stepped at the minimum, back", { 10, 20, 0 }, true },
    };

    for (const auto& c : cases)
    {
        Panel<VNumberSlider> panel;
        panel.slider.setNotifyOnReleaseOnly();
        // With steps of 1 on a range of 10, ten pixels are one step: from 2.0 the drag goes to
        // 3.0, then 4.0, and back to 2.0.
        if (c.stepped)
            panel.slider.setRange (0.0, 10.0, 1.0);
        // The case is picked by the word in its name, so renaming it would make it start from 2.0
        // like the others.
        if (juce::String (c.name).contains ("minimum"))
            panel.slider.setValue (0.0, juce::dontSendNotification);
        PeerInput input (panel);
        const auto before = panel.slider.getValue();

        input.move (panel.slider, centre);
        input.press (panel.slider, centre);
        for (int p : c.pixelsUp)
            input.drag (panel.slider, up (p));
        EXPECT_EQ (panel.recorder.changes, 0) << c.name << ": nothing is told during the drag";
        // The button is released where the last drag ended, so the release adds no movement. The
        // list must not be empty for this read.
        const int last = *(c.pixelsUp.end() - 1);
        input.release (panel.slider, up (last));
        pumpMessages (50);

        // One notification is expected even where the drag came back to its start and the value
        // did not change.
        EXPECT_EQ (panel.recorder.changes, 1) << c.name;
        // The value is told asynchronously, after the drag's end.
        EXPECT_EQ (panel.recorder.events.joinIntoString (","),
                   "start,end,change " + juce::String (panel.slider.getValue())) << c.name;
        if (last == 0)
            EXPECT_DOUBLE_EQ (panel.slider.getValue(), before) << c.name;
    }
}

TEST (VNumberSlider, OnlyTheQuickAmpSliderReportsATypedValueAsAGesture)
{
    {
        Panel<VQuickAmpNumberSlider> panel;
        PeerInput input (panel);
        // A late X focus event may close an entry just opened (an empty gesture) before it is
        // opened again: only what follows the open entry counts.
        ASSERT_TRUE (openEntry (input, panel));
        panel.recorder.events.clear();
        input.type ("5");
        input.key (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (50);
        EXPECT_EQ (panel.recorder.events.joinIntoString (","), "start,change 5,end");

        // Focus loss commits as one gesture too.
        ASSERT_TRUE (openEntry (input, panel));
        panel.recorder.events.clear();
        input.type ("6");
        input.click (panel.elsewhere, { 10, 10 });
        pumpMessages (50);
        EXPECT_EQ (panel.recorder.events.joinIntoString (","), "start,change 6,end");
    }
    {
        Panel<VNumberSlider> panel;
        PeerInput input (panel);
        // The events are not cleared here, unlike above: opening the entry of a plain slider is
        // expected to report nothing, so the whole record must be the one change.
        ASSERT_TRUE (openEntry (input, panel));
        input.type ("5");
        input.key (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (50);
        EXPECT_EQ (panel.recorder.events.joinIntoString (","), "change 5");
    }
}

TEST (VNumberSlider, DoubleClickDoesNothingBeyondTwoClicks)
{
    Panel<VNumberSlider> panel;
    // Armed with 9.0, away from the current 2.0, so that a reset by the double click would show in
    // the value.
    panel.slider.setDoubleClickReturnValue (true, 9.0);
    PeerInput input (panel);

    input.doubleClick (panel.slider, centre);
    pumpMessages (50);

    EXPECT_EQ (panel.slider.getValue(), 2.0) << "the framework's return-to-value does not apply";
    EXPECT_EQ (panel.recorder.changes, 0);
    EXPECT_TRUE (panel.slider.getTextEntry().isVisible()) << "the first click opened the entry, as a click does";
}

// The framework's value box kept as a 1-pixel stand-in never takes the keyboard focus, whatever
// re-creates or re-enables it: Tab would otherwise stop there unseen and open its editor.
TEST (VNumberSlider, TheStandInValueBoxNeverTakesTheFocus)
{
    VSlider knob;
    VNumberSlider number (nullptr);
    for (auto* slider : { static_cast<juce::Slider*> (&knob), static_cast<juce::Slider*> (&number) })
    {
        // Looks through the children afresh on each call, because the steps below can replace the
        // label and a kept pointer would then dangle.
        const auto boxesTakeFocus = [slider]
        {
            for (auto* child : slider->getChildren())
                if (dynamic_cast<juce::Label*> (child) != nullptr && child->getWantsKeyboardFocus())
                    return true;
            return false;
        };
        EXPECT_FALSE (boxesTakeFocus());
        slider->setEnabled (false);
        slider->setEnabled (true);
        EXPECT_FALSE (boxesTakeFocus()) << "after enabling again";
        // A JUCE slider builds a new value box when its look and feel changes, so a setting made
        // once on the old box would be lost.
        slider->sendLookAndFeelChange();
        EXPECT_FALSE (boxesTakeFocus()) << "after the look and feel changed";
        // Making a JUCE label editable also makes it want the focus, and disabling and enabling
        // the slider applies the editable state again. Both paths have to leave the box out of the
        // Tab order.
        slider->setTextBoxIsEditable (true);
        slider->setEnabled (false);
        slider->setEnabled (true);
        EXPECT_FALSE (boxesTakeFocus()) << "after the box was made editable";
        EXPECT_FALSE (slider->getWantsKeyboardFocus()) << "a slider is a Tab stop only where its owner makes it one";
    }
}
