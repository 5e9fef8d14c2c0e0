// A time-axis view with its vertical ruler at the right edge, as a composite holds them, bound to
// an owner that applies range updates; for the spectrogram and ruler tests.
#pragma once

#include "EditorTestSupport.h"
#include "PeerInput.h"

#include "ui/editor/VAudioThumbnailRuler.h"
#include "ui/editor/VSpectralRuler.h"
#include "ui/editor/VSpectralView.h"

namespace klangorn::test
{
/** The minimal view, zooming vertically as the waveform does when its amplitude ruler changes. */
class ZoomingFeatureView : public MinimalFeatureView,
                           public juce::ChangeListener
{
public:
    using MinimalFeatureView::MinimalFeatureView;

    void setVerticalZoom (double zoom) override { verticalZoom = zoom; }
    double getVerticalZoom() const { return verticalZoom; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (auto* ruler = dynamic_cast<VTimeBasedViewRuler*> (source))
            setVerticalZoom (1.0 / ruler->getZoomRange().getEnd());
    }
};

/** View on the left, its ruler on the right ((int) (width x 0.07) pixels). */
template <typename View, typename Ruler>
class ViewAndRuler : public juce::Component
{
public:
    ViewAndRuler()
    {
        owner.view = &view;
        addAndMakeVisible (view);
        addAndMakeVisible (ruler);
        if constexpr (std::is_same_v<View, VSpectralView>)
            view.setFrequencyRuler (&ruler);
    }

    ~ViewAndRuler() override
    {
        if constexpr (std::is_same_v<View, VSpectralView>)
            view.setFrequencyRuler (nullptr);
    }

    void resized() override
    {
        const int rulerWidth = (int) (getWidth() * VTimeBasedViewRuler::widthShare);
        view.setBounds (0, 0, getWidth() - rulerWidth, getHeight());
        ruler.setBounds (getWidth() - rulerWidth, 0, rulerWidth, getHeight());
    }

    void setAudioFile (VAudioFile* file)
    {
        view.setAudioFile (file);
        ruler.updateTicks();
    }

    TestEditorOwner owner;
    VRangeUpdateManager manager { owner, programUiContext() };
    View view { manager };
    Ruler ruler { view };
};

/** A wheel turn through the window's peer, in the coordinates of a child. */
inline void wheelThroughPeer (PeerInput& input, juce::Component& child, juce::Point<int> p, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    input.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                   input.getWindow().getLocalPoint (&child, p).toFloat(),
                                   juce::Time::currentTimeMillis(), details);
}

} // namespace klangorn::test
