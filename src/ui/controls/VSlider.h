#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's knob: a framework slider with the program's rotary geometry, colours and knob
    look and feel. Its owner sets style, range, skew and suffix. A linear track is drawn with scale
    ticks until hideScaleTicks is called. */
class VSlider : public juce::Slider
{
public:
    VSlider();
    ~VSlider() override;

    /** Draws the linear track without its scale ticks from now on. */
    void hideScaleTicks();
    bool drawsScaleTicks() const;

    void lookAndFeelChanged() override;
    void enablementChanged() override;

    static constexpr float rotaryStartAngle = 3.98982f; // 1.27 pi
    static constexpr float rotaryEndAngle = 8.57655f;   // 2.73 pi

private:
    /** The framework's box kept as a 1-pixel stand-in never takes the keyboard focus: Tab would
        stop there unseen (and open its editor). A slider that is a stop of its own (the owner
        sets setWantsKeyboardFocus) is outlined by the look and feel and stepped by its arrow keys. */
    void keepFocusOffTheStandIn();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSlider)
};
