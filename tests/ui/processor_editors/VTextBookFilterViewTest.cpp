// The Engineering Filter editor: layout and cutoff ranges, the design rules driven by real input
// (combo boxes by key, the order typed), the drawn response against what the processor does to
// a sine on the test device (also from a preset loaded without an editor), presets shown without
// being rewritten, the audio running on while the message thread is inside a redesign, and
// screenshots with a spectrum playing.
#include "FrameTestSupport.h"

#include "processors/filters/VTextBookFilter.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/processor_editors/VSpectrumView.h"
#include "ui/processor_editors/VTextBookFilterView.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
using F = VTextBookFilter;

float parameter (const VInternalAudioProcessor& p, int index) { return p.getParameterAt (index)->getPlainValue(); }

/** The editor of a filter in a window of its own, its first response delivered. */
struct FilterEditor
{
    explicit FilterEditor (VTextBookFilter& f) : filter (f)
    {
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        editor.reset (dynamic_cast<VTextBookFilterView*> (filter.createEditorIfNeeded()));
        if (editor == nullptr)
            return;
        input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
        waitForResponse();
    }

    ~FilterEditor()
    {
        input.reset();
        if (editor != nullptr)
            filter.editorBeingDeleted (editor.get());
        editor.reset();
    }

    bool waitForResponse()
    {
        pumpMessages (30);
        return pumpMessagesUntil ([this] { return editor->isResponseUpToDate(); });
    }

    /** Steps a combo box to an item with the arrow keys, as a user with the box focused would. */
    void select (juce::ComboBox& box, int id)
    {
        ASSERT_TRUE (input->waitForFocus (box));
        for (int step = 0; step < 4 && box.getSelectedId() != id; ++step)
            input->key (juce::KeyPress (box.getSelectedId() < id ? juce::KeyPress::downKey : juce::KeyPress::upKey));
        ASSERT_EQ (box.getSelectedId(), id);
        pumpMessages (50);   // the box announces the change asynchronously
        waitForResponse();
    }

    /** Clicks a number slider, types into its entry and confirms with Return. */
    void type (juce::Slider& slider, const juce::String& text)
    {
        auto* field = dynamic_cast<VNumberSlider*> (&slider);
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (PeerInput::settle ([&] { input->click (*field, field->getLocalBounds().getCentre()); },
                                        [field] { return field->isEntryOpen() && field->getTextEntry().hasKeyboardFocus (false); }));
        field->getTextEntry().selectAll();
        typeText (field->getTextEntry(), text);
        input->key (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (50);
        waitForResponse();
    }

    VTextBookFilter& filter;
    std::unique_ptr<VTextBookFilterView> editor;
    std::unique_ptr<PeerInput> input;
};

/** Three tones one after the other, amplitude 0.5, each toneFrames long. */
constexpr double toneRate = 44100.0;
constexpr int toneFrames = 22050;
constexpr double toneFrequencies[] = { 100.0, 1000.0, 10000.0 };
constexpr double toneAmplitude = 0.5;

float toneSample (int, int frame)
{
    const int tone = juce::jlimit (0, 2, frame / toneFrames);
    return (float) (toneAmplitude * std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequencies[tone] * frame / toneRate));
}

/** Plays the tones from the start and returns each tone's gain in dB, from 8820 frames (a whole
    number of periods of every tone) in its middle. */
std::vector<double> measureToneGains (EngineWithDocument& engine)
{
    engine.engine->setPlayPosition (0);
    engine.device->clearCapturedOutput();
    engine.engine->startPlayback();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    runBlocksPaced (*engine.device, 3 * toneFrames / 512 + 4);
    engine.engine->stopPlayback();
    pumpMessages (20);

    const auto captured = engine.device->getCapturedOutput();
    int start = 0;
    while (start < captured.getNumSamples() && std::abs (captured.getSample (0, start)) < 1.0e-6f)
        ++start;
    std::vector<double> gains;
    for (int tone = 0; tone < 3; ++tone)
    {
        const int from = start + tone * toneFrames + 6000, length = 8820;
        if (from + length > captured.getNumSamples())
            return {};
        double sum = 0.0;
        for (int i = from; i < from + length; ++i)
            sum += (double) captured.getSample (0, i) * captured.getSample (0, i);
        const double rms = std::sqrt (sum / length);
        gains.push_back (20.0 * std::log10 (rms / (toneAmplitude / std::sqrt (2.0))));
    }
    return gains;
}

