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

    static constexpr float rotaryStartAngle = 3.98982f; // 1.27 pi
    static constexpr float rotaryEndAngle = 8.57655f;   // 2.73 pi

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VSlider)
};
