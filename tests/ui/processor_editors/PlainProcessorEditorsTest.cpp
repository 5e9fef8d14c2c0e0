// The plain processor editors (Pitch Correction, Noise Generator, Chorus, Phaser, Simple Reverb,
// Dither) on their own in a window: sizes, layout, what each control writes, knob gestures through
// the window's peer, and that a value a control only shows after its parameter changed is not
// written back.
#include "DocumentTestHelpers.h"
#include "EditorWindowTestSupport.h"
#include "PeerInput.h"

#include "processors/dynamics/VDeEsser.h"
#include "processors/dynamics/VMultiBandCompressor.h"
#include "processors/effects/VChorus.h"
#include "processors/effects/VDelay.h"
#include "processors/effects/VDither.h"
#include "processors/effects/VEqualizer.h"
#include "processors/effects/VNoiseGenerator.h"
#include "processors/effects/VPhaser.h"
#include "processors/effects/VStereoEnhancer.h"
#include "processors/meters/VLevelMeter.h"
#include "processors/meters/VLoudnessMeter.h"
#include "processors/reverb/VSimpleStereoReverb.h"
#include "processors/separation/VStereoSourceSeparation.h"
#include "processors/spectral/VAutotune.h"
#include "processors/spectral/VNoiseReduction.h"
#include "processors/spectral/VPhaseVocoder.h"
#include "ui/controls/QMHostParamControl.h"
#include "ui/processor_editors/VAutotuneView.h"
#include "ui/processor_editors/VChorusView.h"
#include "ui/processor_editors/VDitherView.h"
#include "ui/processor_editors/VLevelMeterView.h"
#include "ui/processor_editors/VLoudnessMeterView.h"
#include "ui/processor_editors/VNoiseGeneratorView.h"
#include "ui/processor_editors/VParameterEditor.h"
#include "ui/processor_editors/VPhaserView.h"
#include "ui/processor_editors/VProcessorEditorRegistry.h"
#include "ui/processor_editors/VSimpleStereoReverbView.h"

#include <map>
#include <numeric>

using namespace klangorn::test;

