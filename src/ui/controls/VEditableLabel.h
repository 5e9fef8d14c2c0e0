#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VMenuCommands;

/** The editable time field of the selection display: a single click opens its editor, losing the
    focus commits the edit, and its right-click menu switches the time unit of the whole program. */
class VEditableLabel : public juce::Label
{
public:
    /** The unit menu's items come from, and are answered by, the given menu commands. */
    explicit VEditableLabel (VMenuCommands& commands, const juce::String& componentName = {}, const juce::String& labelText = {});
    ~VEditableLabel() override;

    /** A pop-up click shows the time-unit menu; other clicks are the label's. */
    void mouseDown (const juce::MouseEvent&) override;
    /** A single click opens the editor once the window has taken in the focus the click gave it. */
    void mouseUp (const juce::MouseEvent&) override;

protected:
    /** The label's editor in the program's dark field colours. */
    juce::TextEditor* createEditorComponent() override;

private:
    VMenuCommands& commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEditableLabel)
};
