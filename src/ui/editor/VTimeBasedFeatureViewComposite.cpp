#include "ui/editor/VTimeBasedFeatureViewComposite.h"

namespace
{
/** Stands where a view or ruler of the composite is not built yet: the editor's background. */
class PlaceholderPanel : public juce::Component
{
public:
    PlaceholderPanel() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (VAudioThumbnailView::backgroundColour)); }
};
} // namespace

VTimeBasedFeatureViewComposite::VTimeBasedFeatureViewComposite (int kind, VRangeUpdateManager& manager)
{
    if (kind == waveformKind)
        view = std::make_unique<VAudioThumbnailView> (manager);
    else
        view = std::make_unique<PlaceholderPanel>();
    ruler = std::make_unique<PlaceholderPanel>();
    addAndMakeVisible (*view);
    addAndMakeVisible (*ruler);
    setOpaque (true);
}

VTimeBasedFeatureViewComposite::~VTimeBasedFeatureViewComposite()
{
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
    if (ruler != nullptr && ruler->isVisible())
        ruler->setBounds (area.removeFromRight (rulerWidthFor (getWidth())));
    if (view != nullptr)
        view->setBounds (area);
}

VAudioThumbnailComposite::VAudioThumbnailComposite (VRangeUpdateManager& manager)
    : VTimeBasedFeatureViewComposite (waveformKind, manager)
{
    setName ("VAudioThumbnailComposite");
}

VSpectralComposite::VSpectralComposite (VRangeUpdateManager& manager)
    : VTimeBasedFeatureViewComposite (spectralKind, manager)
{
    setName ("VSpectralComposite");
}
