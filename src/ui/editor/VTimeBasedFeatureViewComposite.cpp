/*
 * Pairs a view with the vertical ruler beside it and splits the width between them. The
 * constructor builds the view first, because the ruler is made with a reference to it; the
 * subclasses then hand the ruler back to the view, so that each knows the other. resized() and
 * getMinimumPartSize() both count the ruler's width only while it is visible.
 */
#include "ui/editor/VTimeBasedFeatureViewComposite.h"

#include "ui/editor/VAudioThumbnailRuler.h"
#include "ui/editor/VSpectralRuler.h"
#include "ui/editor/VSpectralView.h"

VTimeBasedFeatureViewComposite::VTimeBasedFeatureViewComposite (int kind, VRangeUpdateManager& manager)
{
    if (kind == waveformKind)
    {
        auto waveform = std::make_unique<VAudioThumbnailView> (manager);
        ruler = std::make_unique<VAudioThumbnailRuler> (*waveform);
        view = std::move (waveform);
    }
    else
    {
        // A kind other than waveformKind ends up here, not just spectralKind.
        auto spectral = std::make_unique<VSpectralView> (manager);
        ruler = std::make_unique<VSpectralRuler> (*spectral);
        view = std::move (spectral);
    }
    addAndMakeVisible (*view);
    addAndMakeVisible (*ruler);
    setOpaque (true);
}

VTimeBasedFeatureViewComposite::~VTimeBasedFeatureViewComposite()
{
    // The ruler stops talking to its view before the view goes.
    ruler.reset();
    view.reset();
}

void VTimeBasedFeatureViewComposite::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VTimeBasedFeatureViewComposite::resized()
{
    auto area = getLocalBounds();
    // The share is taken from the full width: at 200 pixels the ruler gets 14 and the view 186.
    if (ruler != nullptr && ruler->isVisible())
        ruler->setBounds (area.removeFromRight (rulerWidthFor (getWidth())));
    if (view != nullptr)
        view->setBounds (area);
}

int VTimeBasedFeatureViewComposite::widthForView (int viewWidth) noexcept
{
    // Searches upwards because the ruler's width is truncated to whole pixels. For 100 the loop
    // stops at 107: 107 - 7 = 100, while 106 - 7 = 99.
    int width = juce::jmax (0, viewWidth);
    while (width - rulerWidthFor (width) < viewWidth)
        ++width;
    return width;
}

juce::Point<int> VTimeBasedFeatureViewComposite::getMinimumPartSize() const
{
    const int viewMinimum = VResizableBorderManager::minimumSize;
    return { ruler != nullptr && ruler->isVisible() ? widthForView (viewMinimum) : viewMinimum, viewMinimum };
}

VAudioThumbnailComposite::VAudioThumbnailComposite (VRangeUpdateManager& manager)
    : VTimeBasedFeatureViewComposite (waveformKind, manager)
{
    setName ("VAudioThumbnailComposite");
    getWaveformView().setAmplitudeRuler (&getAmplitudeRuler());
}

VAudioThumbnailRuler& VAudioThumbnailComposite::getAmplitudeRuler() const noexcept
{
    // The cast holds because the constructor passes waveformKind, which makes this type of ruler.
    return *static_cast<VAudioThumbnailRuler*> (ruler.get());
}

VSpectralComposite::VSpectralComposite (VRangeUpdateManager& manager)
    : VTimeBasedFeatureViewComposite (spectralKind, manager)
{
    setName ("VSpectralComposite");
    getSpectralView().setFrequencyRuler (&getFrequencyRuler());
}

VSpectralView& VSpectralComposite::getSpectralView() const noexcept
{
    return *static_cast<VSpectralView*> (view.get());
}

VSpectralRuler& VSpectralComposite::getFrequencyRuler() const noexcept
{
    return *static_cast<VSpectralRuler*> (ruler.get());
}