/** The engine with the tones, in 24 bits, as its current document. */
struct ToneEngine : EngineWithDocument
{
    ToneEngine()
    {
        const auto wav = folder["tones.wav"];
        if (! writeWav (wav, 2, toneRate, 24, 3 * toneFrames, toneSample))
            return;
        tones = engine->openFile (wav.getFullPathName());
        if (tones == nullptr || ! waitForActions (*tones))
        {
            tones = nullptr;
            return;
        }
        engine->setCurrentFile (tones);
        pumpMessages (20);
    }
    VAudioFile* tones = nullptr;
};
} // namespace

TEST (VTextBookFilterView, LayoutStartingStateAndCutoffRangeAtTheRate)
{
    F filter;
    filter.prepareToPlay (44100.0, 512);
    FilterEditor f (filter);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_EQ (view.getWidth(), 800);
    EXPECT_EQ (view.getHeight(), 480);

    const std::pair<juce::Component*, juce::Rectangle<int>> bounds[] = {
        { &view.getFrequencyResponseButton(), { 30, 5, 150, 30 } },
        { &view.getPhaseResponseButton(), { 200, 5, 150, 30 } },
        { &view.getOutputGainSlider(), { 540, 5, 200, 30 } },
        { &view.getFamilyBox(), { 260, 235, 120, 30 } },
        { &view.getTypeBox(), { 480, 235, 100, 30 } },
        { &view.getOrderSlider(), { 217, 279, 30, 22 } },
        { &view.getPassRippleSlider(), { 367, 279, 60, 22 } },
        { &view.getStopRippleSlider(), { 532, 279, 60, 22 } },
        { &view.getCutoffKnob(), { 320, 322, 48, 71 } },
        { &view.getUpperCutoffKnob(), { 408, 322, 48, 71 } },
        { &view.getShowSpectrumButton(), { 30, 405, 140, 30 } },
        { &view.getRealtimeToggle(), { 180, 405, 250, 30 } },
        { &view.getSpectrumView(), { 30, 35, 710, 170 } },
    };
    for (const auto& [component, expected] : bounds)
        EXPECT_EQ (component->getBounds(), expected) << component->getName();

    EXPECT_TRUE (view.getFrequencyResponseButton().getToggleState());
    EXPECT_FALSE (view.getPhaseResponseButton().getToggleState());
    EXPECT_TRUE (view.getSpectrumView().isVisible());
    auto* spectrum = dynamic_cast<VSpectrumView*> (&view.getSpectrumView());
    ASSERT_NE (spectrum, nullptr);
    EXPECT_EQ (spectrum->getTopOffset(), 39);
    EXPECT_EQ (spectrum->getFloorDb(), -100.0f);
    EXPECT_FALSE (view.getUpperCutoffKnob().isEnabled());
    EXPECT_FALSE (view.getStopRippleSlider().isEnabled());
    EXPECT_FALSE (view.getStopRippleLabel().isEnabled());
    EXPECT_EQ (view.getCutoffKnob().getValue(), 5000.0);
    EXPECT_EQ (view.getCutoffKnob().getMaximum(), 20000.0);
    EXPECT_EQ (view.getGridLevels().getFirst(), 30);
    EXPECT_EQ (view.getGridLevels().getLast(), -100);
    // The default second-order low-pass at 5 kHz: 3 dB down at the cutoff, flat far below it,
    // and the flat part drawn on the 0 dB line (39 pixels below the plot's top).
    EXPECT_NEAR (view.getDrawnMagnitudeDb (5000.0), -3.0f, 0.01f);
    EXPECT_NEAR (view.getDrawnMagnitudeDb (100.0), 0.0f, 0.01f);
    EXPECT_NEAR (view.getCurveY (0), 39.0f, 0.01f);

    // At 32 kHz the processor takes cutoffs only up to 0.48 x 32000 = 15360 Hz: neither knob
    // goes further.
    F slower;
    slower.prepareToPlay (32000.0, 512);
    FilterEditor g (slower);
    ASSERT_NE (g.editor, nullptr);
    EXPECT_EQ (g.editor->getCutoffKnob().getMaximum(), 15360.0);
    EXPECT_EQ (g.editor->getUpperCutoffKnob().getMaximum(), 15360.0);
}

