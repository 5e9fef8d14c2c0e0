// The De-esser editor: its layout, "Wide Band" selected on opening, the band-mode toggles, what
// each control writes (the look-ahead once, on release), the meters' geometry and scale, the
// meters following a sibilant signal played through the device, and its screenshots.
#include "TestProcessorFactory.h"
#include "DynamicsEditorTestSupport.h"

#include "processors/dynamics/VDeEsser.h"
#include "ui/processor_editors/VDeEsserView.h"

using namespace klangorn::test;

namespace
{
/** A quiet low tone with bursts of a loud high one. */
float sibilant (int channel, int frame)
{
    // Time in seconds at 44100 Hz, the rate at which PlayingDeEsser is used.
    const double t = frame / 44100.0;
    // Cuts time into slots of 4410 frames, a tenth of a second, and makes every third one a burst:
    // slots 1, 4, 7 and so on. Slot 4 covers frames 17640 to 22049.
    const bool burst = (frame / 4410) % 3 == 1;
    // The channel number shifts the phase of the low tone, so the channels differ between bursts;
    // the high tone is the same in all of them.
    return (float) (0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * t + channel)
                    + (burst ? 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 9000.0 * t) : 0.0));
}

/** An editor whose meters read fixed detector values. */
struct FixedMeterView : VDeEsserView
{
    using VDeEsserView::VDeEsserView;
    // The view takes its readings through these two virtual calls, so a test can change the fields
    // and see the new values at the next tick without any audio.
    double readSideChainLevelDb() const override { return level; }
    double readReductionDb() const override { return reductionDb; }
    double level = -12.5, reductionDb = -10.0;
};

/** A De-esser and its editor, as the processor creates it, in a window of its own. */
struct DeEsserFixture
{
    // Declared before the window, which is built from it and must be destroyed first.
    VDeEsser processor;
    DynamicsEditorWindow<VDeEsserView> window { processor };
    // The references only give shorter names to the window's members; the window keeps ownership
    // of both.
    std::unique_ptr<VDeEsserView>& editor = window.editor;
    std::unique_ptr<PeerInput>& input = window.input;
};

/** The De-esser in the engine's chain, playing a document of sibilant through the paused test
    device block by block. */
struct PlayingDeEsser
{
    // The processor joins the main track only if the device, the cast and the document all
    // succeeded. A failed cast leaves deEsser null, which the test asserts on before playing.
    PlayingDeEsser()
    {
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        element = processorFactory().createProcessor (juce::String (VAudioProcessorFactory::identifierPrefix) + "DeEsser");
        // A plain pointer into the object that element keeps alive; it must not be used after
        // element is released.
        deEsser = dynamic_cast<VDeEsser*> (element->getProcessor());
        if (engine.device != nullptr && deEsser != nullptr && engine.openDocument (44100 * 8, 2, sibilant) != nullptr)
            engine.engine->getMainTrack()->addProcessor (element);
    }
    // Playback is stopped before the processor is taken out of the chain, so no block is being
    // played through it at that moment.
    ~PlayingDeEsser()
    {
        engine.engine->stopPlayback();
        if (deEsser != nullptr)
            engine.engine->getMainTrack()->removeProcessor (element.get());
    }

    /** Plays numBlocks blocks from the frame on. */
    void play (juce::int64 frame, int numBlocks)
    {
        engine.engine->setPlayPosition (frame);
        engine.engine->startPlayback();
        // Starting is not taken as immediate: blocks are run only once the engine reports that it
        // is playing, or after the time limit.
        pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }, 5000);
        runBlocksPaced (*engine.device, numBlocks);
        engine.engine->stopPlayback();
    }

    // Declared first so that it outlives element, the reference to a processor in its chain.
    ScopedTestEngine engine;
    VAudioProcessor::Ptr element;
    VDeEsser* deEsser = nullptr;
};

