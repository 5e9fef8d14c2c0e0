// The value label's font per language and the editable label's editor and time-unit menu, under
// real mouse and key events.
#include "PeerInput.h"
#include "ShellTestSupport.h"
#include "document/VSettingKeys.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/controls/VEditableLabel.h"
#include "ui/controls/VLabel.h"

using namespace klangorn::test;

namespace
{
// Holds the label under test and a second control that accepts the keyboard focus, so that a click
// on it takes the focus away from the label's editor.
struct LabelPanel : juce::Component
{
    LabelPanel()
    {
        addAndMakeVisible (label);
        addAndMakeVisible (elsewhere);
    }
    void resized() override
    {
        // The children have no area until the panel is given a size, so mouse positions in the
        // tests count only from then on.
        label.setBounds (20, 20, 140, 26);
        elsewhere.setBounds (20, 120, 140, 24);
    }
    VEditableLabel label { programUiContext().commands, "selection", "0:00.000" };
    juce::TextEditor elsewhere;
};

/** The items of the open pop-up menus, as their accessibility handlers describe them. */
struct MenuItemState { juce::String title; bool ticked; };

// Visits a component before its children and the children in their order, so the items come out in
// menu order. A component that is no menu item adds nothing itself, but its children are still
// searched.
void collectMenuItems (juce::Component& c, juce::Array<MenuItemState>& items)
{
    if (auto* handler = c.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem)
            items.add ({ handler->getTitle(), handler->getCurrentState().isChecked() });
    for (auto* child : c.getChildren())
        collectMenuItems (*child, items);
}

// JUCE shows a pop-up menu as a desktop window of its own, not as a child of the panel, so the
// search starts from the desktop's windows. An empty result therefore means that no menu is open,
// which the tests use to wait for its closing.
juce::Array<MenuItemState> openMenuItems()
{
    juce::Array<MenuItemState> items;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collectMenuItems (*desktop.getComponent (i), items);
    return items;
}
} // namespace

TEST (VLabel, FontFollowsTheUserLanguage)
{
    ScopedResourceFolder resources (builtResourceFolder().getFullPathName());
    struct Case { const char* lang; float height; bool ownTypeface; };
    const Case cases[] = { { "en_GB.UTF-8", 14.0f, false }, { "zh_CN.UTF-8", 17.0f, true } };

    for (const auto& c : cases)
    {
        // The language is set before the label is built and goes back at the end of the round, so
        // each label is made under its own language.
        ScopedLanguage language (c.lang);
        VLabel label ("caption", "Gain");
        const auto font = label.getFont();
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.lang;
        EXPECT_FALSE (font.isBold()) << c.lang;
        const auto ownName = VLookAndFeel::getInstance()->typefaceFont.getTypefaceName();
        // If both names were equal, the comparison below could not tell the program's typeface
        // from the default one.
        ASSERT_NE (ownName, juce::Font (14.0f).getTypefaceName()) << "the resource folder holds the program's typeface";
        EXPECT_EQ (font.getTypefaceName() == ownName, c.ownTypeface) << c.lang << ": " << font.getTypefaceName();
    }
}

TEST (VEditableLabel, SingleClickOpensTheDarkEditorAndReturnOrAClickElsewhereCommits)
{
    // Each round builds a new panel, so the text committed by Return cannot make the click round
    // pass.
    for (bool byReturn : { true, false })
    {
        LabelPanel panel;
        PeerInput input (panel);
        input.click (panel.label, { 30, 13 });
        ASSERT_TRUE (pumpMessagesUntil ([&panel] { return panel.label.getCurrentTextEditor() != nullptr; }));

        // The label owns this editor and deletes it when editing ends, so the pointer must not be
        // used after the Return or the click below.
        auto* editor = panel.label.getCurrentTextEditor();
        const std::pair<int, juce::uint32> colours[] = {
            { juce::TextEditor::backgroundColourId, 0xff232527 }, { juce::TextEditor::focusedOutlineColourId, 0xff22424b },
            { juce::TextEditor::outlineColourId, 0xff292b2f },    { juce::TextEditor::textColourId, 0xff9a9ca1 },
            { juce::TextEditor::highlightedTextColourId, 0xff272a2c }, { juce::TextEditor::highlightColourId, 0xff9a9ca1 } };
        for (const auto& [id, argb] : colours)
            EXPECT_EQ (editor->findColour (id).getARGB(), argb) << std::hex << id;

        // Typed keys go to the component with the focus; sent earlier they could miss the editor.
        ASSERT_TRUE (pumpMessagesUntil ([editor] { return editor->hasKeyboardFocus (false); }));
        // Selects the old text so that the typing replaces it instead of being inserted into it.
        input.key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
        input.type ("0:01.500");
        if (byReturn)
            input.key (juce::KeyPress (juce::KeyPress::returnKey));
        else
            input.click (panel.elsewhere, { 10, 10 });
        pumpMessages (50);

        EXPECT_EQ (panel.label.getCurrentTextEditor(), nullptr) << (byReturn ? "Return" : "click elsewhere");
        // A closed editor alone would also fit a cancelled edit; the new text shows that it was
        // committed.
        EXPECT_EQ (panel.label.getText(), "0:01.500") << (byReturn ? "Return" : "click elsewhere");
    }
}

TEST (VEditableLabel, RightClickOffersTheTwoTimeUnitsAndStoresTheChoice)
{
    ScopedProgramCommands commands;
    auto* settings = VSettings::getInstance();
    // Each round starts from one unit and chooses the other, 1 - stored, so the setting has to
    // change for the round to pass.
    for (int stored : { 0, 1 })
    {
        settings->setValue (VSettingKeys::timeUnit, stored);
        LabelPanel panel;
        PeerInput input (panel);

        input.rightClick (panel.label, { 30, 13 });
        // The menu opens on a later message. Waiting for at least two items and then asserting
        // exactly two also catches a third.
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuItems().size() >= 2; }));
        EXPECT_EQ (panel.label.getCurrentTextEditor(), nullptr) << "a right click opens no editor";

        const auto items = openMenuItems();
        ASSERT_EQ (items.size(), 2);
        EXPECT_EQ (items[0].title, "Time");
        EXPECT_EQ (items[1].title, "Samples");
        EXPECT_EQ (items[0].ticked, stored == 0);
        EXPECT_EQ (items[1].ticked, stored == 1);

        // Choose the other unit with the keyboard; the modal menu takes the window's keys.
        for (int i = 0; i <= 1 - stored; ++i)
            input.key (juce::KeyPress (juce::KeyPress::downKey));
        // The first Down highlights the first item. With 0 stored, Down was pressed twice and
        // Return picks "Samples"; with 1 stored, once, and it picks "Time".
        input.key (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuItems().isEmpty(); }));
        // The chosen command runs on a later message.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return settings->getIntValue (VSettingKeys::timeUnit, -1) == 1 - stored; }));
        // The setting has already changed at this point, so this checks that the commands report
        // the same unit as the stored one.
        EXPECT_EQ (programUiContext().commands.getTimeUnit(), 1 - stored);
    }
}