namespace
{
/** Counts the processor's announcements per parameter index. */
struct ParameterAnnouncements : juce::AudioProcessorListener
{
    // Registers for exactly the lifetime of this object, so the processor must outlive it. The
    // tests declare it after the processor, and locals are destroyed in reverse order, which keeps
    // that rule.
    explicit ParameterAnnouncements (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ParameterAnnouncements() override { processor.removeListener (this); }

    // The value is ignored: sending an unchanged value again still counts, which is how the tests
    // notice a control that writes back what it was only shown.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Uses find because the map's own operator[] would insert an entry and cannot be called on a
    // const map. An index that was never announced gives 0.
    int operator[] (int index) const { auto it = counts.find (index); return it == counts.end() ? 0 : it->second; }
    int total() const { int n = 0; for (auto& [i, c] : counts) n += c; return n; }

    juce::AudioProcessor& processor;
    std::map<int, int> counts;
};

// Gives the value in the parameter's own units, such as 0.88 or 3600, whereas setParameter takes
// the normalised 0 to 1 form. Tests convert with convertToNormalised before setting and read back
// through this.
float plain (VInternalAudioProcessor& p, int index) { return p.getParameterAt (index)->getPlainValue(); }

// Picks an item by its visible text. The synchronous notification runs the box's listeners before
// this returns, so the caller can check the parameter at once. Text that matches no item leaves
// the box as it was, and selecting the item already shown notifies nobody.
void selectText (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
}
} // namespace

// Builds each processor, asks it for its editor and checks the editor's class and size, so a
// registration tied to the wrong processor or a changed default size shows up here.
TEST (ProcessorEditorRegistry, EveryBuiltInProcessorCreatesItsEditorAtItsSize)
{
    // Has to run before the loop, which relies on each processor finding the editor registered for
    // it.
    VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
    struct Case
    {
        // A factory rather than an instance: each processor is built when its turn comes and is
        // gone before the next one is made.
        std::function<std::unique_ptr<VInternalAudioProcessor>()> make;
        // Looked for inside the typeid name instead of compared with it, because that name is
        // implementation-defined and may carry a length prefix or a namespace, as in
        // "15VLevelMeterView".
        const char* editorName;
        int width, height;
    };
    const Case cases[] = {
        { [] { return std::make_unique<VLevelMeter>(); }, "VLevelMeterView", 50, 800 },
        { [] { return std::make_unique<VLoudnessMeter>(); }, "VLoudnessMeterView", 660, 460 },
        { [] { return std::make_unique<VAutotune>(); }, "VAutotuneView", 380, 90 },
        { [] { return std::make_unique<VNoiseGenerator>(); }, "VNoiseGeneratorView", 250, 180 },
        { [] { return std::make_unique<VChorus>(); }, "VChorusView", 520, 125 },
        { [] { return std::make_unique<VPhaser>(); }, "VPhaserView", 480, 125 },
        { [] { return std::make_unique<VSimpleStereoReverb>(); }, "VSimpleStereoReverbView", 390, 240 },
        { [] { return std::make_unique<VDither>(); }, "VDitherView", 410, 120 },
        { [] { return std::make_unique<VStereoSourceSeparation>(); }, "VStereoSourceSeparationView", 500, 425 },
        { [] { return std::make_unique<VNoiseReduction>(); }, "VNoiseReductionView", 700, 430 },
        { [] { return std::make_unique<VPhaseVocoder>(); }, "VPhaseVocoderView", 310, 230 },
        { [] { return std::make_unique<VStereoEnhancer>(); }, "VStereoEnhancerView", 520, 260 },
    };
    for (const auto& c : cases)
    {
        auto processor = c.make();
        ASSERT_TRUE (processor->hasEditor()) << c.editorName;
        // The caller owns the returned editor. It is declared after the processor and so destroyed
        // first, as JUCE requires of an editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        // Must stop the test on null, since typeid of a dereferenced null pointer throws.
        ASSERT_NE (editor, nullptr) << c.editorName;
        const juce::String type = typeid (*editor).name();
        EXPECT_TRUE (type.contains (c.editorName)) << type;
        EXPECT_EQ (editor->getWidth(), c.width) << c.editorName;
        EXPECT_EQ (editor->getHeight(), c.height) << c.editorName;
        // createEditorIfNeeded also records the editor as the active one; a second call would hand
        // back this same editor.
        EXPECT_EQ (processor->getActiveEditor(), editor.get()) << c.editorName;
    }
}

// Checks the three editors made of captioned knobs against a table of positions, then drags every
// knob in turn. Row i of a case describes control i and also parameter i, so the order of the rows
// matters.
TEST (VPlainKnobEditors, CaptionsAndKnobsSitInTheirRowsAndADragWritesTheKnobsParameter)
{
    // Only the knob's top left corner is listed, because all of these knobs share the size 48 x 71
    // that the loop adds.
    struct Knob { const char* caption; juce::Rectangle<int> captionBounds; juce::Point<int> knob; };
    struct Case
    {
        std::function<std::unique_ptr<VInternalAudioProcessor>()> make;
        std::vector<Knob> knobs;
    };
    // A knob starts 10 pixels after its caption: 10 + 80 + 10 = 100 for the first chorus knob. The
    // next caption follows 10 pixels after the knob, 100 + 48 + 10 = 158, but 20 pixels after it
    // in the reverb, giving 168. The reverb's third control sits at the lower right and its fourth
    // at the lower left, so parameter order is not reading order there.
    const Case cases[] = {
        { [] { return std::make_unique<VChorus>(); },
          { { "Frequency", { 10, 10, 80, 20 }, { 100, 10 } }, { "Mod Depth", { 158, 10, 80, 20 }, { 248, 10 } },
            { "Mix", { 306, 10, 80, 20 }, { 396, 10 } } } },
        { [] { return std::make_unique<VPhaser>(); },
          { { "Rate", { 10, 10, 50, 20 }, { 70, 10 } }, { "Feedback", { 128, 10, 80, 20 }, { 218, 10 } },
            { "Depth", { 276, 10, 80, 20 }, { 366, 10 } } } },
        { [] { return std::make_unique<VSimpleStereoReverb>(); },
          { { "Room Size", { 10, 10, 80, 20 }, { 100, 10 } }, { "Damping", { 168, 10, 80, 20 }, { 258, 10 } },
            { "Mix", { 168, 110, 80, 20 }, { 258, 110 } }, { "Width", { 10, 110, 80, 20 }, { 100, 110 } } } },
    };

    for (const auto& c : cases)
    {
        auto processor = c.make();
        EditorInWindow<VParameterEditor> open (*processor);
        ASSERT_NE (open.editor, nullptr);
        auto& editor = *open.editor;
        // Stops here on a mismatch, because the loop below indexes the table by control number and
        // would otherwise read past its end.
        ASSERT_EQ (editor.getNumControls(), (int) c.knobs.size());

        for (int i = 0; i < editor.getNumControls(); ++i)
        {
            const auto& expected = c.knobs[(size_t) i];
            auto& knob = editor.getSlider (i);
            const auto* parameter = processor->getParameterAt (i);
            EXPECT_EQ (editor.getCaption (i).getText(), expected.caption);
            EXPECT_EQ (editor.getCaption (i).getBounds(), expected.captionBounds) << expected.caption;
            EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (expected.knob.x, expected.knob.y, 48, 71)) << expected.caption;
            EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_DOUBLE_EQ (knob.getMinimum(), (double) parameter->getMinimum()) << expected.caption;
            EXPECT_DOUBLE_EQ (knob.getMaximum(), (double) parameter->getMaximum()) << expected.caption;
            EXPECT_DOUBLE_EQ (knob.getInterval(), 0.01);
            // The knob rounds to steps of 0.01, so it may show a default up to half a step, 0.005,
            // away from the exact value.
            EXPECT_NEAR (knob.getValue(), parameter->getDefaultPlainValue(), 0.005) << expected.caption;

            // Upwards raises the value (downwards from the top); the parameter follows the knob,
            // the others stay.
            const auto before = plain (*processor, (i + 1) % editor.getNumControls());
            const auto centre = knob.getLocalBounds().getCentre();
            const bool atTop = parameter->getDefaultPlainValue() >= parameter->getMaximum();
            // Screen y grows downwards, so -20 is a drag upwards. A knob whose default is its
            // maximum cannot rise and is dragged down instead, otherwise the drag would change
            // nothing.
            dragFrom (knob, centre, centre + juce::Point<int> (0, atTop ? 20 : -20));
            if (atTop)
                EXPECT_LT (knob.getValue(), parameter->getDefaultPlainValue()) << expected.caption;
            else
                EXPECT_GT (knob.getValue(), parameter->getDefaultPlainValue()) << expected.caption;
            // The knob holds a double and the parameter a float, hence the cast before comparing.
            EXPECT_FLOAT_EQ (plain (*processor, i), (float) knob.getValue()) << expected.caption;
            // The neighbour checked wraps around: with three knobs, the last one (i = 2) is
            // checked against knob 0. This needs at least two controls, or the knob would be
            // compared with itself.
            EXPECT_FLOAT_EQ (plain (*processor, (i + 1) % editor.getNumControls()), before) << expected.caption;
        }
    }
}

