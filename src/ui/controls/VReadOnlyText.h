#pragma once

#include "ui/controls/VMLTextEditor.h"

/** Text that is shown, never edited: word-wrapped lines that scroll, without a caret, fill or
    outline of its own, over whatever holds it. Text that takes the keyboard focus (to select and
    copy from) is outlined while it holds it; text that never takes it leaves the keys with its
    window, while the wheel and the scroll bar still move it. */
class VReadOnlyText : public VMLTextEditor
{
public:
    enum class Focus { takes, never };

    explicit VReadOnlyText (const juce::String& componentName = {}, Focus = Focus::takes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VReadOnlyText)
};
