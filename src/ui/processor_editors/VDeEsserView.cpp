/*
 * Lays out the De-esser controls, passes the wide or split band choice to the processor and paints
 * the two meters. The base class builds the parameter controls from controlTable, while this class
 * adds the toggles, the meter captions and the drawing. On a timer tick the two detector readings
 * are clamped to the scale and stored in sideChainLevel and reduction, and a repaint is requested.
 * paint then works from those stored values and from the rectangles resized computed, so it never
 * queries the processor itself.
 */
#include "VDeEsserView.h"

#include "processors/dynamics/VDeEsser.h"
#include "ui/lookandfeel/VCheckBoxLookAndFeel.h"
#include "ui/lookandfeel/VPalette.h"
#include "ui/processor_editors/VEditorCaption.h"

namespace
{
constexpr int captionWidth = 80, captionHeight = 20;
constexpr int thresholdWidth = 360, thresholdHeight = 20, textBoxWidth = 60, textBoxHeight = 16;
constexpr int toggleWidth = 100, toggleHeight = 20;
// JUCE applies a radio group among sibling components with the same non-zero id, so the two
// toggles have to share this number and the same parent.
constexpr int bandModeRadioGroup = 5000;
constexpr int readoutWidth = 50, readoutHeight = 20, readoutGap = 10;
// Ten steps over the 50 dB scale make 5 dB a step, the figure paint uses for its labels. A change
// to scaleSteps or to the scale's range has to be matched there.
constexpr int scaleSteps = 10, tickHeight = 5, tickGap = 5, scaleLabelTop = 13;
constexpr float scaleFontHeight = 12.0f;

constexpr juce::uint32 backgroundColour = VPalette::panelBackground;
constexpr juce::uint32 meterBackgroundColour = VPalette::wellBackground;
constexpr juce::uint32 scaleColour = VPalette::scaleText;
constexpr juce::uint32 readoutColour = VPalette::text;
constexpr juce::uint32 levelBarColour = VPalette::levelBar;
constexpr juce::uint32 reductionBarColour = VPalette::reductionBar;

/** In VDeEsserView::Slider order. */
std::vector<VParameterEditor::Control> controlTable()
{
    using E = VParameterEditor;
    // A row's position is the control number used by getControl and getCaption, while the index
    // inside the row selects the processor's parameter. Reordering rows without the Slider enum
    // would make the named getters return the wrong control.
    return { { VDeEsser::thresholdIndex, E::Kind::slider, "Threshold", {}, {}, 0.01, " dB" },
             E::knob (VDeEsser::reductionIndex, "Reduction", {}, " dB"),
             E::knob (VDeEsser::lookAheadIndex, "LookAhead", {}, " ms"),
             E::knob (VDeEsser::lowCutoffIndex, "Low Cutoff", {}, " Hz", 1.0),
             E::knob (VDeEsser::highCutoffIndex, "High Cutoff", {}, " Hz", 1.0) };
}
} // namespace