// Control 1 of the phaser is its feedback, whose range ends at 0.88 rather than 1, with a default
// of 0.11.
TEST (VPlainKnobEditors, DoubleClickWritesTheDefaultAndPhaserFeedbackStopsAt088)
{
    VPhaser phaser;
    EditorInWindow<VParameterEditor> open (phaser);
    ASSERT_NE (open.editor, nullptr);
    auto& feedback = open.editor->getSlider (1);
    const auto centre = feedback.getLocalBounds().getCentre();

    // A drag of 400 pixels from 0.11 overshoots the end of the range, so this tests the limit and
    // not a particular distance. Knob and parameter must stop at the same value.
    dragFrom (feedback, centre, centre - juce::Point<int> (0, 400));
    EXPECT_FLOAT_EQ (plain (phaser, 1), 0.88f);
    EXPECT_FLOAT_EQ ((float) feedback.getValue(), 0.88f);

    doubleClickAt (feedback, centre);
    // The margin of 1e-6 covers only the difference between float and double. The next step, 0.10
    // or 0.12, would fail.
    EXPECT_NEAR (feedback.getValue(), 0.11, 1e-6);
    EXPECT_FLOAT_EQ (plain (phaser, 1), 0.11f);
}

TEST (VPlainKnobEditors, AValueShownAfterItsParameterChangedIsNotWrittenBack)
{
    VSimpleStereoReverb reverb;
    EditorInWindow<VParameterEditor> open (reverb);
    ASSERT_NE (open.editor, nullptr);
    ParameterAnnouncements announced (reverb);

    // A value between the knobs' 0.01 steps, as a preset may hold: the knob shows 0.12.
    reverb.setParameter (1, reverb.getParameterAt (1)->convertToNormalised (0.123f));
    // Taken straight after the change and before messages run, so anything counted later comes
    // from the editor reacting to it.
    const int afterChange = announced.total();
    // The knob follows the parameter on a later message, so the test waits for it. The extra
    // pumping afterwards gives a late write the chance to arrive before the checks.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (open.editor->getSlider (1).getValue() - 0.12) < 1e-6; }));
    pumpMessages (100);
    EXPECT_FLOAT_EQ (plain (reverb, 1), 0.123f);
    EXPECT_EQ (announced.total(), afterChange);

    reverb.resetParametersToDefault();
    const int afterReset = announced.total();
    // 0.5 is the default of parameter 1. The count was again read before the knob had moved, so
    // the reset's own announcements are already in it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (open.editor->getSlider (1).getValue() - 0.5) < 1e-6; }));
    pumpMessages (100);
    EXPECT_EQ (announced.total(), afterReset);
}