TEST (VTextBookFilterView, DesignRulesFollowTheChosenFamilyTypeAndOrder)
{
    F filter;
    filter.prepareToPlay (44100.0, 512);
    filter.setParameterValue (F::cutoff2Parameter, 5005.0f, false);
    FilterEditor f (filter);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    // Low-pass and high-pass leave the upper cutoff disabled; "BandPass" enables it and moves
    // the cutoff 10 Hz below the upper one.
    for (const int kind : { 2, 3 })
    {
        f.select (view.getTypeBox(), kind);
        EXPECT_EQ (view.getUpperCutoffKnob().isEnabled(), kind == 3) << kind;
        EXPECT_EQ (view.getUpperCutoffLabel().isEnabled(), kind == 3) << kind;
    }
    EXPECT_EQ (view.getCutoffKnob().getValue(), 4995.0);
    EXPECT_NEAR (parameter (filter, F::cutoff1Parameter), 4995.0f, 0.01f);
    EXPECT_EQ (filter.getDesign().type, 9);
    f.select (view.getTypeBox(), 1);
    EXPECT_FALSE (view.getUpperCutoffKnob().isEnabled());

    // Each family sets its own pass ripple, in the slider and the parameter.
    struct Family { int id; double ripple; };
    for (const auto& family : { Family { 2, 0.01 }, Family { 4, 0.1 }, Family { 3, 0.01 }, Family { 1, 3.0 } })
    {
        f.select (view.getFamilyBox(), family.id);
        EXPECT_NEAR (view.getPassRippleSlider().getValue(), family.ripple, 1.0e-9) << family.id;
        EXPECT_NEAR (parameter (filter, F::passRippleParameter), (float) family.ripple, 1.0e-6f) << family.id;
        EXPECT_EQ (view.getStopRippleSlider().isEnabled(), family.id == 4) << family.id;
    }

    // Order 100 is allowed for Chebyshev II low-pass and turns the realtime cutoff change off
    // for good; elliptic designs stop at 82. (The arrow keys step through the families.)
    f.select (view.getFamilyBox(), 3);
    f.type (view.getOrderSlider(), "100");
    EXPECT_EQ (parameter (filter, F::orderParameter), 100.0f);
    EXPECT_TRUE (view.getRealtimeToggle().getToggleState());
    EXPECT_FALSE (view.getRealtimeToggle().isEnabled());
    f.select (view.getFamilyBox(), 4);
    EXPECT_EQ (view.getOrderSlider().getValue(), 82.0);
    EXPECT_EQ (parameter (filter, F::orderParameter), 82.0f);
    EXPECT_TRUE (view.getRealtimeToggle().getToggleState());
    EXPECT_FALSE (view.getRealtimeToggle().isEnabled());
    EXPECT_EQ (parameter (filter, F::realtimeToggleParameter), 1.0f);
    EXPECT_TRUE (filter.realtimeCutoffChangeDisabled.load());
    EXPECT_EQ (filter.getDesign().order, 82);

    // Chebyshev I band-stop allows order 6 at most, whether chosen or typed; 4 and below lets
    // band designs change the cutoff in real time again.
    f.select (view.getFamilyBox(), 2);
    f.select (view.getTypeBox(), 4);
    EXPECT_EQ (view.getOrderSlider().getValue(), 6.0);
    f.type (view.getOrderSlider(), "20");
    EXPECT_EQ (view.getOrderSlider().getValue(), 6.0);
    EXPECT_EQ (parameter (filter, F::orderParameter), 6.0f);
    f.type (view.getOrderSlider(), "4");
    EXPECT_FALSE (view.getRealtimeToggle().getToggleState());
    EXPECT_TRUE (view.getRealtimeToggle().isEnabled());
    EXPECT_EQ (parameter (filter, F::realtimeToggleParameter), 0.0f);
    EXPECT_EQ (filter.getDesign().type, 14);
    EXPECT_EQ (filter.getDesign().order, 4);
}

