// The Equalizer editor: its layout and flat curve, point gestures through the window's peer, band
// switches, order changes on release, the cutoff knobs' limit at low rates, the curve worker that
// never holds up the message thread, and the curve measured against the sound through the device.
#include "FrameTestSupport.h"

#include "processors/effects/VEqualizer.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/processor_editors/VEqualizerView.h"
#include "ui/processor_editors/VSpectrumView.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
constexpr int peak3 = 4, highShelf = 7, lowCut = 0, highCut = 8;

// A band owns three parameters in a row: band 4 has its cutoff at 12, its Q at 13 and its gain at
// 14.
int cutoffIndex (int band) { return band * 3; }
// Holds the gain in dB for the peak and shelf bands but the filter order for the two cut bands.
int thirdIndex (int band) { return band * 3 + 2; }
// The on/off switches form a block of their own, one per band, from firstSwitchParameter on.
int switchIndex (int band) { return VEqualizer::firstSwitchParameter + band; }

float plainValue (const VInternalAudioProcessor& p, int index) { return p.getParameterAt (index)->getPlainValue(); }

/** The editor of a processor in a window of its own, driven through the window's peer. */
struct EqualizerWindow
{
    explicit EqualizerWindow (VEqualizer& p) : processor (p)
    {
        // The editor types have to be registered before the processor is asked for its editor.
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        // Stays null if the processor gives no editor or one of another type, so tests assert the
        // pointer before using it.
        editor.reset (dynamic_cast<VEqualizerView*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (20, 20, editor->getWidth(), editor->getHeight()));
        // Tests start from a finished curve instead of one still being computed.
        waitForCurve();
    }

    ~EqualizerWindow()
    {
        // The peer input works on the editor and so goes first. The processor is then told while
        // the editor still exists, so that it keeps no pointer to a deleted one and a second
        // window can be opened on the same processor.
        input.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void waitForCurve() const
    {
        // A timeout is not reported here; the caller's checks on the curve have to catch it.
        if (editor != nullptr)
            pumpMessagesUntil ([this] { return ! editor->getResponseWorker().isBusy(); }, 5000);
        // An idle worker does not mean that the view has been updated, so messages run a little
        // longer for whatever follows the job.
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
            // Red has to be bright and clearly above green, which leaves out greys: (160, 110)
            // counts, (160, 130) does not. Blended edge pixels may pass too, so one column can
            // yield several rows.
            if (c.getRed() > 150 && c.getRed() > c.getGreen() + 40)
                rows.add (y);
        }
        return rows;
    }

    // Held by reference, so the processor has to outlive the window.
    VEqualizer& processor;
    std::unique_ptr<VEqualizerView> editor;
    std::unique_ptr<PeerInput> input;
};

/** A stereo Equalizer as the chain prepares it, without an engine. */
struct LoneEqualizer
{
    LoneEqualizer()
    {
        // Channels and rate are set before an editor is opened. Half of 44100 is the 22050 Hz that
        // the tests on this fixture use as the right end of the frequency axis.
        fitChannels (processor, 2);
        processor.prepareToPlay (44100.0, 512);
    }
    VEqualizer processor;
};

/** The editor of a lone Equalizer in its window. */
class VEqualizerViewAlone : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running with a null editor.
    void SetUp() override { ASSERT_NE (w.editor, nullptr); }

    // Declared before the window, which takes a reference to its processor and must be destroyed
    // first.
    LoneEqualizer eq;
    EqualizerWindow w { eq.processor };
};
} // namespace

