#pragma once

#include "ui/processor_editors/VScrollscopeView.h"
#include "ui/processor_editors/VSpectrumView.h"

#include <memory>

class VDynamicsProcessor;

/** The scope area of the compressor, limiter and multiband compressor editors: "Scrollscope" and
    "Spectrum" radio toggles above either the scrolling level trace or the output spectrum over a
    pre-rendered frequency grid (+10 to -100 dB). Its toggles and views are children of the editor
    that owns it; switching sets the processor's spectrumMode, so the processor feeds its spectrum
    only while it is shown. */
class VDynamicsScopeArea : private juce::Button::Listener
{
public:
    static constexpr int scopeTop = 40;
    static constexpr int toggleTop = 10, toggleWidth = 100, toggleHeight = 20, toggleGap = 10;
    static constexpr int radioGroup = 3000;
    /** Space around the spectrum inside the grid image, for the grid's labels. */
    static constexpr int gridTop = 20, gridBottom = 20, gridLeft = 10, gridRight = 40;
    static constexpr float topDb = 10.0f, floorDb = -100.0f;

    VDynamicsScopeArea (juce::Component& editor, VDynamicsProcessor& processor);
    ~VDynamicsScopeArea() override;

    /** Centres the trace horizontally at scopeTop in an editor of the design width, puts the
        spectrum in its place and the toggles above, and renders the grid anew. */
    void layout (int designWidth);
    /** Draws the grid behind the spectrum while the spectrum is shown. */
    void paintGrid (juce::Graphics&) const;

    /** Where the trace (and the spectrum) sit in the editor. */
    juce::Rectangle<int> getScopeBounds() const { return scrollscope->getBounds(); }
    bool isSpectrumShown() const;

    juce::ToggleButton& getScrollscopeToggle() { return scrollscopeToggle; }
    juce::ToggleButton& getSpectrumToggle() { return spectrumToggle; }
    VScrollscopeView& getScrollscopeView() { return *scrollscope; }
    VSpectrumView& getSpectrumView() { return *spectrum; }
    /** The grid as drawn at a display scale of 1, and the frequency its axis ends at. */
    const juce::Image& getGridImage() const { return grid; }
    float getGridMaxFrequency() const noexcept { return gridMaxFrequency; }

    /** The grid of a spectrum area of the size up to maxFrequency, at the pixel scale. */
    static juce::Image renderGrid (juce::Rectangle<int> scopeSize, float maxFrequency, float scale);

private:
    void buttonClicked (juce::Button*) override;
    float getMaxFrequency() const;

    juce::Component& editor;
    VDynamicsProcessor& processor;
    juce::ToggleButton scrollscopeToggle, spectrumToggle;
    std::unique_ptr<VScrollscopeView> scrollscope;
    std::unique_ptr<VSpectrumView> spectrum;
    juce::Image grid;
    float gridMaxFrequency = 0.0f;
    // The grid at the pixel scale of the last paint, so that it stays sharp on a scaled display.
    mutable juce::Image scaledGrid;
    mutable float scaledGridScale = 0.0f, scaledGridFrequency = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (VDynamicsScopeArea)
};