TEST (VTextBookFilterView, PhaseResponseHidesTheSpectrumAndFrequencyResponseShowsItAgain)
{
    F filter;
    filter.prepareToPlay (44100.0, 512);
    // Butterworth low-pass of order 6: its phase at the cutoff is -270 degrees, drawn as +90.
    filter.setParameterValue (F::orderParameter, 6.0f, true);
    filter.setParameterValue (F::cutoff1Parameter, 1000.0f, false);
    FilterEditor f (filter);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_NEAR (view.getDrawnPhase (1000.0), juce::MathConstants<float>::halfPi, 0.01f);
    const float magnitudeY = view.getCurveY (300);

    f.input->click (view.getShowSpectrumButton(), { 10, 15 });
    EXPECT_FALSE (view.getShowSpectrumButton().getToggleState());
    EXPECT_FALSE (view.getSpectrumView().isVisible());

    f.input->click (view.getPhaseResponseButton(), { 20, 15 });
    EXPECT_TRUE (view.getPhaseResponseButton().getToggleState());
    EXPECT_FALSE (view.getFrequencyResponseButton().getToggleState());
    EXPECT_FALSE (view.getSpectrumView().isVisible());
    juce::Array<int> degrees;
    for (int d = 180; d >= -180; d -= 20)
        degrees.add (d);
    EXPECT_EQ (view.getGridLevels(), degrees);
    EXPECT_NE (view.getCurveY (300), magnitudeY);
    // 0 rad in the middle of the plot, +pi at its top.
    const float phaseAt300 = view.getCurveY (300);
    EXPECT_GE (phaseAt300, 0.0f);
    EXPECT_LE (phaseAt300, 170.0f);

    f.input->click (view.getFrequencyResponseButton(), { 20, 15 });
    EXPECT_TRUE (view.getFrequencyResponseButton().getToggleState());
    EXPECT_TRUE (view.getSpectrumView().isVisible()) << "shown again though \"Show Spectrum\" is off";
    EXPECT_FALSE (view.getShowSpectrumButton().getToggleState());
    EXPECT_EQ (view.getGridLevels().getFirst(), 30);
    EXPECT_EQ (view.getCurveY (300), magnitudeY);
}

TEST (VTextBookFilterView, APresetLoadedWithTheEditorOpenIsShownAndNotRewritten)
{
    F source;
    source.setParameterValue (F::familyParameter, 2.0f, true);
    source.setParameterValue (F::kindParameter, 3.0f, true);
    source.setParameterValue (F::orderParameter, 3.0f, true);
    source.setParameterValue (F::passRippleParameter, 0.5f, true);
    source.setParameterValue (F::cutoff1Parameter, 800.0f, false);
    source.setParameterValue (F::cutoff2Parameter, 2400.0f, false);
    const auto preset = source.saveSettingsToXml();

    F filter;
    filter.prepareToPlay (44100.0, 512);
    FilterEditor f (filter);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    filter.loadSettingsFromXml (preset.get());
    pumpMessages (300);
    f.waitForResponse();

    // A family shown by a preset keeps the preset's ripple, where a user's choice resets it.
    EXPECT_EQ (view.getFamilyBox().getSelectedId(), 2);
    EXPECT_EQ (view.getTypeBox().getSelectedId(), 3);
    EXPECT_NEAR (parameter (filter, F::passRippleParameter), 0.5f, 1.0e-6f);
    EXPECT_NEAR (view.getPassRippleSlider().getValue(), 0.5, 1.0e-6);
    EXPECT_EQ (view.getOrderSlider().getValue(), 3.0);
    EXPECT_NEAR (view.getCutoffKnob().getValue(), 800.0, 0.5);
    EXPECT_TRUE (view.getUpperCutoffKnob().isEnabled());
    EXPECT_EQ (filter.getDesign().type, 13);

    // The curve shows the preset's design: the pass band's edges 0.5 dB down.
    EXPECT_NEAR (view.getDrawnMagnitudeDb (800.0), -0.5f, 0.02f);
    EXPECT_NEAR (view.getDrawnMagnitudeDb (2400.0), -0.5f, 0.02f);
}