// Covers the moment when the knob still shows an older value than the parameter holds. An editor
// that wrote the knob's value from its change callback would then undo the newer one.
TEST (VParameterEditor, AChangeMadeElsewhereIsNeverWrittenBackWhileADragIs)
{
    VChorus chorus;
    EditorInWindow<VParameterEditor> open (chorus);
    ASSERT_NE (open.editor, nullptr);
    auto& knob = open.editor->getSlider (0);
    // Turns a value in the units of parameter 0 into the normalised form that setParameter
    // expects.
    const auto normalised = [&] (float value) { return chorus.getParameterAt (0)->convertToNormalised (value); };

    // A second change from the processor side lands while the knob shows the first one, as
    // automation arriving during a preset load does. The knob's listener added last is told first.
    struct SecondChange : juce::Slider::Listener
    {
        std::function<void()> onFirst;
        // The exchange empties onFirst before calling it, so the change is made once even though
        // it leads to another knob update. The emptied function also serves as the sign that it
        // has run, which the wait below looks for.
        void sliderValueChanged (juce::Slider*) override { if (auto f = std::exchange (onFirst, nullptr)) f(); }
    } second;
    second.onFirst = [&] { chorus.setParameter (0, normalised (3.0f)); };
    knob.addListener (&second);

    ParameterAnnouncements announced (chorus);
    // The sequence is: parameter 1.0, knob shows 1.0, the added listener sets the parameter to
    // 3.0, and then the editor's own listener runs while the knob still reads 1.0. Writing the
    // knob's value at that point would put the parameter back to 1.0.
    chorus.setParameter (0, normalised (1.0f));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return second.onFirst == nullptr; }));
    // The result of this wait is not checked, because the expectations below report the values if
    // the knob never gets to 3.0.
    pumpMessagesUntil ([&] { return std::abs (knob.getValue() - 3.0) < 1e-6; }, 3000);
    pumpMessages (100);
    EXPECT_FLOAT_EQ (plain (chorus, 0), 3.0f) << "the first value, shown, was not written over the second";
    EXPECT_NEAR (knob.getValue(), 3.0, 1e-6);
    // Stays at zero across both setParameter calls too, so setParameter by itself announces
    // nothing here. Resets and user drags do.
    EXPECT_EQ (announced.total(), 0) << "nothing the editor did counts as a user change";

    // A reset announces each parameter once, from the processor; the knobs add nothing.
    chorus.resetParametersToDefault();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (knob.getValue() - 0.5) < 1e-6; }));
    pumpMessages (100);
    // The count was zero before the reset, so the total must equal the number of parameters. One
    // knob writing back would make it larger.
    EXPECT_EQ (announced.total(), chorus.getParameters().size());
    // The listener is destroyed before the editor that holds the knob, so it has to be taken off
    // first.
    knob.removeListener (&second);

    // The user's drag through the window's peer is still written and announced.
    const int beforeDrag = announced[0];
    const auto centre = knob.getLocalBounds().getCentre();
    dragFrom (knob, centre, centre + juce::Point<int> (0, -20));
    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_FLOAT_EQ (plain (chorus, 0), (float) knob.getValue());
    // Greater than, not one more: a single drag can pass through several values and announce each.
    EXPECT_GT (announced[0], beforeDrag);
}