// The base constructor receives the size before the toggles exist, and a virtual call made during
// it cannot reach this class's resized(). The layout is therefore run explicitly at the end, once
// both toggles that resized() dereferences have been created.
VDeEsserView::VDeEsserView (VDeEsser& processor)
    : VParameterEditor (processor, controlTable(), editorWidth, editorHeight), deEsser (processor)
{
    auto& threshold = getThresholdSlider();
    threshold.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
    threshold.setTextBoxIsEditable (true);
    threshold.hideScaleTicks();
    // A drag changes the look-ahead (and the processor's latency) once, when it ends.
    getLookAheadKnob().setChangeNotificationOnlyOnRelease (true);

    VEditorCaption::show (*this, sideChainCaption, TRANS ("Side-Chain Level"));
    // Two lines rather than squeezed into one.
    sideChainCaption.setMinimumHorizontalScale (1.0f);
    VEditorCaption::show (*this, reductionMeterCaption, TRANS ("Reduction"));

    wideBand = std::make_unique<VParamToggleButton> (processor, VDeEsser::wideBandIndex);
    splitBand = std::make_unique<VParamToggleButton> (processor, VDeEsser::splitBandIndex);
    for (auto& [toggle, text] : { std::pair { wideBand.get(), TRANS ("Wide Band") }, std::pair { splitBand.get(), TRANS ("Split Band") } })
    {
        toggle->setButtonText (text);
        toggle->setLookAndFeel (VCheckBoxLookAndFeel::getInstance());
        toggle->setRadioGroupId (bandModeRadioGroup);
        // Assigned before the initial setToggleState below, so that the notification from that
        // call already reaches bandModeClicked and the processor.
        toggle->onClick = [this] { bandModeClicked(); };
        addAndMakeVisible (*toggle);
    }
    // Every editor starts in wide-band operation, whatever the processor was in.
    wideBand->setToggleState (true, juce::sendNotification);

    // Measured once here so that paint need not measure text. The sample has more characters than
    // the longest label, "-50", which leaves room around the centred numbers.
    scaleLabelWidth = (int) std::ceil (juce::Font (scaleFontHeight).getStringWidthFloat ("-24.0"));

    startTimer (timerIntervalMs);
    resized();
}

VDeEsserView::~VDeEsserView()
{
    // Ends the meter updates before the view is taken apart.
    stopTimer();
    // The look-and-feel is a shared instance the toggles do not own, so they let go of it before
    // they are destroyed with the view.
    for (auto* toggle : { wideBand.get(), splitBand.get() })
        toggle->setLookAndFeel (nullptr);
}

void VDeEsserView::resized()
{
    // Positions one caption and its control on a common top edge. Later positions are read back
    // from controls already placed, so the order of the calls below matters.
    auto place = [this] (int control, int captionX, int y, int x, int width, int height)
    {
        getCaption (control).setBounds (captionX, y, captionWidth, captionHeight);
        getControl (control).setBounds (x, y, width, height);
    };
    place (lowCutoffControl, 20, 20, 110, knobWidth, knobHeight);
    const int highCaptionX = getLowCutoffKnob().getRight() + 20;
    place (highCutoffControl, highCaptionX, 20, highCaptionX + captionWidth + 10, knobWidth, knobHeight);

    const int secondRow = getLowCutoffKnob().getBottom() + 30;
    place (reductionControl, 20, secondRow, 110, knobWidth, knobHeight);
    const int lookAheadCaptionX = getReductionKnob().getRight() + 20;
    place (lookAheadControl, lookAheadCaptionX, secondRow, lookAheadCaptionX + captionWidth + 10, knobWidth, knobHeight);

    // The threshold row hangs below the reduction knob. Its slider starts at 15 + 80 + 3 = 98 and
    // ends at 458, inside the 500 pixel editor.
    const int thresholdRow = getReductionKnob().getBottom() + 20;
    place (thresholdControl, 15, thresholdRow, 15 + captionWidth + 3, thresholdWidth, thresholdHeight);

    // Twice the caption height gives the text its two lines. The 15 pixel meter starts 13 pixels
    // down, which centres it against the 40 pixel caption.
    sideChainCaption.setBounds (18, getThresholdSlider().getBottom() + 2, captionWidth, 2 * captionHeight);
    levelMeterArea = { sideChainCaption.getRight() + 10, sideChainCaption.getY() + 13, meterWidth, meterHeight };
    reductionMeterArea = { levelMeterArea.getX(), levelMeterArea.getBottom() + 10, meterWidth, meterHeight };
    reductionMeterCaption.setBounds (15, reductionMeterArea.getY() - 2, captionWidth, captionHeight);

    wideBand->setBounds (getHighCutoffKnob().getRight() + 50, 80, toggleWidth, toggleHeight);
    splitBand->setBounds (wideBand->getX(), 115, toggleWidth, toggleHeight);
}

juce::String VDeEsserView::getLevelText() const
{
    // The value is already clamped, so anything quieter than the scale reads "-50.00".
    return juce::String (sideChainLevel, 2);
}

