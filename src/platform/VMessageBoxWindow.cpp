#include "VMessageBoxWindow.h"

#include <cmath>

namespace
{
// The alert window's own measures (AlertWindow::updateLayout), which a long text's layout keeps.
constexpr int edgeGap = 10;
constexpr int iconColumnWidth = 80;
constexpr int buttonSpacing = 16;
constexpr int screenHeightKeptFree = 50;
constexpr float widestShare = 0.7f;
constexpr int narrowest = 350;
constexpr int belowButtons = 20;
constexpr float buttonsAtHeight = 0.95f;
// Between a long text and the buttons.
constexpr int aboveButtons = 12;
// The framework's alert window drops a message's characters beyond this many.
constexpr int alertTextLimit = 2048;

// JUCE's alert window lays its text out up to 70 % of the screen's width, then limits the window,
// with its icon column and edge gaps, to those 70 %: on a narrow screen (display scale 2 on 1600
// pixels) the end of every long line was cut off. Its layout breaks lines at blanks only, so a
// long run of Chinese was cut off on any screen. The message of such a box is broken into lines
// here; a message the window shows whole stays as it is.
constexpr int alertIconAndGaps = iconColumnWidth + 4 * edgeGap;

bool isIdeograph (juce::juce_wchar c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xffef);
}

/** The paragraph in pieces that stay together: a word with the blanks after it, or one
    ideograph; punctuation that may not begin a line stays with the piece before it, and an
    opening bracket or quote with the piece after it. */
juce::StringArray breakablePieces (const juce::String& paragraph)
{
    static const juce::String closing (juce::CharPointer_UTF8 ("\xef\xbc\x8c\xe3\x80\x82\xe3\x80\x81\xef\xbc\x9a\xef\xbc\x9b"
                                                               "\xef\xbc\x81\xef\xbc\x9f\xef\xbc\x89\xe2\x80\x9d\xe3\x80\x8d"));
    static const juce::String opening (juce::CharPointer_UTF8 ("\xef\xbc\x88\xe2\x80\x9c\xe3\x80\x8c"));
    juce::StringArray pieces;
    juce::String piece;
    juce::juce_wchar previous = 0;
    for (auto t = paragraph.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        const bool wordStarts = c != ' ' && previous == ' ';
        const bool ideographBreak = c != ' ' && (isIdeograph (c) || isIdeograph (previous));
        if (piece.isNotEmpty() && (wordStarts || ideographBreak) && ! closing.containsChar (c) && ! opening.containsChar (previous))
        {
            pieces.add (piece);
            piece.clear();
        }
        piece += c;
        previous = c;
    }
    if (piece.isNotEmpty() || pieces.isEmpty())
        pieces.add (piece);
    return pieces;
}

/** How many characters of a run without blanks go on a line of that width: as many as fit, but
    only up to a path or name separator when one falls in their second half; one at least. */
template <typename WidthOf>
int fittingStart (const juce::String& run, float width, const WidthOf& widthOf)
{
    static const juce::String separators ("/\\_-");
    const int length = run.length();
    int fitting = 1;
    while (fitting < length && widthOf (run.substring (0, fitting + 1)) <= width)
        ++fitting;
    if (fitting == length)
        return fitting;
    for (int end = fitting; end > fitting / 2; --end)
        if (separators.containsChar (run[end - 1]))
            return end;
    return fitting;
}

/** A long paragraph broken into lines the alert window shows whole (it lays text out wider than
    it then makes itself on a narrow screen, and breaks lines at blanks only, so a longer run than
    its width sticks out at its edges). */
juce::String fitToAlertWindow (const juce::String& title, const juce::String& message)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return message;
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getAlertWindowMessageFont();
    const auto widthOf = [&font] (const juce::String& text) { return font.getStringWidthFloat (text); };

    // The width the window lays the text out in first (AlertWindow::updateLayout), and the width
    // it can show.
    const int screen = (int) ((float) display->userArea.getWidth() * widestShare);
    const auto wide = juce::jmax (font.getStringWidth (message), font.getStringWidth (title));
    const int layoutWidth = juce::jmin (300 + 2 * (int) std::sqrt (font.getHeight() * (float) wide), screen);
    const auto room = (float) (screen - alertIconAndGaps);

    std::vector<juce::StringArray> paragraphs;
    bool fits = (float) layoutWidth <= room;
    for (const auto& paragraph : juce::StringArray::fromLines (message))
    {
        paragraphs.push_back (breakablePieces (paragraph));
        for (const auto& run : juce::StringArray::fromTokens (paragraph, " ", {}))
            fits = fits && widthOf (run) <= room;
    }
    if (fits)
        return message;

    // The window then tries narrower layouts down to half its first width for lines of even
    // length, and breaks the lines again wherever they are longer: lines no longer than that half
    // are kept as they are.
    const auto lineWidth = juce::jmax ((float) layoutWidth / 2.0f - 12.0f, juce::jmin (room, 160.0f));
    juce::StringArray lines;
    for (const auto& pieces : paragraphs)
    {
        juce::String line;
        for (const auto& piece : pieces)
        {
            if (line.isNotEmpty() && widthOf (line + piece.trimEnd()) > lineWidth)
            {
                lines.add (line.trimEnd());
                line.clear();
            }
            line += piece;
            // A run wider than a line (a path, a long file name) is broken where it must be.
            while (widthOf (line.trimEnd()) > lineWidth)
            {
                const auto head = line.substring (0, fittingStart (line.trimEnd(), lineWidth, widthOf));
                lines.add (head);
                line = line.substring (head.length());
            }
        }
        lines.add (line.trimEnd());
    }
    return lines.joinIntoString ("\n");
}
} // namespace

