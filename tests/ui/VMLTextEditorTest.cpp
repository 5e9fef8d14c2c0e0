// The program's text editor: its setText rule after a colour change, the text shown when empty,
// its own listener and the read-only message field, under real mouse and key events.
#include "PeerInput.h"
#include "ui/controls/VMLTextEditor.h"

using namespace klangorn::test;

namespace
{
// Holds the editor under test and a plain second field whose only task is to take the focus away
// when clicked. editorHeight is read in resized, so a test that wants another height sets it
// before it gives the panel to PeerInput.
struct EditorPanel : juce::Component
{
    EditorPanel()
    {
        addAndMakeVisible (editor);
        addAndMakeVisible (elsewhere);
    }
    void resized() override
    {
        editor.setBounds (10, 10, 220, editorHeight);
        elsewhere.setBounds (10, 200, 100, 24);
    }
    VMLTextEditor editor { "field" };
    juce::TextEditor elsewhere;
    int editorHeight = 120;
};

// Writes each callback into a log that several listeners share, so the order between them shows as
// well as the number of calls. The text is read when the callback runs, not when the change was
// made. The log is held by reference and must outlive the listener.
struct TextListener : VMLTextEditor::Listener
{
    explicit TextListener (juce::StringArray& log, const char* tag) : events (log), name (tag) {}
    void textEditorTextChanged (VMLTextEditor& e) override { events.add (name + " changed " + e.getText()); }
    void textEditorReturnKeyPressed (VMLTextEditor&) override { events.add (name + " return"); }
    void textEditorEscapeKeyPressed (VMLTextEditor&) override { events.add (name + " escape"); }
    void textEditorFocusLost (VMLTextEditor&) override { events.add (name + " focus lost"); }
    juce::StringArray& events;
    juce::String name;
};

/** Pixels of the given colour (within a tolerance) in an image. */
int countColour (const juce::Image& image, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (sameColour (image.getPixelAt (x, y), colour, tolerance))
                ++n;
    return n;
}

/** Whether an anti-aliased pixel of magenta text on the dark background shows there. */
bool isMagentaText (juce::Colour c)
{
    // On the dark grey background a pixel covered by a share a of magenta has red and blue about
    // 255 * a above green, so it counts from roughly a fifth of coverage. Grey has equal channels
    // and cannot count.
    return c.getRed() > c.getGreen() + 50 && c.getBlue() > c.getGreen() + 50;
}

/** Rows of the image that hold magenta text. */
juce::Array<int> rowsWithMagenta (const juce::Image& image)
{
    juce::Array<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isMagentaText (image.getPixelAt (x, y)))
            {
                rows.add (y);
                // One hit is enough for a row. Each row is therefore listed once, from top to
                // bottom, and callers can take the first and last entries as the limits of the
                // text.
                break;
            }
    return rows;
}

const juce::Colour background (0xff101010);
} // namespace

TEST (VMLTextEditor, SameTextAfterAColourChangeIsInsertedAgainInTheNewColour)
{
    EditorPanel panel;
    auto& editor = panel.editor;
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setText ("Klangorn");
    PeerInput input (panel);

    // An edit leaves something to undo; setText with the same text and no colour change keeps it.
    ASSERT_TRUE (input.waitForFocus (editor));
    // The exclamation mark has to land behind the text, since the next check compares the whole
    // string.
    editor.moveCaretToEnd();
    input.type ("!");
    ASSERT_EQ (editor.getText(), "Klangorn!");
    editor.setText ("Klangorn!");
    // Undo takes back the typed character only if the setText before it was skipped. Inserting the
    // text again would have dropped the history.
    input.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (editor.getText(), "Klangorn") << "the undo history stayed";

    const auto white = editor.createComponentSnapshot (editor.getLocalBounds());
    // Proves that the text is really drawn and found by the count, so that the zero for red
    // further down means something.
    ASSERT_GT (countColour (white, juce::Colours::white), 10);

    // TextEditor stores a colour with each piece of inserted text, so a new text colour applies to
    // what is inserted later and the existing text stays white.
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::red);
    const auto stillWhite = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (countColour (stillWhite, juce::Colours::red), 0) << "a colour change alone leaves the text's colour";

    // After the undo the editor already holds exactly this text, so only the remembered colour
    // change can make setText insert it again.
    editor.setText ("Klangorn");
    const auto red = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_GT (countColour (red, juce::Colours::red), 10) << "the same text went in again in the new colour";
    EXPECT_EQ (countColour (red, juce::Colours::white, 10), 0);
    EXPECT_EQ (editor.getText(), "Klangorn");
}