void VDeEsserView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    // The scale under the reduction meter: 0 dB at the right end, -50 dB at the left.
    const auto r = reductionMeterArea;
    // With a 280 pixel meter a step is 28 pixels. The meter runs from x = 108 to 388, so i = 5
    // falls at 388 - 140 = 248 and is labelled -25.
    const double step = r.getWidth() / (double) scaleSteps;
    g.setColour (juce::Colour (scaleColour));
    g.setFont (juce::Font (scaleFontHeight));
    for (int i = 0; i <= scaleSteps; ++i)
    {
        const int x = (int) (r.getX() + r.getWidth() - i * step);
        // The right edge lies one pixel past the meter, so ticks are moved left by one, except the
        // last, which already stands on the meter's first pixel.
        g.fillRect (i < scaleSteps ? x - 1 : x, r.getBottom() + tickGap, 1, tickHeight);
        g.drawText (juce::String (-5 * i), x - scaleLabelWidth / 2, r.getBottom() + scaleLabelTop, scaleLabelWidth,
                    (int) scaleFontHeight, juce::Justification::centredTop, false);
    }

    g.setColour (juce::Colour (meterBackgroundColour));
    g.fillRect (levelMeterArea);
    g.fillRect (reductionMeterArea);

    const auto l = levelMeterArea;
    g.setColour (juce::Colour (readoutColour));
    g.drawText (getLevelText(), l.getRight() + readoutGap, l.getY(), readoutWidth, readoutHeight,
                juce::Justification::centred, true);

    const double span = scaleTop - scaleBottom;
    // f is the unfilled share of the bar. At -25 dB it is 25 / 50 = 0.5, so the bar is 140 pixels
    // wide, and at -50 dB the bar is empty.
    const double f = (scaleTop - sideChainLevel) / span;
    g.setColour (juce::Colour (levelBarColour));
    g.fillRect (l.getX(), l.getY(), (int) ((1.0 - f) * l.getWidth()), l.getHeight());

    // u is the filled share, anchored at the right end. A reduction of -12.5 dB gives u = 0.25, so
    // the bar starts at 108 + 210 = 318 and is 70 pixels wide.
    const double u = (scaleTop - reduction) / span;
    g.setColour (juce::Colour (reductionBarColour));
    g.fillRect ((int) (r.getX() + (1.0 - u) * r.getWidth()), r.getY(), (int) (r.getWidth() * u), r.getHeight());
}

double VDeEsserView::readSideChainLevelDb() const
{
    return deEsser.getDetectorPowerDb();
}

double VDeEsserView::readReductionDb() const
{
    return deEsser.getDetectorLevelDb();
}

void VDeEsserView::timerCallback()
{
    // Clamping keeps both bar fractions between 0 and 1, so neither bar can be drawn outside its
    // meter.
    sideChainLevel = juce::jlimit (scaleBottom, scaleTop, readSideChainLevelDb());
    reduction = juce::jlimit (scaleBottom, scaleTop, readReductionDb());
    // The area reaches the editor's right edge to include the numeric readout. The scale below the
    // meters does not change and is left out.
    repaint (juce::Rectangle<int>::leftTopRightBottom (levelMeterArea.getX(), levelMeterArea.getY(), getWidth(),
                                                       reductionMeterArea.getBottom()));
}

void VDeEsserView::bandModeClicked()
{
    const bool wide = wideBand->getToggleState(), split = splitBand->getToggleState();
    // A toggle refreshed from its parameter (and its radio partner with it) writes nothing back;
    // a click on the toggle that is on leaves the mode as it is.
    const bool refresh = wideBand->isUpdatingFromParameter() || splitBand->isUpdatingFromParameter();
    // Both toggles on or both off names no mode, so nothing is written then. Choosing split from
    // wide gives wide = false while the processor still reports true, so setWideBand (false) is
    // called; a second notification for the same change finds the values equal and does nothing.
    if (wide != split && ! refresh && deEsser.isWideBand() != wide)
        deEsser.setWideBand (wide);
    repaint();
}