TEST_F (VEqualizerViewAlone, LaysOutNineColumnsWithAFlatCurveAtDefaults)
{
    auto& e = *w.editor;
    EXPECT_EQ (e.getWidth(), 890);
    EXPECT_EQ (e.getHeight(), 580);
    for (int band = 0; band < VEqualizerView::numBands; ++band)
    {
        SCOPED_TRACE (band);
        // The knob is 48 wide in its column; its value box takes 72 of the column's 80.
        EXPECT_EQ (e.getFrequencyKnob (band).getBounds(), juce::Rectangle<int> (120 + 80 * band - 12, 260, 72, 84));
        const auto layout = e.getFrequencyKnob (band).getLookAndFeel().getSliderLayout (e.getFrequencyKnob (band));
        // The dial is inset by 12 in the 72-pixel slider, so band 0 has its slider at 108 and its
        // dial at 120.
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (12, 0, 48, 48));
        EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (0, 52, 72, 18));
        EXPECT_EQ (e.getFrequencyKnob (band).getMaximum(), 20000.0);
        // The two cuts have no Q, start switched off and so have no visible point.
        const bool cut = band == lowCut || band == highCut;
        EXPECT_EQ (e.getQKnob (band).isVisible(), ! cut);
        EXPECT_EQ (e.getThirdRowControl (band).getY(), cut ? 444 : 430);
        EXPECT_EQ (e.getSwitch (band).getToggleState(), ! cut);
        EXPECT_EQ (e.getDragPoint (band).isVisible(), ! cut);
        // A gain of 0 dB is row 46 of the response view, which starts at y = 30: 30 + 46 = 76. Cut
        // points sit at a fixed height of their own.
        EXPECT_EQ (e.getDragPoint (band).getCentre().y, cut ? 80 : 76);
        EXPECT_EQ (e.getDragPoint (band).getWidth(), 11);
    }
    EXPECT_EQ (e.getOutputGainSlider().getBounds(), juce::Rectangle<int> (570, 0, 250, 30));
    EXPECT_EQ (e.getResponseView().getBounds(), juce::Rectangle<int> (80, 30, 740, 200));

    for (const double hz : { 20.0, 100.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (e.getResponseDb (hz), 0.0, 1e-4) << hz;
    // The columns are spread across the view; a flat curve may touch only the rows around 0 dB.
    for (const int x : { 1, 100, 370, 700 })
    {
        const auto rows = w.curveRows (x);
        ASSERT_FALSE (rows.isEmpty()) << x;
        EXPECT_GE (rows.getFirst(), 45) << x;
        EXPECT_LE (rows.getLast(), 46) << x;
    }
    saveShot (e, 1.0f, "equalizer-defaults");
}

TEST_F (VEqualizerViewAlone, PointDragsStopAtTheGainLimitsAndCutPointsMoveOnlySideways)
{
    auto& e = *w.editor;

    // A middle point: up past +15 dB, then down past −60 dB, each to the side as well.
    auto& point = e.getDragPoint (peak3);
    dragFrom (e, point.getCentre(), { 600, 5 });
    // The mouse went to y = 5, but the point stops at 53, 23 pixels above the 0 dB line, which is
    // +15 dB. The sideways part of the drag is kept.
    EXPECT_EQ (point.getCentre(), juce::Point<int> (600, 53));
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (peak3)), 15.0f);
    const float frequency = plainValue (eq.processor, cutoffIndex (peak3));
    // The axis is logarithmic from 20 Hz to 22050 Hz over 740 pixels. Editor x = 600 is 520 pixels
    // into the view, which comes to about 2747 Hz.
    EXPECT_NEAR (frequency, std::pow (10.0, std::log10 (20.0) + 520.0 * std::log10 (22050.0 / 20.0) / 740.0), 1.0);
    EXPECT_EQ (e.getFrequencyKnob (peak3).getValue(), frequency);
    dragFrom (e, point.getCentre(), { 600, 300 });
    EXPECT_EQ (point.getCentre(), juce::Point<int> (600, 169));
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (peak3)), -60.0f);
    // Point and parameter follow the drag at once, but the curve comes from the worker and has to
    // be waited for.
    w.waitForCurve();
    EXPECT_NEAR (e.getResponseDb (frequency), -60.0, 0.5);

    // A cut band's point keeps its height.
    click (e.getSwitch (highCut));
    // Cut bands start switched off, so the point can be grabbed only after the click on the
    // switch.
    ASSERT_TRUE (e.getDragPoint (highCut).isVisible());
    auto& cut = e.getDragPoint (highCut);
    dragFrom (e, cut.getCentre(), { 700, 150 });
    EXPECT_EQ (cut.getCentre(), juce::Point<int> (700, VEqualizerView::getCutLevelY()));
    // x = 700 is 620 pixels into the view, about 7.1 kHz.
    EXPECT_LT (plainValue (eq.processor, cutoffIndex (highCut)), 17000.0f);
    // The order stays at 2: the vertical part of the drag must not leak into the band's third
    // parameter.
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (highCut)), 2.0f);
}

