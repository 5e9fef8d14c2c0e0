#pragma once

#include "ui/editor/VTimeBasedViewRuler.h"

/** The frequency ruler beside the spectrogram: ticks in Hz over the shown part of the frequency
    axis, repeated per channel lane. The wheel zooms around the pointer (never below 3 Hz), a drag
    pans, a right click offers the spectral resolution. Its zoom range is the spectrogram's
    frequency range, as fractions of half the sample rate. */
class VSpectralRuler : public VTimeBasedViewRuler
{
public:
    /** The narrowest span the wheel zooms to, in Hz. */
    static constexpr double minimumSpanHz = 3.0;

    explicit VSpectralRuler (VTimeBasedFeatureView& view);
    ~VSpectralRuler() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bool isDragging() const noexcept { return dragging; }

private:
    void computeTicks() override;

    double dragAnchor = 0.0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (VSpectralRuler)
};
