#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The window of a box VMessageBox shows. The framework's alert window keeps the first 2048
    characters of its text, cuts the rest off at the bottom of the screen and puts its buttons at
    95 % of its height, over the end of any text taller than about 400 units. A text it shows whole
    and clear of its buttons is left to its layout; any other goes into a read-only text between
    the title and the buttons, in a box that keeps to its screen's user area and scrolls the text
    (wheel and bar) when it is taller than that. Both break a run without blanks that is wider
    than the box (a long path or file name) inside it. */
class VMessageBoxWindow : public juce::AlertWindow
{
public:
    /** A button: its text, the result it ends the box with, and the keys that press it. */
    struct Answer
    {
        juce::String text;
        int result;
        juce::KeyPress key, otherKey;
    };

    VMessageBoxWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
                       const std::vector<Answer>& answers = {});
    ~VMessageBoxWindow() override;

    /** Shows another text in place of the one shown, laid out as a new box lays out its own (a box
        asked again with other words). */
    void showMessage (const juce::String& message);

    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    void showInLongText (const juce::String& message);
    void layOutLongText();

    std::unique_ptr<juce::TextEditor> longText;
    juce::TextLayout titleLayout;
    juce::Rectangle<int> titleArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VMessageBoxWindow)
};
