#pragma once

#include "processors/filters/VCascadeFilter.h"
#include "ui/controls/VResponseCurveWorker.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VDragPointEQ.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <array>
#include <memory>
#include <vector>

class VAudioEngine;
class VEqualizer;
class VFrequencyResponse;
class VLabel;
class VSpectrumView;

/** The editor of the nine-band Equalizer: the summed magnitude response of the switched-on bands
    over a logarithmic frequency axis, the live spectrum behind it, one draggable point per band and
    four rows of controls, one column per band.

    The curve comes from the view's own copy of every band filter, which follows the controls. Each
    change asks the "Equalizer Thread" for the response of the bands that changed; the message
    thread never waits for it, and the finished arrays are swapped in and repainted. Control i of
    the table is bound to parameter i: band / 3's cutoff, Q and gain or order, the output gain,
    the band switches. */
class VEqualizerView : public VParameterEditor,
                       public juce::ChangeListener,
                       public VDragPointEQ::VDragPointListener
{
public:
    /** The curve over the plot area, in the plot's coordinates. */
    class FreqResponseView : public juce::Component
    {
    public:
        explicit FreqResponseView (VEqualizerView&);
        void paint (juce::Graphics&) override;
        void resized() override {}

    private:
        VEqualizerView& owner;
    };

    static constexpr int numBands = 9;
    static constexpr int editorWidth = 890, editorHeight = 580;
    static constexpr int plotLeft = 80, plotTop = 30, plotWidth = 740, plotHeight = 200;
    static constexpr float topDb = 30.0f, floorDb = -100.0f;
    static constexpr float highestGainDb = 15.0f, lowestGainDb = -60.0f;
    static constexpr juce::uint32 curveColour = VPalette::responseCurve;
    static constexpr const char* threadName = "Equalizer Thread";

    /** The curves are drawn at the sample rate of the engine's current file. */
    VEqualizerView (VEqualizer&, VAudioEngine& engine);
    ~VEqualizerView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** A finished response from the worker: repaints the curve. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void dragPointMoved (VDragPointEQ&, int x, int y) override;
    void dragPointDoubleClicked (VDragPointEQ&) override;
    int indexOfDragPoint (const VDragPointEQ&) const override;
    juce::Component& getDragPointParent() override { return *this; }
    void dragPointGestureChanged (VDragPointEQ&, bool dragging) override;

    double getSampleRate() const noexcept { return sampleRate; }
    /** Points of each band's response array: one per Hz up to Nyquist for whole-numbered rates. */
    int getNumPoints() const noexcept { return numPoints; }
    /** The highest cutoff a frequency knob offers: what the processor applies at this rate. */
    double getHighestCutoff() const noexcept { return highestCutoff; }
    /** The drawn response at a frequency: the switched-on bands' published responses summed, in dB. */
    float getResponseDb (double frequency) const;
    /** The y of the cut bands' points (their −3 dB level). */
    static int getCutLevelY();

    juce::Slider& getFrequencyKnob (int band) const  { return getSlider (band * 3); }
    juce::Slider& getQKnob (int band) const          { return getSlider (band * 3 + 1); }
    /** The gain knob of bands 1 to 7, the order number slider of bands 0 and 8. */
    juce::Slider& getThirdRowControl (int band) const { return getSlider (band * 3 + 2); }
    juce::Button& getSwitch (int band) const;
    VDragPointEQ& getDragPoint (int band) const;
    juce::Slider& getOutputGainSlider() const;
    juce::Button& getShowSpectrumToggle() const;
    juce::Component& getResponseView() const;
    VSpectrumView& getSpectrumView() const;
    const VCascadeFilter& getBandFilterCopy (int band) const;
    VResponseCurveWorker& getResponseWorker() noexcept { return *worker; }

private:
    /** One second-order section as the evaluator takes it. */
    struct Section
    {
        std::vector<double> numerator, denominator;
    };

    /** A band's sections at one revision: what a response job computes from. */
    struct BandSnapshot
    {
        juce::uint32 revision = 0;
        std::vector<Section> sections;
    };

    using Snapshots = std::array<BandSnapshot, numBands>;
    using Response = std::shared_ptr<const std::vector<float>>;

    static bool isCutBand (int band) noexcept { return band == 0 || band == numBands - 1; }

    void valueShown (int control) override;
    void setUpBandControls (int band);
    void createLabelsAndToggles();
    void initialiseBandFilters();
    /** The frequency knob's value, the knob's own range applied. */
    double cutoffOf (int band) const;
    double gainDbOf (int band) const;

    int frequencyToX (double frequency) const;
    double xToFrequency (int x) const;
    static int gainToY (double gainDb);
    static double yToGain (int y);
    void placePoint (int band);

    /** Copies a band's sections for the next job and marks the band changed. */
    void takeSnapshot (int band);
    /** Asks the worker for the bands whose snapshots changed. */
    void requestResponses();
    /** Worker thread (or the constructor, before any job): recomputes the bands whose revision
        differs from the last computed one and publishes their arrays. */
    void computeChangedBands (const Snapshots&);
    std::vector<float> computeBandResponse (const BandSnapshot&);

    void applyBandSwitch (int band, bool on);
    void repaintCurve();
    void drawGridImage (float scale);

    VEqualizer& equalizer;
    double sampleRate = 44100.0;
    double nyquist = 22050.0;
    double highestCutoff = 20000.0;
    int numPoints = 22050;

    std::vector<std::unique_ptr<VDragPointEQ>> points;
    std::vector<std::unique_ptr<VLabel>> labels;
    std::unique_ptr<juce::ToggleButton> showSpectrum;
    std::unique_ptr<VSpectrumView> spectrum;
    std::unique_ptr<FreqResponseView> responseView;
    std::array<bool, numBands> bandOn {};
    int draggedBand = -1;

    juce::Image gridImage;
    float gridImageScale = 0.0f;

    // Message thread: the filter copies and the snapshots taken from them.
    std::array<std::unique_ptr<VCascadeFilter>, numBands> filters;
    Snapshots snapshots;

    // Worker thread (jobs run one at a time): the evaluator and what it last computed.
    std::unique_ptr<VFrequencyResponse> evaluator;
    std::array<juce::uint32, numBands> computedRevision {};
    std::vector<float> product, sectionMagnitude;

    // Published responses in dB: swapped in by the worker, copied by the painting.
    mutable juce::SpinLock publishLock;
    std::array<Response, numBands> responses;

    // Last, so it stops (waiting for a running job) before anything its jobs use goes.
    std::unique_ptr<VResponseCurveWorker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEqualizerView)
};
