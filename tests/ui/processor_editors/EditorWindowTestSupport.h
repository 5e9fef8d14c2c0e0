// A processor with its editor in a window of its own, and choosing an item of an open pop-up menu
// with the mouse, through the menu window's peer.
#pragma once

#include "ProcessorWindowTestSupport.h"

#include <functional>

namespace klangorn::test
{
/** A processor of its own and the editor it creates, shown in a window of the editor's size;
    menus left open are put away when it goes. */
template <typename Processor, typename Editor>
struct EditorInWindow
{
    EditorInWindow()
    {
        VProcessorEditorRegistry::registerBuiltInEditors();
        editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
    }

    ~EditorInWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        input.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    Processor processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<PeerInput> input;
};

/** Clicks the item titled text of the open pop-up menu as a user would; true when the menu went
    away after it. */
inline bool chooseFromOpenMenu (const juce::String& text)
{
    juce::Component* item = nullptr;
    const std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* handler = c.getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
                item = &c;
        for (auto* child : c.getChildren())
            find (*child);
    };
    pumpMessagesUntil ([&]
    {
        item = nullptr;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            find (*juce::Desktop::getInstance().getComponent (i));
        return item != nullptr;
    }, 2000);
    if (item == nullptr)
        return false;
    pumpMessages (300);   // the menu ignores a release in its first quarter second
    const auto centre = item->getLocalBounds().getCentre();
    sendMouse (*item, centre, {});
    pumpMessages (150);
    pressAt (*item, centre, juce::ModifierKeys::leftButtonModifier, 0, 10);
    pumpMessages (100);
    sendMouse (*item, centre, {});
    return pumpMessagesUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 2000);
}
} // namespace klangorn::test
