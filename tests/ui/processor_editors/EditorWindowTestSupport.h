// A processor's editor in a window of its own, driven through the window's peer: choosing an item
// of an open pop-up menu with the mouse, typing into number fields, presets as the bar loads them,
// and the PNGs of such an editor.
#pragma once

#include "ProcessorWindowTestSupport.h"

#include <functional>

namespace klangorn::test
{
/** A processor's own editor (what createEditorIfNeeded gives) shown in a window of the editor's
    size, driven through the window's peer. Made without arguments it edits a Processor of its own;
    given a processor it edits that one, which must outlive it. Menus left open are put away when it
    goes. */
template <typename Editor, typename Processor = VInternalAudioProcessor>
struct EditorInWindow
{
    EditorInWindow() : ownProcessor (std::make_unique<Processor>()), processor (*ownProcessor) { open(); }
    explicit EditorInWindow (Processor& p) : processor (p) { open(); }

    ~EditorInWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (20);
        input.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

private:
    std::unique_ptr<Processor> ownProcessor;  // before the reference: made first, goes last

    void open()
    {
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
    }

public:
    Processor& processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<PeerInput> input;
};

/** The item titled text of an open pop-up menu, waited for; null when none shows. */
inline juce::Component* waitForOpenMenuItem (const juce::String& text)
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
        return item != nullptr && item->isShowing();
    }, 10000);
    return item;
}

/** Clicks the item titled text of the open pop-up menu as a user would; true when the menu went
    away after it. */
inline bool chooseFromOpenMenu (const juce::String& text)
{
    auto* item = waitForOpenMenuItem (text);
    if (item == nullptr)
        return false;
    // The menu also polls the X pointer and its buttons, twenty times a second: a poll that sees
    // the pointer off the menu with no button down (an X event refreshes the button state between
    // the injected press and release) dismisses it without a choice. With the X pointer on the
    // item every poll agrees with the injected events.
    const auto centre = item->getLocalBounds().getCentre();
    const auto onScreen = item->localPointToGlobal (centre);
    juce::Desktop::setMousePosition (onScreen);
    if (! pumpMessagesUntil ([&] { return juce::Desktop::getMousePosition() == onScreen; }, 10000))
        return false;
    pumpMessages (300);   // the menu ignores a release in its first quarter second
    sendMouse (*item, centre, {});
    pumpMessages (150);
    pressAt (*item, centre, juce::ModifierKeys::leftButtonModifier, 0, 10);
    pumpMessages (100);
    sendMouse (*item, centre, {});
    return pumpMessagesUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); });
}
/** The editor on the processor window's background (editors that leave it to the frame paint
    nothing there), written as <name>.png into $KLANGORN_SHOT_DIR when that is set. */
inline juce::Image saveEditorShot (juce::Component& c, float scale, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff33363a));
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
    }
    return writeShot (image, name);
}

/** Saves the component in English and Chinese at display scale 1 and 2 as
    <name><variant>-<en|zh>-x<scale>,
    building it afresh for each language (its texts are translated when it is made); checks each
    image has the component's size at that scale. */
inline void saveShotsInBothLanguages (const juce::String& name,
                                      const std::function<void (const std::function<void (juce::Component&, const juce::String&)>&)>& withComponent)
{
    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        withComponent ([&] (juce::Component& c, const juce::String& variant)
        {
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto shot = saveEditorShot (c, scale, name + variant + "-" + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
                EXPECT_EQ (shot.getWidth(), juce::roundToInt ((float) c.getWidth() * scale)) << name;
            }
        });
    }
}

/** The parameter's plain value. */
inline float plainValue (const VInternalAudioProcessor& p, int index)
{
    return p.getParameterAt (index)->getPlainValue();
}

/** A processor's state as a preset file holds it, and loading it as the preset bar does. */
inline juce::MemoryBlock presetOf (VInternalAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

inline void loadPreset (VInternalAudioProcessor& p, const juce::MemoryBlock& preset)
{
    p.setStateInformation (preset.getData(), (int) preset.getSize());
    pumpMessages (200);
}

/** Clicks a number field (it opens its text entry), types text and confirms with Return. */
inline void typeIntoNumberField (juce::Slider& field, juce::TextEditor& entry, const juce::String& text)
{
    ASSERT_TRUE (settle ([&] { click (field); }, [&entry] { return entry.isVisible() && entry.hasKeyboardFocus (false); }));
    entry.selectAll();
    typeText (entry, text);
    pressKey (entry, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
}
} // namespace klangorn::test