TEST (VMLTextEditor, PlaceholderWrapsCentredInAMultiLineEditorAndIsCutInASingleLineOne)
{
    const juce::Colour magenta (0xffff00ff);
    const juce::String longText ("Type a name for the new recording here, or leave it empty to use the date");

    for (bool multiLine : { true, false })
    {
        EditorPanel panel;
        auto& editor = panel.editor;
        editor.setMultiLine (multiLine);
        editor.setColour (juce::TextEditor::backgroundColourId, background);
        editor.setTextToShowWhenEmpty (longText, magenta);
        if (! multiLine)
            panel.editorHeight = 24;
        PeerInput input (panel);
        pumpMessages (30);

        const auto shown = editor.createComponentSnapshot (editor.getLocalBounds());
        const auto rows = rowsWithMagenta (shown);
        // Stops the test when nothing was drawn, because the first and last rows are used below as
        // the limits of the text.
        ASSERT_FALSE (rows.isEmpty()) << (multiLine ? "multi-line" : "single-line");
        const int textHeight = rows.getLast() - rows.getFirst() + 1;
        if (multiLine)
        {
            EXPECT_GT (textHeight, 2 * 14) << "wrapped over several lines";
            // Both values count empty rows: in an editor 120 high, text on rows 30 to 89 leaves 30
            // above and 120 - 1 - 89 = 30 below. The 6 px of slack are for glyphs that do not fill
            // their line evenly.
            const int above = rows.getFirst(), below = editor.getHeight() - 1 - rows.getLast();
            EXPECT_LE (std::abs (above - below), 6) << "centred vertically: " << above << " above, " << below << " below";
        }
        else
        {
            EXPECT_LT (textHeight, 20) << "one line";
            // Cut at the field's end without an ellipsis: the last text column is near the right edge.
            int rightmost = 0;
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    if (isMagentaText (shown.getPixelAt (x, y)))
                        rightmost = std::max (rightmost, x);
            // The field is 220 wide, so the last text column must lie from 181 to 217: far enough
            // right to show that the text was cut only by the field's end, yet still inside its
            // edge.
            EXPECT_GT (rightmost, editor.getWidth() - 40) << "the text runs to the end of the field";
            EXPECT_LE (rightmost, editor.getWidth() - 3);
        }

        // Focus hides it.
        ASSERT_TRUE (input.waitForFocus (editor));
        const auto focused = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_TRUE (rowsWithMagenta (focused).isEmpty()) << (multiLine ? "multi-line" : "single-line");
    }
}

TEST (VMLTextEditor, ListenersHearEachChangeOnceAfterItLastAddedFirst)
{
    EditorPanel panel;
    juce::StringArray events;
    TextListener first (events, "first"), second (events, "second");
    panel.editor.addListener (&first);
    panel.editor.addListener (&second);
    // The null pointer must be ignored: the logs below hold entries from the two real listeners
    // alone.
    panel.editor.addListener (static_cast<VMLTextEditor::Listener*> (nullptr));
    PeerInput input (panel);
    ASSERT_TRUE (input.waitForFocus (panel.editor));
    // Drops whatever was logged while the focus was being taken.
    events.clear();

    // Two separate calls let the first announcement arrive before the second character, so it
    // reads "a" and the next one "ab". Typing "cd" in one call below makes both announcements read
    // the final text.
    input.type ("a");
    input.type ("b");
    pumpMessages (30);
    // Removes stray focus messages, so that the comparison covers the text changes alone.
    events.removeString ("second focus lost");
    events.removeString ("first focus lost");
    EXPECT_EQ (events.joinIntoString ("|"), "second changed a|first changed a|second changed ab|first changed ab");

    // Two changes before the messages are delivered: two announcements, each reading the text then.
    events.clear();
    input.type ("cd");
    pumpMessages (30);
    events.removeString ("second focus lost");
    events.removeString ("first focus lost");
    EXPECT_EQ (events.joinIntoString ("|"), "second changed abcd|first changed abcd|second changed abcd|first changed abcd");

    events.clear();
    panel.editor.setText ("set", true);
    panel.editor.setText ("quiet", false);
    pumpMessages (30);
    events.removeString ("second focus lost");
    events.removeString ("first focus lost");
    EXPECT_EQ (events.joinIntoString ("|"), "second changed quiet|first changed quiet")
        << "the message is read after the change; a silent setText adds none";

    // A moment without the window's focus (a late X focus event) is announced too; it is not
    // what this test is about, so the focus is taken again before the keys.
    ASSERT_TRUE (input.waitForFocus (panel.editor));
    events.clear();
    input.key (juce::KeyPress (juce::KeyPress::returnKey));
    input.key (juce::KeyPress (juce::KeyPress::escapeKey));
    // The click moves the focus to the other field, and that is what produces the two focus lost
    // entries. They are expected here, so they are not filtered out as above.
    input.click (panel.elsewhere, { 5, 5 });
    pumpMessages (30);
    EXPECT_EQ (events.joinIntoString ("|"), "second return|first return|second escape|first escape|second focus lost|first focus lost");
}

TEST (VMLTextEditor, ReadOnlyMultiLineEditorScrollsAndSelectsButTakesNoInput)
{
    EditorPanel panel;
    auto& editor = panel.editor;
    editor.setMultiLine (true);
    juce::String text;
    // Forty lines are far more than an editor 120 px high can show, which gives the wheel
    // something to scroll.
    for (int i = 1; i <= 40; ++i)
        text << "Line " << i << " of the message\n";
    editor.setText (text, false);
    editor.setReadOnly (true);
    PeerInput input (panel);

    // The wheel scrolls.
    juce::MouseWheelDetails wheel {};
    // A negative deltaY scrolls towards the end of the text.
    wheel.deltaY = -1.0f;
    // The peer expects positions in window coordinates, so the point inside the editor is
    // converted first.
    input.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                   input.getWindow().getLocalPoint (&editor, juce::Point<int> (50, 50)).toFloat(),
                                   input.now() + 10, wheel);
    pumpMessages (50);
    // Gives the index of the character near the top left corner, which is 0 as long as the text is
    // not scrolled.
    const auto caretAfterScroll = editor.getTextIndexAt (5, 5);
    EXPECT_GT (caretAfterScroll, 0) << "the top line is no longer the first one";

    // A drag selects.
    input.dragThrough (editor, { 10, 20 }, { { 40, 30 }, { 80, 60 } });
    EXPECT_FALSE (editor.getHighlightedRegion().isEmpty());

    // Typing, Delete and paste change nothing.
    juce::SystemClipboard::copyTextToClipboard ("pasted");
    input.type ("xyz");
    input.key (juce::KeyPress (juce::KeyPress::deleteKey));
    input.key (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0));
    pumpMessages (30);
    EXPECT_EQ (editor.getText(), text);
}