VMessageBoxWindow::VMessageBoxWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                                      const std::vector<Answer>& answers)
    : juce::AlertWindow (title, {}, icon)
{
    for (const auto& answer : answers)
        addButton (answer.text, answer.result, answer.key, answer.otherKey);
    showMessage (message);
}

void VMessageBoxWindow::showMessage (const juce::String& message)
{
    longText.reset();
    const bool mayFit = message.length() <= alertTextLimit;
    setMessage (mayFit ? fitToAlertWindow (getName(), message) : juce::String());
    // The framework lays a changed text out only to make the window larger, and an unchanged one
    // not at all; a change of look and feel lays it out anew.
    sendLookAndFeelChange();
    if (mayFit)
    {
        // The alert window is its text's bottom, 20 units and the buttons high, at most the screen's
        // height less 50; its buttons end at 95 % of its height, so above 400 units they cover the
        // text's last line.
        const bool keptWhole = getHeight() < getParentHeight() - screenHeightKeptFree;
        const bool buttonsBelowText = (float) getHeight() * (1.0f - buttonsAtHeight) <= (float) belowButtons;
        if (keptWhole && buttonsBelowText)
            return;
        setMessage ({});
    }
    showInLongText (message);
}

VMessageBoxWindow::~VMessageBoxWindow() = default;

void VMessageBoxWindow::showInLongText (const juce::String& message)
{
    longText = std::make_unique<juce::TextEditor>();
    auto& text = *longText;
    text.setMultiLine (true, true);
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (true);
    // The keys stay with the box's buttons (Return, Escape); the wheel and the bar scroll.
    text.setWantsKeyboardFocus (false);
    text.setMouseClickGrabsKeyboardFocus (false);
    text.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    text.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    text.setText (message, false);
    addAndMakeVisible (text);
    // What the probe and assistive technologies read, as the alert window describes itself.
    setDescription (getName() + ". " + message);
    layOutLongText();
}

void VMessageBoxWindow::layOutLongText()
{
    auto& lf = getLookAndFeel();
    auto& text = *longText;
    const auto font = lf.getAlertWindowMessageFont();
    const auto titleFont = lf.getAlertWindowTitleFont();
    text.setColour (juce::TextEditor::textColourId, findColour (juce::AlertWindow::textColourId));
    text.applyColourToAllText (findColour (juce::AlertWindow::textColourId));
    text.setFont (font);
    text.applyFontToAllText (font);

    const auto screen = getParentMonitorArea();
    const int iconSpace = getAlertType() == juce::MessageBoxIconType::NoIcon ? 0 : iconColumnWidth;

    juce::Array<juce::TextButton*> buttons;
    int buttonsWidth = -buttonSpacing, buttonHeight = 0;
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            buttons.add (button);
            buttonsWidth += button->getWidth() + buttonSpacing;
            buttonHeight = juce::jmax (buttonHeight, button->getHeight());
        }

    // As wide as its widest line and the title need, between the alert window's least width and
    // its share of the screen; lines wider than that wrap.
    float widest = titleFont.getStringWidthFloat (getName());
    for (const auto& line : juce::StringArray::fromLines (text.getText()))
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    const int textChrome = text.getLeftIndent() + text.getBorder().getLeftAndRight() + lf.getDefaultScrollbarWidth() + 8;
    const int widestAllowed = juce::jmax (narrowest, (int) ((float) screen.getWidth() * widestShare));
    const int w = juce::jlimit (juce::jmin (narrowest, widestAllowed), widestAllowed,
                                juce::jmax ((int) std::ceil (widest) + textChrome + iconSpace + 3 * edgeGap, buttonsWidth + 4 * edgeGap));

    // The title as the alert window lays it out, then a blank line of the message's font.
    juce::AttributedString title;
    title.append (getName(), titleFont, findColour (juce::AlertWindow::textColourId));
    title.setJustification (iconSpace == 0 ? juce::Justification::centredTop : juce::Justification::topLeft);
    const int textLeft = edgeGap + iconSpace;
    const int textWidth = w - textLeft - edgeGap;
    titleLayout.createLayoutWithBalancedLineLengths (title, (float) textWidth);
    const int textTop = edgeGap + (int) std::ceil (titleLayout.getHeight() + font.getHeight()) - text.getTopIndent();

    text.setBounds (textLeft, textTop, textWidth, 1);
    const int textHeight = text.getTextHeight() + text.getTopIndent() + text.getBorder().getTopAndBottom();
    const int rest = textTop + aboveButtons + buttonHeight + belowButtons;
    const int h = juce::jmin (screen.getHeight() - screenHeightKeptFree, rest + textHeight);
    text.setSize (textWidth, juce::jmax (font.getHeight() > 0 ? (int) font.getHeight() : 1, h - rest));

    const auto bounds = getBounds().withSizeKeepingCentre (w, h).constrainedWithin (screen);
    setBounds (bounds);
    titleArea = { edgeGap, edgeGap, w - 2 * edgeGap, h - edgeGap };

    int x = (w - buttonsWidth) / 2;
    for (auto* button : buttons)
    {
        button->setTopLeftPosition (x, h - belowButtons - button->getHeight());
        x += button->getWidth() + buttonSpacing;
    }
    repaint();
}

void VMessageBoxWindow::paint (juce::Graphics& g)
{
    if (longText == nullptr)
    {
        juce::AlertWindow::paint (g);
        return;
    }
    getLookAndFeel().drawAlertBox (g, *this, titleArea, titleLayout);
}

void VMessageBoxWindow::lookAndFeelChanged()
{
    juce::AlertWindow::lookAndFeelChanged();
    if (longText != nullptr)
        layOutLongText();
}
