#pragma once

#include "ui/controls/VResizableBorderManager.h"
#include "ui/editor/VAudioThumbnailView.h"

class VAudioThumbnailRuler;
class VSpectralRuler;
class VSpectralView;

/** A time-axis view with its vertical ruler at the right edge: the waveform with the amplitude
    ruler (kind 0) or the spectrogram with the frequency ruler (kind 1). The ruler takes the right
    7 % of the width while it is visible. The view keeps at least minimumSize pixels each way
    beside its ruler. */
class VTimeBasedFeatureViewComposite : public juce::Component,
                                       public VResizableBorderManager::Part
{
public:
    enum Kind : int
    {
        waveformKind = 0,
        spectralKind = 1
    };

    /** The ruler's width in a composite of the given width. */
    static int rulerWidthFor (int width) noexcept { return (int) (width * 0.07); }
    /** The least width of a composite whose view keeps viewWidth pixels beside its ruler. */
    static int widthForView (int viewWidth) noexcept;

    VTimeBasedFeatureViewComposite (int kind, VRangeUpdateManager& manager);
    ~VTimeBasedFeatureViewComposite() override;

    juce::Component* getView() const noexcept { return view.get(); }
    juce::Component* getRuler() const noexcept { return ruler.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Point<int> getMinimumPartSize() const override;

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