TEST_F (VEqualizerViewAlone, DoubleClickResetsFrequencyAndGainButNotQ)
{
    auto& e = *w.editor;
    // A Q away from its default is needed to show that the double click leaves it alone. The
    // synchronous notification lets the listeners run before the next line.
    e.getQKnob (peak3).setValue (0.8, juce::sendNotificationSync);
    dragFrom (e, e.getDragPoint (peak3).getCentre(), { 400, 120 });
    // Makes sure that the drag really moved the frequency; otherwise the reset below would prove
    // nothing.
    ASSERT_NE (plainValue (eq.processor, cutoffIndex (peak3)), 500.0f);

    doubleClickAt (e, e.getDragPoint (peak3).getCentre());
    EXPECT_FLOAT_EQ (plainValue (eq.processor, cutoffIndex (peak3)), 500.0f);
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (peak3)), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (peak3) - 1), 0.8f);
    // 500 Hz lies about 340 pixels into the 740-pixel view, so the point returns to x = 420 on the
    // 0 dB line.
    EXPECT_EQ (e.getDragPoint (peak3).getCentre(), juce::Point<int> (80 + (int) frequencyToPosition (500.0f, 740.0f, 22050.0f), 76));
    w.waitForCurve();
    EXPECT_NEAR (e.getResponseDb (500.0), 0.0, 1e-3);
}

TEST_F (VEqualizerViewAlone, SwitchingABandOffHidesItDisablesItsControlsAndTheSoundLosesIt)
{
    auto& e = *w.editor;
    e.getFrequencyKnob (peak3).setValue (1000.0, juce::sendNotificationSync);
    e.getThirdRowControl (peak3).setValue (6.0, juce::sendNotificationSync);
    w.waitForCurve();
    EXPECT_NEAR (e.getResponseDb (1000.0), 6.0, 0.01);

    click (e.getSwitch (peak3));
    EXPECT_FALSE (e.getSwitch (peak3).getToggleState());
    EXPECT_EQ (plainValue (eq.processor, switchIndex (peak3)), 0.0f);
    // The switch is one parameter, but the filters exist per channel, so both channels are
    // checked.
    EXPECT_TRUE (eq.processor.isBandOff (0, peak3));
    EXPECT_TRUE (eq.processor.isBandOff (1, peak3));
    EXPECT_FALSE (e.getDragPoint (peak3).isVisible());
    EXPECT_FALSE (e.getFrequencyKnob (peak3).isEnabled());
    EXPECT_FALSE (e.getQKnob (peak3).isEnabled());
    EXPECT_FALSE (e.getThirdRowControl (peak3).isEnabled());
    EXPECT_NEAR (e.getResponseDb (1000.0), 0.0, 1e-3);

    click (e.getSwitch (peak3));
    EXPECT_EQ (plainValue (eq.processor, switchIndex (peak3)), 1.0f);
    EXPECT_FALSE (eq.processor.isBandOff (0, peak3));
    EXPECT_TRUE (e.getDragPoint (peak3).isVisible());
    // Switching off kept the frequency and the gain, so the same 6 dB come back without setting
    // them again.
    EXPECT_NEAR (e.getResponseDb (1000.0), 6.0, 0.01);
}

TEST_F (VEqualizerViewAlone, AnOrderDragRedesignsOnlyOnRelease)
{
    auto& e = *w.editor;
    click (e.getSwitch (lowCut));
    auto& order = e.getThirdRowControl (lowCut);
    // Mouse events are sent in the editor's coordinates, so the control's centre is converted
    // first.
    const auto from = e.getLocalPoint (&order, order.getLocalBounds().getCentre());

    sendMouse (e, from, {});
    pressAt (e, from);
    // Five moves of ten pixels with the button held, with messages run after each one, give a
    // premature redesign the chance to happen.
    for (int step = 1; step <= 5; ++step)
    {
        sendMouse (e, from - juce::Point<int> (0, 10 * step), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        pumpMessages (5);
    }
    EXPECT_GT (order.getValue(), 2.0);
    // The control already shows a higher order, yet the editor's filter copy and the parameter
    // must still hold 2.
    EXPECT_EQ (e.getBandFilterCopy (lowCut).getOrder(), 2);
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (lowCut)), 2.0f);

    // No button in the modifiers means release, at the place of the last move, so the value itself
    // does not change any more.
    sendMouse (e, from - juce::Point<int> (0, 50), {});
    pumpMessages (20);
    // The new order has to reach three places: the editor's copy, the parameter and the
    // processor's own filter.
    EXPECT_EQ (e.getBandFilterCopy (lowCut).getOrder(), (int) order.getValue());
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (lowCut)), (float) order.getValue());
    EXPECT_EQ (eq.processor.getBandFilter (0, lowCut).getOrder(), (int) order.getValue());
}

