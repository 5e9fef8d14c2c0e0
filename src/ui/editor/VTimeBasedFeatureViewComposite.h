#pragma once

#include "ui/editor/VAudioThumbnailView.h"

class VAudioThumbnailRuler;
class VSpectralRuler;
class VSpectralView;

/** A time-axis view with its vertical ruler at the right edge: the waveform with the amplitude
    ruler (kind 0) or the spectrogram with the frequency ruler (kind 1). The ruler takes the right
    7 % of the width while it is visible. */
class VTimeBasedFeatureViewComposite : public juce::Component
{
public:
    enum Kind : int
    {
        waveformKind = 0,
        spectralKind = 1
    };

    /** The ruler's width in a composite of the given width. */
    static int rulerWidthFor (int width) noexcept { return (int) (width * 0.07); }

    VTimeBasedFeatureViewComposite (int kind, VRangeUpdateManager& manager);
    ~VTimeBasedFeatureViewComposite() override;

    juce::Component* getView() const noexcept { return view.get(); }
    juce::Component* getRuler() const noexcept { return ruler.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    std::unique_ptr<juce::Component> view;
    std::unique_ptr<juce::Component> ruler;

private:
    JUCE_DECLARE_NON_COPYABLE (VTimeBasedFeatureViewComposite)
};

/** The waveform view and its amplitude ruler. */
class VAudioThumbnailComposite : public VTimeBasedFeatureViewComposite
{
public:
    explicit VAudioThumbnailComposite (VRangeUpdateManager& manager);
    VAudioThumbnailView& getWaveformView() const noexcept { return *static_cast<VAudioThumbnailView*> (view.get()); }
    VAudioThumbnailRuler& getAmplitudeRuler() const noexcept;
};

/** The spectrogram view and its frequency ruler. */
class VSpectralComposite : public VTimeBasedFeatureViewComposite
{
public:
    explicit VSpectralComposite (VRangeUpdateManager& manager);
    VSpectralView& getSpectralView() const noexcept;
    VSpectralRuler& getFrequencyRuler() const noexcept;
};