// Runs the same checks over editors that are built from a table of controls. Each control must be
// tied to the listed parameter, show a change made elsewhere without announcing or altering it,
// and, where it can be dragged, write that parameter alone.
TEST (VParameterEditor, EveryTableControlShowsAndWritesItsOwnParameterAndNeverWritesBack)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<VInternalAudioProcessor>()> make;
        // Position in this list is the control number and the entry is the parameter index, so the
        // two may differ.
        std::vector<int> parameters;   // of the table's controls, in order
        // Defaults to all controls and is computed from the list, which therefore has to be
        // declared before it. Only the multi-band compressor passes a smaller number.
        int dragged = (int) parameters.size();   // controls after these have spacing rules of their own
    };
    // Each of the four bands contributes five controls, in the order of settings 0, 1, 2, 3 and 6.
    // The parameter index is the band's offset plus the setting.
    std::vector<int> multiBand;
    for (int band = 0; band < 4; ++band)
        for (const int setting : { 0, 1, 2, 3, 6 })
            multiBand.push_back (band * VMultiBandCompressor::settingsPerBand + setting);
    // Read before the crossovers are appended: 4 x 5 = 20. The list then grows to 23, and controls
    // 20 to 22 are checked for display but not dragged.
    const int bandControls = (int) multiBand.size();
    for (int k = 0; k < 3; ++k)
        multiBand.push_back (VMultiBandCompressor::firstCrossoverIndex + k);
    // Parentheses matter here: they make a vector of that many elements, where braces would make a
    // list of one or two. iota then fills in 0, 1, 2 and so on, so control and parameter numbers
    // are equal.
    std::vector<int> equalizer (VEqualizer::firstSwitchParameter + VEqualizer::numBands);
    std::iota (equalizer.begin(), equalizer.end(), 0);

    const Case cases[] = {
        { "delay", [] { auto p = std::make_unique<VDelay>(); fitChannels (*p, 2); return p; },
          { 0, 1, 2, 3, VDelay::mixParameter, VDelay::lowPassParameter, VDelay::highPassParameter } },
        // Independent: the level knobs show their own parameters, not the balance.
        { "stereo enhancer", [] { auto p = std::make_unique<VStereoEnhancer>(); p->setIndependentPan (true); return p; },
          { VStereoEnhancer::widthParameter, VStereoEnhancer::panParameter, VStereoEnhancer::panLeftParameter,
            VStereoEnhancer::panRightParameter, VStereoEnhancer::gainParameter, VStereoEnhancer::mixParameter,
            VStereoEnhancer::delayParameter } },
        { "time and pitch", [] { return std::make_unique<VPhaseVocoder>(); }, { 0, 1 } },
        { "de-esser", [] { return std::make_unique<VDeEsser>(); },
          { VDeEsser::thresholdIndex, VDeEsser::reductionIndex, VDeEsser::lookAheadIndex, VDeEsser::lowCutoffIndex,
            VDeEsser::highCutoffIndex } },
        { "multi-band compressor", [] { return std::make_unique<VMultiBandCompressor>(); }, multiBand, bandControls },
        // One channel at a time: a row writes its own parameter only.
        { "noise reduction",
          [] { auto p = std::make_unique<VNoiseReduction>(); p->setParameterValue (VNoiseReduction::applyToAllParameterIndex, 0.0f, false); return p; },
          { 0, 1, 2, 3, 4, 5, 6, 7, VNoiseReduction::applyToAllParameterIndex } },
        { "equalizer", [] { return std::make_unique<VEqualizer>(); }, equalizer },
        { "vocal removal", [] { return std::make_unique<VStereoSourceSeparation>(); },
          { VStereoSourceSeparation::widthParameter, VStereoSourceSeparation::muteParameter,
            VStereoSourceSeparation::soloParameter, VStereoSourceSeparation::cutoff1Parameter,
            VStereoSourceSeparation::cutoff2Parameter } },
    };

    for (const auto& c : cases)
    {
        auto processor = c.make();
        EditorInWindow<VParameterEditor> open (*processor);
        ASSERT_NE (open.editor, nullptr) << c.name;
        auto& editor = *open.editor;
        // Guards the indexing below and also fails when an editor gains or loses a control that
        // the table does not know of.
        ASSERT_EQ (editor.getNumControls(), (int) c.parameters.size()) << c.name;

        for (int i = 0; i < editor.getNumControls(); ++i)
        {
            const int index = c.parameters[(size_t) i];
            // The cast to a reference throws if a control is not a QMHostParamControl, so such a
            // control fails the test instead of being skipped.
            EXPECT_EQ (dynamic_cast<QMHostParamControl&> (editor.getControl (i)).getParameterIndex(), index) << c.name << " " << i;
            if (auto* toggle = dynamic_cast<juce::Button*> (&editor.getControl (i)))
            {
                // Switched on elsewhere (a radio partner switching off with it): shown, not
                // announced again; a click switches a plain switch off.
                ParameterAnnouncements announced (*processor);
                // Normalised 1 is the on position of a switch.
                processor->setParameter (index, 1.0f);
                ASSERT_TRUE (pumpMessagesUntil ([&] { return toggle->getToggleState(); })) << c.name << " " << i;
                pumpMessages (100);
                EXPECT_EQ (announced.total(), 0) << c.name << " " << i;
                // Clicking a radio button that is already on leaves it on, so the switching off
                // below applies only to buttons outside a group.
                if (toggle->getRadioGroupId() != 0)
                    continue;
                click (*toggle);
                EXPECT_FALSE (toggle->getToggleState()) << c.name << " " << i;
                EXPECT_EQ (plain (*processor, index), 0.0f) << c.name << " " << i;
                continue;
            }
            auto& slider = editor.getSlider (i);

            // A value off the control's steps set elsewhere, as a preset or automation does: shown,
            // kept to the last bit and not announced again.
            auto* parameter = processor->getParameterAt (index);
            const float span = parameter->getMaximum() - parameter->getMinimum();
            // Lands about a third of the way up the range and 0.37 of a step off the start of it.
            // With a range of 0 to 10 and a step of 0.01 this gives 3.0037, which the slider can
            // only show as 3.00.
            const float target = parameter->getMinimum() + 0.3f * span + (float) slider.getInterval() * 0.37f;
            ParameterAnnouncements announced (*processor);
            processor->setParameter (index, parameter->convertToNormalised (target));
            // Read back instead of using target, since the trip through the normalised form can
            // change the last bits. This is the value that must survive.
            const float stored = plain (*processor, index);
            // The slider rounds to its own step, so it can only be expected to come within one
            // step of the stored value.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (slider.getValue() - stored) <= slider.getInterval(); }))
                << c.name << " " << i;
            pumpMessages (100);
            // Compared exactly: a rounded value written back would be off by just a fraction of a
            // step and could slip through a tolerance.
            EXPECT_EQ (plain (*processor, index), stored) << c.name << " " << i;
            EXPECT_EQ (announced.total(), 0) << c.name << " " << i;

            // A drag on a control the user can reach writes its parameter and no other.
            if (! slider.isEnabled() || ! slider.isShowing() || i >= c.dragged)
                continue;
            // Records every parameter, not just a neighbour, so that linked controls moving
            // something else are caught. The dragged parameter is recorded too and skipped in the
            // comparison.
            std::vector<float> before;
            for (int k = 0; k < processor->getParameters().size(); ++k)
                before.push_back (plain (*processor, k));
            const bool atTop = slider.getValue() >= slider.getMaximum();
            const auto centre = slider.getLocalBounds().getCentre();
            // Horizontal sliders are dragged 40 pixels sideways and the others 20 pixels up or
            // down, always away from the end the slider is resting on.
            const auto move = slider.getSliderStyle() == juce::Slider::LinearHorizontal ? juce::Point<int> (atTop ? -40 : 40, 0)
                                                                                        : juce::Point<int> (0, atTop ? 20 : -20);
            dragFrom (slider, centre, centre + move);
            EXPECT_NE (plain (*processor, index), stored) << c.name << " " << i;
            EXPECT_FLOAT_EQ (plain (*processor, index), (float) slider.getValue()) << c.name << " " << i;
            for (int k = 0; k < (int) before.size(); ++k)
                if (k != index)
                    EXPECT_EQ (plain (*processor, k), before[(size_t) k]) << c.name << " " << i << " moved " << k;
        }
    }
}

