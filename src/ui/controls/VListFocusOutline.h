#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Outlines a list in the focus colour while it or one of its rows holds the keyboard focus: the
    framework's list shows no focus of its own, where every other control does. The list outlives
    the outline, or the outline does nothing once the list has gone. Message thread only. */
class VListFocusOutline : private juce::FocusChangeListener
{
public:
    static constexpr int outlineThickness = 2;

    explicit VListFocusOutline (juce::ListBox&);
    ~VListFocusOutline() override;

private:
    void globalFocusChanged (juce::Component*) override;
    void show (bool focused);

    juce::Component::SafePointer<juce::ListBox> list;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE (VListFocusOutline)
};
