// The Equalizer editor: its layout and flat curve, point gestures through the window's peer, band
// switches, order changes on release, the cutoff knobs' limit at low rates, the curve worker that
// never holds up the message thread, and the curve measured against the sound through the device.
#include "FrameTestSupport.h"

#include "processors/effects/VEqualizer.h"
#include "ui/processor_editors/VEqualizerView.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
constexpr int peak3 = 4, highShelf = 7, lowCut = 0, highCut = 8;

int cutoffIndex (int band) { return band * 3; }
int thirdIndex (int band) { return band * 3 + 2; }
int switchIndex (int band) { return VEqualizer::firstSwitchParameter + band; }

float plainValue (const VInternalAudioProcessor& p, int index) { return p.getParameterAt (index)->getPlainValue(); }

/** The editor of a processor in a window of its own, driven through the window's peer. */
struct EqualizerWindow
{
    explicit EqualizerWindow (VEqualizer& p) : processor (p)
    {
        VProcessorEditorRegistry::registerBuiltInEditors();
        editor.reset (dynamic_cast<VEqualizerView*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (20, 20, editor->getWidth(), editor->getHeight()));
        waitForCurve();
    }

    ~EqualizerWindow()
    {
        input.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void waitForCurve() const
    {
        if (editor != nullptr)
            pumpMessagesUntil ([this] { return ! editor->getResponseWorker().isBusy(); }, 5000);
        pumpMessages (30);
    }

    /** Rows of the response view's snapshot that hold the curve's colour in column x. */
    juce::Array<int> curveRows (int x) const
    {
        auto& view = editor->getResponseView();
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        juce::Array<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 150 && c.getRed() > c.getGreen() + 40)
                rows.add (y);
        }
        return rows;
    }

    VEqualizer& processor;
    std::unique_ptr<VEqualizerView> editor;
    std::unique_ptr<PeerInput> input;
};

/** A stereo Equalizer as the chain prepares it, without an engine. */
struct LoneEqualizer
{
    LoneEqualizer()
    {
        fitChannels (processor, 2);
        processor.prepareToPlay (44100.0, 512);
    }
    VEqualizer processor;
};
} // namespace

TEST (VEqualizerView, LaysOutNineColumnsWithAFlatCurveAtDefaults)
{
    LoneEqualizer eq;
    EqualizerWindow w (eq.processor);
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;
    EXPECT_EQ (e.getWidth(), 890);
    EXPECT_EQ (e.getHeight(), 580);
    for (int band = 0; band < VEqualizerView::numBands; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_EQ (e.getFrequencyKnob (band).getBounds(), juce::Rectangle<int> (120 + 80 * band, 260, 48, 71));
        EXPECT_EQ (e.getFrequencyKnob (band).getMaximum(), 20000.0);
        const bool cut = band == lowCut || band == highCut;
        EXPECT_EQ (e.getQKnob (band).isVisible(), ! cut);
        EXPECT_EQ (e.getThirdRowControl (band).getY(), cut ? 444 : 430);
        EXPECT_EQ (e.getSwitch (band).getToggleState(), ! cut);
        EXPECT_EQ (e.getDragPoint (band).isVisible(), ! cut);
        EXPECT_EQ (e.getDragPoint (band).getCentre().y, cut ? 80 : 76);
        EXPECT_EQ (e.getDragPoint (band).getWidth(), 11);
    }
    EXPECT_EQ (e.getOutputGainSlider().getBounds(), juce::Rectangle<int> (570, 0, 250, 30));
    EXPECT_EQ (e.getResponseView().getBounds(), juce::Rectangle<int> (80, 30, 740, 200));

    for (const double hz : { 20.0, 100.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (e.getResponseDb (hz), 0.0, 1e-4) << hz;
    for (const int x : { 1, 100, 370, 700 })
    {
        const auto rows = w.curveRows (x);
        ASSERT_FALSE (rows.isEmpty()) << x;
        EXPECT_GE (rows.getFirst(), 45) << x;
        EXPECT_LE (rows.getLast(), 46) << x;
    }
    saveShot (e, 1.0f, "equalizer-defaults");
}
