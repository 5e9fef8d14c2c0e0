#pragma once

#include "processors/filters/VCascadeFilter.h"
#include "processors/filters/VTextBookFilter.h"
#include "ui/controls/VLabel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VParameterEditor.h"

#include <memory>
#include <vector>

class VFrequencyResponse;
class VResponseCurveWorker;
class VSpectrumView;

/** The Engineering Filter editor: family and kind, cutoff (and upper cutoff of band designs),
    order, pass and stop ripple and output gain, with the designed filter's magnitude or phase
    response over a logarithmic frequency axis and the processor's live spectrum behind the
    magnitude. The curve comes from the editor's own copy of the filter, evaluated on the
    "TextBookFilter Thread"; the editor writes parameters only and never waits for that thread. */
class VTextBookFilterView : public VParameterEditor,
                            public juce::ChangeListener,
                            private juce::AsyncUpdater
{
public:
    explicit VTextBookFilterView (VTextBookFilter&);
    ~VTextBookFilterView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Shows the processor's parameters in every control and in the curve. Called at construction
        and whenever a preset, a reset or another writer changed them. */
    void updateFromParameters();

    /** The plot: the curve's area, the spectrum's place and the grid's frame. */
    static constexpr int plotX = 30, plotY = 35, plotWidth = 710, plotHeight = 170;
    /** dB range of the magnitude plot: +30 at the top, -100 at the bottom. */
    static constexpr float topDb = 30.0f, rangeDb = 130.0f;
    static constexpr juce::uint32 curveColour = VPalette::responseCurve;

    /** The highest order a design allows (the order slider is pulled down to it). */
    static int highestOrderFor (int designIndex) noexcept;
    int getDesignIndex() const noexcept { return designIndex; }

    /** The magnitude (dB) and phase (radians) the curve draws at a frequency, from the last
        response the thread delivered. */
    float getDrawnMagnitudeDb (double frequency) const;
    float getDrawnPhase (double frequency) const;
    /** True once the thread has delivered the response of the newest request. */
    bool isResponseUpToDate() const;
    /** The y of the curve at plot column x (plot coordinates); NaN before the first response. */
    float getCurveY (int x) const;

    /** Control indexes. */
    enum Control { cutoffControl, upperCutoffControl, orderControl, passRippleControl, stopRippleControl,
                   outputGainControl, familyControl, typeControl, realtimeControl };

    juce::Slider& getCutoffKnob() const        { return getSlider (cutoffControl); }
    juce::Slider& getUpperCutoffKnob() const   { return getSlider (upperCutoffControl); }
    juce::Slider& getOrderSlider() const       { return getSlider (orderControl); }
    juce::Slider& getPassRippleSlider() const  { return getSlider (passRippleControl); }
    juce::Slider& getStopRippleSlider() const  { return getSlider (stopRippleControl); }
    juce::Slider& getOutputGainSlider() const  { return getSlider (outputGainControl); }
    juce::ComboBox& getFamilyBox() const       { return getComboBox (familyControl); }
    juce::ComboBox& getTypeBox() const         { return getComboBox (typeControl); }
    juce::Button& getFrequencyResponseButton() noexcept { return frequencyButton; }
    juce::Button& getPhaseResponseButton() noexcept { return phaseButton; }
    juce::Button& getShowSpectrumButton() noexcept { return showSpectrumButton; }
    juce::Button& getRealtimeToggle() const    { return getButton (realtimeControl); }
    juce::Component& getSpectrumView() const;
    juce::Label& getUpperCutoffLabel() noexcept { return upperCutoffLabel; }
    juce::Label& getStopRippleLabel() noexcept { return stopRippleLabel; }
    /** The level lines of the grid shown now, top to bottom. */
    const juce::Array<int>& getGridLevels() const noexcept { return gridLevels; }

private:
    class FreqResponseView;

    void handleAsyncUpdate() override;
    void userChanged (int control, float plainValue) override;
    void valueShown (int control) override;
    /** Writes a control's value unless the parameter holds it already; true when it wrote. */
    bool write (int index, double value, bool notify, double tolerance = 0.0);

    void cutoffChanged (bool upper);
    void familyOrTypeChanged();
    void limitOrderForDesign();
    void setRealtimeToggle (bool on);
    void enableControlsForDesign();
    void showResponseKind();

    /** The copy takes the controls' design; the response is asked for. */
    void designCopy();
    void requestResponse();
    /** Thread: evaluates the copy's sections and publishes magnitude and phase. */
    void computeResponse (int serial);
    void drawGridImage (juce::Graphics&, float scale);
    float valueAt (const std::vector<float>& values, double frequency) const;

    VTextBookFilter& processor;
    const double sampleRate;
    const float nyquist;
    const int numPoints;
    int designIndex = 7;

    juce::ToggleButton frequencyButton, phaseButton, showSpectrumButton;
    VLabel outputGainLabel, familyLabel, typeLabel, cutoffLabel, upperCutoffLabel, passRippleLabel, stopRippleLabel,
        orderLabel;
    std::unique_ptr<VSpectrumView> spectrumView;
    std::unique_ptr<FreqResponseView> responseView;
    juce::TooltipWindow tooltipWindow { this };

    juce::Array<int> gridLevels;
    juce::Image gridImage;
    float gridImageScale = 0.0f;

    // The copy, changed on the message thread and read by the thread.
    juce::CriticalSection filterLock;
    VCascadeFilter copy;
    VTextBookFilter::Design copyDesign;

    // What the curve draws, published by the thread.
    mutable juce::CriticalSection responseLock;
    std::vector<float> magnitudeDb, phase;
    int requestedSerial = 0, deliveredSerial = 0;

    // The thread's own work storage.
    std::unique_ptr<VFrequencyResponse> evaluator;
    std::vector<float> product, phaseSum, sectionMagnitude, sectionPhase;
    std::vector<double> numerator, denominator;

    // Last member, so destroyed first: no job outlives what it reads.
    std::unique_ptr<VResponseCurveWorker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTextBookFilterView)
};