TEST (VTextBookFilterView, TheDrawnResponseIsWhatTheProcessorDoesToASine)
{
    ToneEngine engine;
    ASSERT_NE (engine.tones, nullptr);
    ASSERT_NE (engine.device, nullptr);

    struct Design
    {
        const char* name;
        int family, kind;
        const char* order;
        float cutoff, upperCutoff;
        float stopRipple = -60.0f;
    };
    const Design designs[] = {
        { "Butterworth low-pass order 8", 1, 1, "8", 5000.0f, 20000.0f },
        { "Chebyshev I band-pass", 2, 3, "4", 500.0f, 3000.0f },
        { "elliptic band-stop", 4, 4, "4", 300.0f, 5000.0f, -40.0f },
    };
    auto first = makeFactoryProcessor ("TextBookFilter");
    ASSERT_NE (first, nullptr);
    const CleanPresetFolder presets (*first);
    auto* track = engine.engine->getMainTrack();
    for (const auto& d : designs)
    {
        SCOPED_TRACE (d.name);
        auto processor = makeFactoryProcessor ("TextBookFilter");
        auto* filter = dynamic_cast<VTextBookFilter*> (processor->getInternalProcessor());
        ASSERT_NE (filter, nullptr);
        track->addProcessor (processor);
        filter->setParameterValue (F::cutoff2Parameter, d.upperCutoff, false);
        filter->setParameterValue (F::cutoff1Parameter, d.cutoff, false);
        filter->setParameterValue (F::stopRippleParameter, d.stopRipple, true);
        std::vector<float> drawn;
        {
            FilterEditor f (*filter);
            ASSERT_NE (f.editor, nullptr);
            f.select (f.editor->getFamilyBox(), d.family);
            f.select (f.editor->getTypeBox(), d.kind);
            f.type (f.editor->getOrderSlider(), d.order);
            ASSERT_TRUE (f.waitForResponse());
            for (const double frequency : toneFrequencies)
                drawn.push_back (f.editor->getDrawnMagnitudeDb (frequency));

            const auto measured = measureToneGains (engine);
            ASSERT_EQ (measured.size(), 3u);
            for (size_t i = 0; i < 3; ++i)
                EXPECT_NEAR (measured[i], drawn[i], 0.05) << toneFrequencies[i] << " Hz";
        }
        ASSERT_TRUE (processor->savePreset ("Curve"));
        track->removeProcessor (processor.get());

        // The same settings as a preset of a processor that never had an editor.
        auto fresh = makeFactoryProcessor ("TextBookFilter");
        track->addProcessor (fresh);
        ASSERT_TRUE (fresh->loadPreset ("Curve"));
        EXPECT_EQ (fresh->getInternalProcessor()->getActiveEditor(), nullptr);
        const auto measured = measureToneGains (engine);
        track->removeProcessor (fresh.get());
        ASSERT_EQ (measured.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (measured[i], drawn[i], 0.05) << "from the preset, " << toneFrequencies[i] << " Hz";
    }
}

namespace
{
/** Holds the message thread inside each new design of the processor and counts the blocks the
    device completes meanwhile. */
struct HeldFilter : VTextBookFilter
{
    void designBuilt() override
    {
        if (device == nullptr || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;
        const auto before = device->getNumBlocksRun();
        juce::Thread::sleep (holdMs);
        blocksDuringHolds.push_back (device->getNumBlocksRun() - before);
        typesHeld.push_back (getDesign().type);
    }
    static constexpr int holdMs = 300;
    VTestAudioDevice* device = nullptr;
    std::vector<juce::int64> blocksDuringHolds;
    std::vector<int> typesHeld;
};
} // namespace

TEST (VTextBookFilterView, TheAudioDeviceRunsOnWhileTheMessageThreadIsInsideAnOrderHundredRedesign)
{
    ToneEngine engine;
    ASSERT_NE (engine.tones, nullptr);
    ASSERT_NE (engine.device, nullptr);
    auto* held = new HeldFilter();
    VAudioProcessor::Ptr processor (new VAudioProcessor (held, juce::String (VAudioProcessorFactory::identifierPrefix) + "TextBookFilter"));
    CleanPresetFolder presets (*processor);
    engine.addToChain (processor);

    FilterEditor f (*held);
    ASSERT_NE (f.editor, nullptr);
    engine.engine->setPlayPosition (0);
    engine.engine->startPlayback();
    engine.device->setClockPaused (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
    held->device = engine.device;

    // Order 100 typed, then "Elliptic" chosen: one new design, order 82.
    f.type (f.editor->getOrderSlider(), "100");
    f.select (f.editor->getFamilyBox(), 4);
    // An elliptic order-100 preset loaded while the editor is open.
    held->setParameterValue (F::orderParameter, 100.0f, true);
    held->device = nullptr;
    ASSERT_TRUE (processor->savePreset ("Order 100"));
    held->setParameterValue (F::orderParameter, 10.0f, true);
    held->device = engine.device;
    ASSERT_TRUE (processor->loadPreset ("Order 100"));
    held->device = nullptr;
    engine.device->setClockPaused (true);
    engine.engine->stopPlayback();

    ASSERT_GE (held->typesHeld.size(), 3u);
    EXPECT_EQ (held->typesHeld.back(), 19);
    EXPECT_EQ (held->getDesign().order, 100);
    // 300 ms are about 26 blocks of 512 frames at 44.1 kHz; a device waiting for the design
    // would complete at most the one it was in.
    for (const auto blocks : held->blocksDuringHolds)
        EXPECT_GE (blocks, 10);
}

TEST (VTextBookFilterView, ScreenshotsWithASpectrumPlaying)
{
    ToneEngine engine;
    ASSERT_NE (engine.tones, nullptr);
    ProcessorInChain inChain (engine, "TextBookFilter");
    auto* filter = dynamic_cast<VTextBookFilter*> (inChain.processor->getInternalProcessor());
    ASSERT_NE (filter, nullptr);
    filter->setParameterValue (F::familyParameter, 2.0f, true);
    filter->setParameterValue (F::kindParameter, 3.0f, true);
    filter->setParameterValue (F::orderParameter, 4.0f, true);
    filter->setParameterValue (F::passRippleParameter, 0.5f, true);
    filter->setParameterValue (F::cutoff1Parameter, 400.0f, false);
    filter->setParameterValue (F::cutoff2Parameter, 4000.0f, false);

    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        FilterEditor f (*filter);
        ASSERT_NE (f.editor, nullptr);
        // The 1 kHz tone plays while the spectrum's timer takes in several frames.
        engine.engine->setPlayPosition (toneFrames + 1000);
        engine.engine->startPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine.engine->isPlaying(); }));
        for (int i = 0; i < 10; ++i)
        {
            runBlocksPaced (*engine.device, 3);
            pumpMessages (25);
        }
        engine.engine->stopPlayback();
        const juce::String lang = chinese ? "zh" : "en";
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = saveShot (*f.editor, scale, "engineering-filter-" + lang + "-x" + juce::String ((int) scale));
            EXPECT_EQ (shot.getWidth(), juce::roundToInt (800.0f * scale));
            EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colour (0xff33363a));
            // The curve crosses the plot at the 1 kHz column of its pass band, near the 0 dB line.
            bool curveFound = false;
            const int x = (int) ((30 + 397) * scale);
            for (int y = (int) (60 * scale); y < (int) (90 * scale) && ! curveFound; ++y)
                curveFound = shot.getPixelAt (x, y).getRed() > 0xd0 && shot.getPixelAt (x, y).getGreen() < 0xa0;
            EXPECT_TRUE (curveFound) << scale;
        }
        f.input->click (f.editor->getPhaseResponseButton(), { 20, 15 });
        saveShot (*f.editor, 1.0f, "engineering-filter-phase-" + lang + "-x1");
    }
}