TEST_F (VEqualizerViewAlone, TheMessageThreadNeverWaitsForTheCurveWorker)
{
    auto& e = *w.editor;

    // Hold the worker inside a job, as a long computation would.
    juce::WaitableEvent entered, released;
    // The job signals that it has started and then blocks without a time limit. It uses both
    // events by reference, so it must be released before they go out of scope.
    e.getResponseWorker().request ([&] { entered.signal(); released.wait (-1); });
    ASSERT_TRUE (entered.wait (5000));

    // Straight up at the same x, so the frequency stays at 500 Hz and the gain reaches its limit
    // of 15 dB at y = 53.
    dragFrom (e, e.getDragPoint (peak3).getCentre(), { e.getDragPoint (peak3).getCentre().x, 53 });
    EXPECT_FLOAT_EQ (plainValue (eq.processor, thirdIndex (peak3)), 15.0f);
    EXPECT_EQ (e.getDragPoint (peak3).getCentre().y, 53);
    EXPECT_NEAR (e.getResponseDb (500.0), 0.0, 1e-3);   // the old curve while the worker is held

    released.signal();
    // The curve catches up only after the worker is free, so the new value is polled for.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (e.getResponseDb (500.0) - 15.0f) < 0.01f; }));
    w.waitForCurve();
    // Subtracting 80 turns the editor's x into a column of the response view. Row 46 is 0 dB,
    // which the raised curve must have left.
    EXPECT_FALSE (w.curveRows (e.getDragPoint (peak3).getCentre().x - 80).contains (46));
}

namespace
{
constexpr double deviceRate = 44100.0;
constexpr double toneFrequencies[] = { 100.0, 1000.0, 10000.0 };
constexpr int segmentFrames = 22050;     // half a second per tone
constexpr int settleFrames = 11025;      // then a quarter of a second for the bands to settle
// 8820 frames are 0.2 seconds, or 20, 200 and 2000 periods. Settling and measuring take 19845
// frames together, which stays within a segment of 22050.
constexpr int measureFrames = 8820;      // whole periods of every tone
constexpr float toneAmplitude = 0.5f;

float toneSample (juce::int64 frame)
{
    // Frames past the third segment stay with the last tone instead of reading beyond the table.
    const int segment = juce::jlimit (0, 2, (int) (frame / segmentFrames));
    // The phase restarts with the segment: frame 33075 is in segment 1 and is computed as its
    // frame 11025.
    return toneAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequencies[segment]
                                             * (double) (frame - segment * segmentFrames) / deviceRate);
}

/** A document of three tones (100 Hz, 1 kHz, 10 kHz) made current, the Equalizer in the chain. */
struct ToneThroughEqualizer
{
    ToneThroughEqualizer()
    {
        VTestAudioDevice::getDefaultOptions().captureCapacity = 4 * segmentFrames + 8192;
        TestDocumentOptions options;
        options.sampleRate = deviceRate;
        options.sample = [] (int, int frame) { return toneSample (frame); };
        options.fileName = "tones.wav";
        options.requireReady = true;
        tones = openTestDocument (env.folder, 3 * segmentFrames, options);
        // When the document could not be opened the pointer stays null, and the tests assert it
        // before they measure.
        if (tones != nullptr)
            env.engine->setCurrentFile (tones);
        chain = std::make_unique<ProcessorInChain> (env, "Equalizer");
        pumpMessages (50);
    }

    VEqualizer* equalizer() const { return dynamic_cast<VEqualizer*> (chain->processor->getInternalProcessor()); }

