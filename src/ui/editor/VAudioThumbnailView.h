#pragma once

#include "processors/core/VAudioProcessor.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/editor/VSampleHandle.h"
#include "ui/editor/VTimeBasedFeatureView.h"
#include "ui/editor/VUiPeakBuffer.h"
#include "ui/lookandfeel/VPalette.h"

class VAudioThumbnailRuler;

/** The current file's waveform, one lane per channel: centre line, grid from the time and
    amplitude rulers, min/max bars (or an interpolated line with dots on the real samples below one
    frame per pixel), the selection as a light band with the waveform dark inside it, and the play
    head. At ten frames or fewer every sample gets a VSampleHandle. The "Amp:" slider previews a
    gain on the selection while dragged (heard through an Amplification processor in the main
    track) and applies it as one edit when released. The waveform is rendered into two images at
    the display's pixel density; paint only draws them. Message thread. */
class VAudioThumbnailView : public VTimeBasedFeatureView,
                            public juce::ChangeListener,
                            public juce::Slider::Listener,
                            public juce::ChangeBroadcaster
{
public:
    static constexpr juce::uint32 backgroundColour = VPalette::editorBackground;
    static constexpr juce::uint32 waveformColour = VPalette::waveform;
    static constexpr juce::uint32 selectedWaveformColour = VPalette::selectedWaveform;
    static constexpr juce::uint32 centreLineColour = VPalette::centreLine;
    static constexpr juce::uint32 gridColour = VPalette::grid;
    static constexpr float gridAlpha = 0.66f;
    static constexpr juce::uint32 selectedGridColour = VPalette::selectedGrid;
    static constexpr float selectedGridAlpha = 0.2f;
    static constexpr juce::uint32 playHeadColour = VPalette::playHead;
    static constexpr juce::uint32 sliderTextColour = VPalette::quickAmpText;
    static constexpr juce::uint32 sliderOverSelectionColour = VPalette::quickAmpTextOverSelection;

    /** The slider's range (dB), its size and its distance from the top right corner. */
    static constexpr double quickAmpMinimumDb = -36.0;
    static constexpr double quickAmpMaximumDb = 12.0;
    static constexpr int quickAmpWidth = 88;
    static constexpr int quickAmpHeight = 23;
    static constexpr int quickAmpTop = 1;
    /** Sample handles appear from this many visible frames down. */
    static constexpr int handleFrameCount = 10;
    static constexpr int handleSize = 11;

    static juce::Colour getSelectionColour() { return juce::Colours::white.darker (0.18f); }
    static juce::Colour getSeparatorColour()
    {
        return juce::Colour (VPalette::channelSeparator).brighter (0.2f).withAlpha (0.9f);
    }

    explicit VAudioThumbnailView (VRangeUpdateManager& manager);
    ~VAudioThumbnailView() override;

    /** The peak buffer's channel count; 2 without a buffer. */
    int getNumDisplayChannels() const;
    /** Queues a one-frame edit of one channel (the sample handles' release). */
    void writeSampleValue (int channel, juce::int64 frame, float value);
    /** Drops the peak buffer, except while the engine records. */
    void releasePeakBuffer();

    /** The amplitude ruler beside the view: its zoom sets the vertical zoom, its ticks the grid. */
    void setAmplitudeRuler (VAudioThumbnailRuler* ruler);
    double getVerticalZoom() const;

    virtual void refreshDisplay();
    virtual void updatePeakBuffer (bool keepIfRangeUnchanged);

    //==============================================================================
    void setVerticalZoom (double zoom) override;
    void audioFileChanged() override;
    void visibleRangeChanged (juce::int64 startFrame, juce::int64 endFrame) override;
    bool keepsPlayHeadCentred() const override { return true; }
    void audioDataChanged() override;
    void selectionChanged() override;
    void setPlayHeadPosition (float x) override;
    /** The grid moves to the rulers' new ticks: its vertical lines to the time ruler's, its
        horizontal ones to the amplitude ruler's. */
    void ticksChanged() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // For the overview, the editor and the tests.
    VQuickAmpNumberSlider& getQuickAmpSlider() noexcept { return quickAmpSlider; }
    const VUiPeakBuffer* getPeakBuffer() const noexcept { return peakBuffer.get(); }
    bool hasUnscaledCopy() const noexcept { return unscaledPeakBuffer != nullptr; }
    bool isQuickAmplifying() const noexcept { return quickAmpProcessor != nullptr; }
    int getNumSampleHandles() const noexcept { return sampleHandles.size(); }
    VSampleHandle* getSampleHandle (int index) const noexcept { return sampleHandles[index]; }
    const juce::Image& getImage (int index) const noexcept { return images[index]; }
    /** How many images were rendered since the view was made. */
    int getNumRendersRun() const noexcept { return rendersRun; }
    juce::Rectangle<int> getPlayHeadBounds() const;
    bool isPlayHeadShown() const;

protected:
    /** Renders the normal (0) or the selection image (1). */
    void renderImage (int index);
    /** Grid and waveform between logical x0 and x1 into an image at scale. */
    void drawGridAndWaveform (juce::Graphics& g, float x0, float x1, float scale, bool selected);
    void drawWaveform (juce::Graphics& g, float x0, float x1, float scale, bool selected);
    void rebuildSampleHandles();
    void removeSampleHandles();
    void updateSliderColour();
    /** The amplitude ruler's major tick rows (logical pixels); empty without a ruler. */
    juce::Array<int> getAmplitudeGridTicks() const;
    /** Sets every parameter of the quick amplification processor to a gain in dB. */
    void setQuickAmpParameters (double decibels);
    void placePlayHead (float x);

    juce::Image images[2];
    int rendersRun = 0;
    VQuickAmpNumberSlider quickAmpSlider;
    VAudioProcessor::Ptr quickAmpProcessor;
    std::unique_ptr<VUiPeakBuffer> peakBuffer;
    std::unique_ptr<VUiPeakBuffer> unscaledPeakBuffer;
    VAudioThumbnailRuler* amplitudeRuler = nullptr;
    juce::OwnedArray<VSampleHandle> sampleHandles;
    juce::DrawableRectangle* playHead = nullptr;   // the base's marker

private:
    JUCE_DECLARE_NON_COPYABLE (VAudioThumbnailView)
};