// Records the index of each parameter change announced to listeners, which lets a test tell a
// control's write from a mere refresh. It registers itself for its own lifetime, so the processor
// has to outlive it.
struct Announcements : juce::AudioProcessorListener
{
    explicit Announcements (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~Announcements() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int count (int index) const { return (int) std::count (indices.begin(), indices.end(), index); }
    juce::AudioProcessor& processor;
    juce::Array<int> indices;
};

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace

TEST (VDeEsserView, LayoutControlsAndOpeningInWideBand)
{
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    VDeEsser processor;
    processor.setWideBand (false);   // as a preset with "Split Band" leaves it
    std::unique_ptr<VDeEsserView> view (dynamic_cast<VDeEsserView*> (processor.createEditorIfNeeded()));
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->getWidth(), 500);
    EXPECT_EQ (view->getHeight(), 360);
    // Opening the editor overrides the mode set above: the toggles, both parameters and the
    // processor must all have gone to "Wide Band".
    EXPECT_TRUE (view->getWideBandToggle().getToggleState());
    EXPECT_FALSE (view->getSplitBandToggle().getToggleState());
    EXPECT_EQ (plain (processor, VDeEsser::wideBandIndex), 1.0f);
    EXPECT_EQ (plain (processor, VDeEsser::splitBandIndex), 0.0f);
    EXPECT_TRUE (processor.isWideBand());
    // The mode must also reach the engine objects, not just the pair of parameters.
    EXPECT_TRUE (processor.getEngine (0)->isWideBand());