// Both boxes store an item identifier as the parameter's value. Keys count semitones from C = 1,
// which makes F# 7, A 10 and B 12.
TEST (VAutotuneView, KeyAndScaleItemsWriteTheirIdentifiersWithNotification)
{
    VAutotune autotune;
    EditorInWindow<VAutotuneView> open (autotune);
    ASSERT_NE (open.editor, nullptr);
    auto& editor = *open.editor;
    EXPECT_EQ (editor.getKeyBox().getBounds(), juce::Rectangle<int> (75, 18, 80, 24));
    EXPECT_EQ (editor.getScaleBox().getBounds(), juce::Rectangle<int> (230, 18, 100, 24));
    EXPECT_EQ (editor.getKeyBox().getNumItems(), 12);
    EXPECT_EQ (editor.getKeyBox().getText(), "C");
    EXPECT_EQ (editor.getScaleBox().getText(), "Chromatic");

    ParameterAnnouncements announced (autotune);
    struct Case { juce::ComboBox& box; const char* text; int parameter; float value; };
    // Each row picks an item other than the one its box shows at that time. A repeated item would
    // send no notification and the count below would not rise.
    const Case cases[] = { { editor.getKeyBox(), "F# / Gb", 0, 7.0f }, { editor.getKeyBox(), "B", 0, 12.0f },
                           { editor.getScaleBox(), "Minor", 1, 3.0f }, { editor.getScaleBox(), "Major", 1, 2.0f } };
    for (const auto& c : cases)
    {
        const int before = announced[c.parameter];
        selectText (c.box, c.text);
        EXPECT_FLOAT_EQ (plain (autotune, c.parameter), c.value) << c.text;
        // Exactly one more: a choice must be announced, but not a second time when the box is
        // updated from the parameter.
        EXPECT_EQ (announced[c.parameter], before + 1) << c.text;
    }

    // A preset's key reaches the box, which writes nothing back.
    const int before = announced.total();
    // 10 is the identifier of A. This change comes from the processor side, so the box must follow
    // on a later message and announce nothing of its own.
    autotune.setParameter (0, autotune.getParameterAt (0)->convertToNormalised (10.0f));
    const int afterChange = announced.total();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getKeyBox().getText() == "A"; }));
    pumpMessages (100);
    EXPECT_EQ (announced.total(), afterChange);
    EXPECT_GE (afterChange, before);

    // A new editor shows what the processor holds.
    open.editor.reset();
    // The first editor is already destroyed here, so the references to it and to its boxes,
    // including those held in cases, must not be used any more.
    EditorInWindow<VAutotuneView> reopened (autotune);
    EXPECT_EQ (reopened.editor->getKeyBox().getText(), "A");
    // Major was the last scale chosen in the table above, and the key change since then did not
    // touch it.
    EXPECT_EQ (reopened.editor->getScaleBox().getText(), "Major");
}