    /** Plays the document through the device and returns the gain of each tone in dB, measured by
        its Fourier coefficient over a window of whole periods. */
    std::array<double, 3> measureGainsDb()
    {
        std::array<double, 3> gains {};
        auto& engine = *env.engine;
        // The play head and the capture are both reset, so the method can be called again with
        // other settings and sees only its own run.
        engine.setPlayPosition (0);
        env.device->clearCapturedOutput();
        engine.startPlayback();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return engine.isPlaying(); }));
        // 66150 / 512 gives 129 blocks, and 8 more make 70144 frames. That leaves 3994 frames for
        // the output to start late.
        runBlocksPaced (*env.device, 3 * segmentFrames / 512 + 8);
        engine.stopPlayback();
        pumpMessagesUntil ([&] { return ! engine.isPlaying(); }, 5000);

        const auto out = env.device->getCapturedOutput();
        // The document starts with sin(0) = 0, so the first audible sample is taken as frame 1 and
        // the onset lies one before it. At unity gain frame 1 is about 0.007, far above the
        // threshold.
        int onset = -1;
        for (int i = 0; i < out.getNumSamples() && onset < 0; ++i)
            if (std::abs (out.getSample (0, i)) > 1.0e-5f)
                onset = i - 1;
        EXPECT_GE (onset, 0);
        // With no onset or too short a capture the gains remain 0 dB, and the loop below does not
        // read past the buffer.
        if (onset < 0 || onset + 3 * segmentFrames > out.getNumSamples())
            return gains;

        for (int t = 0; t < 3; ++t)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * toneFrequencies[t] / deviceRate;
            std::complex<double> x, y;
            // For the second tone the window starts at 22050 + 11025 = 33075, after the bands have
            // settled on the new frequency.
            const int first = t * segmentFrames + settleFrames;
            for (int n = first; n < first + measureFrames; ++n)
            {
                // Input and output are correlated with the same rotating phasor over whole
                // periods. The window length and tone amplitude cancel in the ratio, and a
                // constant delay changes only the phase, which std::abs drops. Doubled output, for
                // example, gives 6.02 dB.
                const auto e = std::polar (1.0, -w * n);
                x += (double) toneSample (n) * e;
                y += (double) out.getSample (0, onset + n) * e;
            }
            gains[(size_t) t] = 20.0 * std::log10 (std::abs (y) / std::abs (x));
        }
        return gains;
    }

    // Declared before the chain, so the engine outlives the processor placed in it.
    EngineWithDocument env;
    VAudioFile* tones = nullptr;
    std::unique_ptr<ProcessorInChain> chain;
};

struct CurveCase
{
    const char* name;
    // Applied to an open editor, so the settings take the route through its controls.
    std::function<void (VEqualizerView&)> set;
};
} // namespace