    struct Case { juce::Component* control; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { &view->getLowCutoffKnob(), { 110, 20, 48, 71 } },  { &view->getHighCutoffKnob(), { 268, 20, 48, 71 } },
        { &view->getReductionKnob(), { 110, 121, 48, 71 } }, { &view->getLookAheadKnob(), { 268, 121, 48, 71 } },
        { &view->getThresholdSlider(), { 98, 212, 360, 20 } },
        { &view->getWideBandToggle(), { 366, 80, 100, 20 } }, { &view->getSplitBandToggle(), { 366, 115, 100, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.control->getBounds(), c.bounds) << c.control->getName();
    // Both meters are 280 pixels wide and show 50 dB, which makes 5.6 pixels per dB; the meter
    // test below relies on this.
    EXPECT_EQ (view->getLevelMeterArea(), juce::Rectangle<int> (108, 247, 280, 15));
    EXPECT_EQ (view->getReductionMeterArea(), juce::Rectangle<int> (108, 272, 280, 15));

    EXPECT_EQ (view->getThresholdSlider().getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (view->getThresholdSlider().getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_FALSE (view->getThresholdSlider().drawsScaleTicks());
    EXPECT_EQ (view->getThresholdSlider().getInterval(), 0.01);
    EXPECT_EQ (view->getLowCutoffKnob().getInterval(), 1.0);
    EXPECT_EQ (view->getLookAheadKnob().getTextValueSuffix(), " ms");
    // No fixture is used here, so the test itself reports the editor to the processor while the
    // view still exists.
    processor.editorBeingDeleted (view.get());
}

TEST (VDeEsserView, MetersBeforeTheFirstTickAndAtFixedLevels)
{
    VDeEsser processor;
    // Built directly instead of through createEditorIfNeeded, so that the overridden readings are
    // used. The processor does not know it as its active editor, and so no editorBeingDeleted call
    // follows.
    FixedMeterView view (processor);
    const auto level = view.getLevelMeterArea(), reduction = view.getReductionMeterArea();
    const juce::Colour meterBackground (0xff272a2c), yellow (0xfff3c84c), red (0xffff0000);

    // Before the first tick (no message delivered yet): empty bars and "-50.00".
    {
        const auto shot = view.createComponentSnapshot (view.getLocalBounds());
        EXPECT_EQ (view.getLevelText(), "-50.00");
        // The level bar grows from the left and the reduction bar from the right, so background at
        // these two ends means that both are empty.
        EXPECT_EQ (pixel (shot, level.getX() + 1, level.getCentreY()), meterBackground);
        EXPECT_EQ (pixel (shot, reduction.getRight() - 1, reduction.getCentreY()), meterBackground);
    }

    // -12.5 dB fills 210 pixels from the left; -10 dB of reduction the right 56 pixels.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getSideChainLevel() == -12.5; }));
    EXPECT_EQ (view.getLevelText(), "-12.50");
    EXPECT_EQ (view.getReduction(), -10.0);
    auto shot = view.createComponentSnapshot (view.getLocalBounds());
    // (50 - 12.5) * 5.6 = 210, so the bar covers offsets 0 to 209 and offset 210 is the first
    // background pixel.
    EXPECT_EQ (pixel (shot, level.getX(), level.getCentreY()), yellow);
    EXPECT_EQ (pixel (shot, level.getX() + 209, level.getCentreY()), yellow);
    EXPECT_EQ (pixel (shot, level.getX() + 210, level.getCentreY()), meterBackground);
    // 10 * 5.6 = 56 pixels, counted from the right edge: the pixel at right - 56 is the last one
    // lit and right - 57 is background.
    EXPECT_EQ (pixel (shot, reduction.getRight() - 56, reduction.getCentreY()), red);
    EXPECT_EQ (pixel (shot, reduction.getRight() - 1, reduction.getCentreY()), red);
    EXPECT_EQ (pixel (shot, reduction.getRight() - 57, reduction.getCentreY()), meterBackground);

    // The scale: eleven ticks 28 pixels apart under the reduction meter, 0 dB at the right.
    const juce::Colour scale (0xffa9a9a9);
    const int tickY = reduction.getBottom() + 7;
    for (int i = 0; i <= 10; ++i)
    {
        // Ticks are 5 dB apart. The tenth step would land at right - 1 - 280, one pixel outside
        // the meter, so the last tick stands on its left edge instead.
        const int x = i < 10 ? reduction.getRight() - 1 - 28 * i : reduction.getX();
        EXPECT_EQ (pixel (shot, x, tickY), scale) << i;
        // Two pixels further on the colour must differ, which proves separate ticks and not one
        // continuous line.
        EXPECT_NE (pixel (shot, x + 2, tickY), scale) << i;
    }

    // Values beyond the scale are shown at its ends.
    struct Case { double level, reduction, shownLevel, shownReduction; };
    // The first case goes below the level scale and above the reduction scale, the second the
    // other way round, so each meter is tried at both ends.
    for (const auto& c : { Case { -300.0, 3.0, -50.0, 0.0 }, Case { 6.0, -80.0, 0.0, -50.0 } })
    {
        view.level = c.level;
        view.reductionDb = c.reduction;
        // The shown level goes from -12.5 to -50 and then to 0. As each target differs from the
        // level before it, the wait cannot end before a tick has read the new values.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getSideChainLevel() == c.shownLevel; }));
        EXPECT_EQ (view.getReduction(), c.shownReduction);
    }
}

TEST (VDeEsserView, ControlsWriteTheirParametersAndTheLookAheadOnlyOnRelease)
{
    DeEsserFixture f;
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    // The knobs, turned by dragging up.
    const std::pair<juce::Slider*, int> knobs[] = { { &view.getReductionKnob(), VDeEsser::reductionIndex },
                                                    { &view.getLowCutoffKnob(), VDeEsser::lowCutoffIndex },
                                                    { &view.getHighCutoffKnob(), VDeEsser::highCutoffIndex } };
    for (const auto& [knob, index] : knobs)
    {
        const float before = plain (f.processor, index);
        // Twenty pixels up from near the knob's centre. The check for a higher value needs each of
        // these knobs to open below its maximum.
        f.input->dragThrough (*knob, { 24, 40 }, { { 24, 30 }, { 24, 20 } });
        EXPECT_GT (plain (f.processor, index), before) << index;
        // What was written must be exactly what the knob shows after the drag.
        EXPECT_FLOAT_EQ (plain (f.processor, index), (float) knob->getValue());
    }

    // The look-ahead: nothing while the mouse is held, one write at the release.
    {
        // Lives only in this block, so its listener is gone before the later steps change other
        // parameters.
        Announcements announced (f.processor);
        auto& knob = view.getLookAheadKnob();
        // The mouse events are sent one by one instead of with dragThrough, so that the parameter
        // can be checked while the button is still down. This first one only moves the pointer
        // onto the knob.
        sendMouse (knob, { 24, 40 }, {});
        pressAt (knob, { 24, 40 });
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        for (int y = 35; y >= 10; y -= 5)
            sendMouse (knob, { 24, y }, down);
        // Without this, a write that was merely waiting in the message queue would be missed by
        // the checks for zero.
        pumpMessages (20);
        EXPECT_EQ (announced.count (VDeEsser::lookAheadIndex), 0);
        EXPECT_EQ (plain (f.processor, VDeEsser::lookAheadIndex), 0.0f);
        // An event without a pressed button ends the drag and triggers the single write.
        sendMouse (knob, { 24, 10 }, {});
        pumpMessages (20);
        EXPECT_EQ (announced.count (VDeEsser::lookAheadIndex), 1);
        EXPECT_GT (plain (f.processor, VDeEsser::lookAheadIndex), 0.0f);
        EXPECT_FLOAT_EQ (plain (f.processor, VDeEsser::lookAheadIndex), (float) knob.getValue());
        // The new value must also take effect in the processor, as a look-ahead counted in
        // samples.
        EXPECT_GT (f.processor.getLookAheadSamples(), 0);
    }

    // A threshold typed into the slider's box.
    juce::Label* box = nullptr;
    for (auto* child : view.getThresholdSlider().getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    // Waits until the click has opened the box for editing and given it focus, so that the typed
    // text and Return arrive there.
    ASSERT_TRUE (PeerInput::settle ([&] { f.input->click (*box, box->getLocalBounds().getCentre()); },
                                    [box] { return box->getCurrentTextEditor() != nullptr
                                                   && box->getCurrentTextEditor()->hasKeyboardFocus (false); }));
    box->getCurrentTextEditor()->selectAll();
    typeText (*box->getCurrentTextEditor(), "-20.5");
    f.input->key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
    EXPECT_FLOAT_EQ (plain (f.processor, VDeEsser::thresholdIndex), -20.5f);

    // The band-mode toggles switch the processor and its parameters.
    for (const bool wide : { false, true })
    {
        // "Split Band" comes first because the editor opens in "Wide Band"; this way both clicks
        // really change the mode.
        f.input->click (wide ? view.getWideBandToggle() : view.getSplitBandToggle(), { 10, 10 });
        pumpMessages (50);
        EXPECT_EQ (view.getWideBandToggle().getToggleState(), wide);
        EXPECT_EQ (view.getSplitBandToggle().getToggleState(), ! wide);
        EXPECT_EQ (f.processor.isWideBand(), wide);
        EXPECT_EQ (f.processor.getEngine (1)->isWideBand(), wide);
        // The two parameters always mirror each other here: one is 1 when the other is 0.
        EXPECT_EQ (plain (f.processor, VDeEsser::wideBandIndex), wide ? 1.0f : 0.0f);
        EXPECT_EQ (plain (f.processor, VDeEsser::splitBandIndex), wide ? 0.0f : 1.0f);
    }

    // Clicking the toggle that is on, or a preset's refresh, writes nothing back.
    Announcements announced (f.processor);
    // The loop ended with "Wide Band" on, so this click must change nothing.
    f.input->click (view.getWideBandToggle(), { 10, 10 });
    f.processor.setParameter (VDeEsser::reductionIndex, 0.4f);   // as a preset sets it
    pumpMessages (50);
    // setParameter takes a normalised value; 0.4 corresponds to 12.0 on the knob.
    EXPECT_NEAR (view.getReductionKnob().getValue(), 12.0, 1.0e-5);
    // setParameter itself announces nothing, so any entry would come from the click or from the
    // view writing its refreshed value back.
    EXPECT_TRUE (announced.indices.isEmpty());
}

TEST (VDeEsserView, MetersFollowASibilantSignalPlayedThroughTheDevice)
{
    PlayingDeEsser live;
    auto* deEsser = live.deEsser;
    ASSERT_NE (deEsser, nullptr);
    // Far below the bursts, whose amplitude of 0.4 is about -8 dB, so that they call for a clear
    // reduction.
    deEsser->setParameterValue (VDeEsser::thresholdIndex, -40.0f, false);
    deEsser->setParameterValue (VDeEsser::reductionIndex, 20.0f, false);

    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        // Set before the editor is created, so that its texts are built in this language.
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        std::unique_ptr<VDeEsserView> view (dynamic_cast<VDeEsserView*> (deEsser->createEditorIfNeeded()));
        ASSERT_NE (view, nullptr);
        PeerInput input (*view, { 40, 40, view->getWidth(), view->getHeight() });

        // Into a burst of sibilance: the side chain rises and the gain comes down.
        live.play (4410 * 4 + 500, 6);
        // play has stopped the engine by now, so these readings hold still while the view's next
        // tick catches up with them.
        const double power = deEsser->getDetectorPowerDb(), gain = deEsser->getDetectorLevelDb();
        EXPECT_GT (power, -50.0);
        EXPECT_LT (gain, -1.0);
        // Exact comparison works because the view takes over the same numbers; the check above
        // already made sure that the level is not below the scale.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return view->getSideChainLevel() == power && view->getReduction() == gain; }))
            << view->getSideChainLevel() << " " << power << " " << view->getReduction() << " " << gain;
        EXPECT_EQ (view->getLevelText(), juce::String (view->getSideChainLevel(), 2));
        for (const float scale : { 1.0f, 2.0f })
            saveShot (*view, scale, juce::String ("deesser-live-") + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
        // The processor must forget this editor before it is deleted, or the next pass would be
        // handed the old one instead of a new one in the other language.
        deEsser->editorBeingDeleted (view.get());
    }
}