// The length in samples depends on the sample rate of the file given to the generator, so a
// document is attached before the editor opens.
TEST (VNoiseGeneratorView, PinkResendsTheScaleAndTheDurationStaysWithinAnHour)
{
    VNoiseGenerator generator;
    // One channel of 100 silent frames. Only its rate of 48000 matters to the lengths expected
    // below.
    LoadedDocument doc (1, 48000.0, 100, [] (int, int) { return 0.0f; });
    generator.setAudioFile (doc.file.get());
    EditorInWindow<VNoiseGeneratorView> open (generator);
    ASSERT_NE (open.editor, nullptr);
    auto& editor = *open.editor;

    EXPECT_EQ (editor.getTypeBox().getText(), "White");
    EXPECT_EQ (editor.getTypeBox().getBounds(), juce::Rectangle<int> (180, 19, 70, 22));
    EXPECT_EQ (editor.getDurationField().getBounds(), juce::Rectangle<int> (180, 55, 60, 20));
    EXPECT_EQ (editor.getScaleField().getBounds(), juce::Rectangle<int> (180, 90, 60, 20));
    EXPECT_DOUBLE_EQ (editor.getDurationField().getValue(), 5.0);
    EXPECT_TRUE (editor.getWantsKeyboardFocus());

    ParameterAnnouncements announced (generator);
    selectText (editor.getTypeBox(), "Pink");
    EXPECT_FLOAT_EQ (plain (generator, VNoiseGenerator::typeParameter), 2.0f);
    EXPECT_EQ (generator.getNoiseType(), VNoiseGenerator::pink);
    EXPECT_EQ (announced[VNoiseGenerator::typeParameter], 1);
    // Choosing a type announces the amplitude as well, although its value stays at 0.5.
    EXPECT_EQ (announced[VNoiseGenerator::amplitudeParameter], 1) << "the scale is sent again";
    EXPECT_FLOAT_EQ (plain (generator, VNoiseGenerator::amplitudeParameter), 0.5f);

    struct Case { double typed; float duration; juce::int64 length; };
    // Typed seconds are held between 0 and 3600: 5000 becomes 3600 and -2 becomes 0. The length is
    // seconds times rate, so 2.5 x 48000 = 120000 frames.
    const Case cases[] = { { 5000.0, 3600.0f, 3600 * 48000LL }, { -2.0, 0.0f, 0 }, { 2.5, 2.5f, 120000 } };
    for (const auto& c : cases)
    {
        // The synchronous notification makes the editor write the parameter before the call
        // returns, so no messages need pumping before the checks.
        editor.getDurationField().setValue (c.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plain (generator, VNoiseGenerator::durationParameter), c.duration) << c.typed;
        EXPECT_EQ (generator.getGeneratedLength(), c.length) << c.typed;
    }
    editor.getScaleField().setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain (generator, VNoiseGenerator::amplitudeParameter), 0.25f);
}