TEST (VEqualizerView, TheDrawnCurveIsTheMeasuredSoundAlsoAfterLoadingThePreset)
{
    const CurveCase cases[] = {
        { "peak 3 at +6 dB, 1 kHz", [] (VEqualizerView& e)
          {
              e.getFrequencyKnob (peak3).setValue (1000.0, juce::sendNotificationSync);
              e.getThirdRowControl (peak3).setValue (6.0, juce::sendNotificationSync);
          } },
        { "high shelf -9 dB", [] (VEqualizerView& e) { e.getThirdRowControl (highShelf).setValue (-9.0, juce::sendNotificationSync); } },
        { "low cut order 4 at 100 Hz", [] (VEqualizerView& e)
          {
              // The low cut is off by default and would leave the curve flat, whatever its cutoff
              // and order.
              click (e.getSwitch (lowCut));
              e.getFrequencyKnob (lowCut).setValue (100.0, juce::sendNotificationSync);
              e.getThirdRowControl (lowCut).setValue (4.0, juce::sendNotificationSync);
          } },
        { "peak 3 switched off", [] (VEqualizerView& e)
          {
              // The gain is set before the band is switched off, so a band that still sounded
              // would show 6 dB at 1 kHz instead of 0.
              e.getFrequencyKnob (peak3).setValue (1000.0, juce::sendNotificationSync);
              e.getThirdRowControl (peak3).setValue (6.0, juce::sendNotificationSync);
              click (e.getSwitch (peak3));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new engine and processor for the case, so no setting carries over from the one before.
        ToneThroughEqualizer tone;
        ASSERT_NE (tone.tones, nullptr);
        auto* eq = tone.equalizer();
        ASSERT_NE (eq, nullptr);

        // Kept outside the inner scope because the editor is closed before the sound is measured;
        // the settings then have to live in the processor itself.
        std::array<float, 3> drawn {};
        {
            EqualizerWindow w (*eq);
            ASSERT_NE (w.editor, nullptr);
            EXPECT_EQ (w.editor->getSampleRate(), deviceRate);
            c.set (*w.editor);
            w.waitForCurve();
            for (int t = 0; t < 3; ++t)
                drawn[(size_t) t] = w.editor->getResponseDb (toneFrequencies[t]);
            // Compares the pointers, which is enough here: c refers to the array's own element, so
            // this holds for the first case alone.
            if (c.name == cases[0].name)
                saveShot (*w.editor, 1.0f, "equalizer-peak");
        }
        const auto measured = tone.measureGainsDb();
        for (int t = 0; t < 3; ++t)
            EXPECT_NEAR (drawn[(size_t) t], measured[(size_t) t], 0.05) << toneFrequencies[t] << " Hz";

        // The same settings as a preset, loaded with no editor open.
        ASSERT_TRUE (tone.chain->processor->savePreset ("curve"));
        // Back to defaults between saving and loading, so only the preset can bring the settings
        // back.
        eq->resetParametersToDefault();
        ASSERT_TRUE (tone.chain->processor->loadPreset ("curve"));
        const auto fromPreset = tone.measureGainsDb();
        // This editor was not open while the preset was loaded, so it has to take its curve from
        // the processor's present state.
        EqualizerWindow reopened (*eq);
        ASSERT_NE (reopened.editor, nullptr);
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_NEAR (drawn[(size_t) t], fromPreset[(size_t) t], 0.05) << toneFrequencies[t] << " Hz, preset";
            EXPECT_NEAR (reopened.editor->getResponseDb (toneFrequencies[t]), fromPreset[(size_t) t], 0.05)
                << toneFrequencies[t] << " Hz, editor opened after the preset";
        }
    }
}

TEST (VEqualizerView, AtALowRatePointsSitAtTheProcessorsFrequenciesAndKnobsStopAtTheRateLimit)
{
    EngineWithDocument env;
    TestDocumentOptions options;
    options.sampleRate = 32000.0;
    options.fileName = "low-rate.wav";
    options.requireReady = true;
    options.makeCurrent = true;
    ASSERT_NE (openTestDocument (env.folder, 4096, options), nullptr);

    // Prepared at 44100 Hz on purpose: the editor is expected to go by the current document's
    // 32000 Hz instead.
    LoneEqualizer eq;
    EqualizerWindow w (eq.processor);
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;
    ASSERT_EQ (e.getSampleRate(), 32000.0);
    EXPECT_EQ (e.getHighestCutoff(), 15360.0);

    // The last band's value is held to the limit of 15360 Hz, 0.96 of half the rate; the other
    // bands lie below it and are unchanged.
    const double bandFrequencies[] = { 30, 50, 80, 200, 500, 1200, 3500, 10000, 15360 };
    for (int band = 0; band < VEqualizerView::numBands; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_EQ (e.getFrequencyKnob (band).getMaximum(), 15360.0);
        EXPECT_EQ (e.getFrequencyKnob (band).getValue(), bandFrequencies[band]);
        EXPECT_EQ (e.getBandFilterCopy (band).getCutoff(), bandFrequencies[band]);
        // The axis now ends at 16000 Hz, so 15360 Hz falls about 735 pixels into the view, at x =
        // 815.
        EXPECT_EQ (e.getDragPoint (band).getCentre().x,
                   80 + (int) frequencyToPosition ((float) bandFrequencies[band], 740.0f, 16000.0f));
    }

    // Turned up as far as it goes, a knob shows and writes the highest cutoff the processor applies.
    auto& knob = e.getFrequencyKnob (highShelf);
    const auto centre = e.getLocalPoint (&knob, knob.getLocalBounds().getCentre());
    // 400 pixels upwards is meant to run into the end of the knob's travel from its 10000 Hz.
    dragFrom (e, centre, centre - juce::Point<int> (0, 400));
    EXPECT_EQ (knob.getValue(), 15360.0);
    EXPECT_FLOAT_EQ (plainValue (eq.processor, cutoffIndex (highShelf)), 15360.0f);
    EXPECT_EQ (e.getBandFilterCopy (highShelf).getCutoff(), 15360.0);
}

TEST (VEqualizerView, TheLiveSpectrumLiesBehindTheCurveWhileShown)
{
    ToneThroughEqualizer tone;
    ASSERT_NE (tone.tones, nullptr);
    auto* eq = tone.equalizer();
    ASSERT_NE (eq, nullptr);
    EqualizerWindow w (*eq);
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;
    e.getFrequencyKnob (peak3).setValue (1000.0, juce::sendNotificationSync);
    e.getThirdRowControl (peak3).setValue (6.0, juce::sendNotificationSync);
    auto& spectrum = e.getSpectrumView();
    EXPECT_EQ (spectrum.getBounds(), juce::Rectangle<int> (80, 30, 740, 200));
    // The same offset as the curve's 0 dB row, so the spectrum's top lines up with the flat curve.
    EXPECT_EQ (spectrum.getTopOffset(), 46);
    // Children with a lower index are painted first, so the spectrum lies behind the curve.
    EXPECT_LT (e.getIndexOfChildComponent (&spectrum), e.getIndexOfChildComponent (&e.getResponseView()));

    // Play into the 1 kHz tone, letting the view's timer run between blocks.
    auto& engine = *tone.env.engine;
    // Frame 33075, the middle of the second segment, so the 1 kHz tone is playing from the start.
    engine.setPlayPosition (segmentFrames + segmentFrames / 2);
    engine.startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.isPlaying(); }));
    // The FFT bin nearest to 1 kHz; with a size of 4096, for instance, it would be 93.
    const int bin = (int) std::lround (1000.0 * eq->getFftSize() / deviceRate);
    // Block by block until the view's timer has shown the tone (on a loaded machine the timer
    // may not run for many blocks); the play head goes back into the tone before it leaves it.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (spectrum.getDisplayedLevel (0, bin) <= -20.0 && juce::Time::getMillisecondCounter() < deadline)
    {
        // Turns back an eighth of a segment, 2756 frames, before the 10 kHz tone begins. A pass
        // plays a single block, so the tone is not overrun between two checks.
        if (engine.getPlayPosition() > 2 * segmentFrames - segmentFrames / 8)
            engine.setPlayPosition (segmentFrames + segmentFrames / 2);
        runBlocksPaced (*tone.env.device, 1);
        pumpMessages (25);
    }
    // The loop also ends at the deadline, so the level is checked again to tell success from a
    // timeout.
    EXPECT_GT (spectrum.getDisplayedLevel (0, bin), -20.0);
    saveShot (e, 1.0f, "equalizer-live");
    engine.stopPlayback();
    pumpMessagesUntil ([&] { return ! engine.isPlaying(); }, 5000);

    click (e.getShowSpectrumToggle());
    EXPECT_FALSE (spectrum.isVisible());
    click (e.getShowSpectrumToggle());
    EXPECT_TRUE (spectrum.isVisible());
}