// Reads the results from the processor's own getters, which shows that the chosen items arrive as
// the shape and bit depth it reports, not just as parameter values.
TEST (VDitherView, ItemsSetTheNoiseShapeAndTheBitDepth)
{
    VDither dither;
    EditorInWindow<VDitherView> open (dither);
    ASSERT_NE (open.editor, nullptr);
    auto& editor = *open.editor;
    EXPECT_EQ (editor.getNoiseTypeBox().getText(), "Triangular");
    EXPECT_EQ (editor.getBitDepthBox().getText(), "16");
    EXPECT_EQ (editor.getNoiseTypeBox().getBounds(), juce::Rectangle<int> (100, 18, 90, 24));
    EXPECT_EQ (editor.getBitDepthBox().getBounds(), juce::Rectangle<int> (290, 18, 90, 24));

    struct Case { juce::ComboBox& box; const char* text; int shape, bits; };
    // The rows build on each other and each states both settings, so a box that disturbs the other
    // one is noticed. Gaussian is 2 and Rectangular 0; the shape is still 0 in the bit depth rows
    // because Rectangular was chosen just before.
    const Case cases[] = { { editor.getNoiseTypeBox(), "Gaussian", 2, 16 }, { editor.getNoiseTypeBox(), "Rectangular", 0, 16 },
                           { editor.getBitDepthBox(), "24", 0, 24 }, { editor.getBitDepthBox(), "8", 0, 8 } };
    for (const auto& c : cases)
    {
        selectText (c.box, c.text);
        EXPECT_EQ (dither.getNoiseShape(), c.shape) << c.text;
        EXPECT_EQ (dither.getBitDepth(), c.bits) << c.text;
    }
}