TEST_F (VEqualizerViewAlone, SettingsLoadedWhileTheEditorIsOpenReachTheCurveAndThePoints)
{
    // Only carries the settings: it has no editor and is not prepared for playing.
    VEqualizer source;
    source.setParameterValue (cutoffIndex (peak3), 1000.0f, false);
    source.setParameterValue (thirdIndex (peak3), 6.0f, false);
    source.setParameterValue (thirdIndex (highShelf), -9.0f, false);
    source.setParameterValue (switchIndex (lowCut), 1.0f, false);
    source.setParameterValue (cutoffIndex (lowCut), 100.0f, false);
    source.setParameterValue (thirdIndex (lowCut), 4.0f, false);
    const auto settings = source.saveSettingsToXml();

    auto& e = *w.editor;
    eq.processor.loadSettingsFromXml (settings.get());
    // Messages run first so that the editor can notice the new settings and ask for a curve.
    // Before that the worker may be idle, and waiting for it would return too early.
    pumpMessages (100);
    w.waitForCurve();

    EXPECT_TRUE (e.getDragPoint (lowCut).isVisible());
    EXPECT_EQ (e.getBandFilterCopy (lowCut).getOrder(), 4);
    EXPECT_EQ (e.getDragPoint (peak3).getCentre(),
               juce::Point<int> (80 + (int) frequencyToPosition (1000.0f, 740.0f, 22050.0f), 66));
    // The low cut's −3 dB point, the peak and half the shelf's gain at its cutoff.
    EXPECT_NEAR (e.getResponseDb (100.0), -3.0, 0.02);
    // The low cut and the shelf are active as well and add a little at 1 kHz, so the tolerance is
    // wider than for the peak alone.
    EXPECT_NEAR (e.getResponseDb (1000.0), 6.0, 0.1);
    EXPECT_NEAR (e.getResponseDb (10000.0), -4.5, 0.05);
    // The settings came in; the editor wrote nothing else back.
    for (int i = 0; i < VEqualizer::firstSwitchParameter + VEqualizerView::numBands; ++i)
        EXPECT_FLOAT_EQ (plainValue (eq.processor, i), plainValue (source, i)) << i;
}
