// Controls bound to processor parameters: refreshes from the processor side (message thread,
// other threads, presets), the binding rule, double click and change gestures, with an open
// editor and real mouse and key events.
#include "TestProcessorFactory.h"
#include "EngineTestSupport.h"
#include "PeerInput.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VProcessorIds.h"
#include "processors/effects/VAmplification.h"
#include "ui/controls/VParamComboBox.h"
#include "ui/controls/VParamNumberSlider.h"
#include "ui/controls/VParamSlider.h"
#include "ui/controls/VParamToggleButton.h"

#include <thread>

using namespace klangorn::test;

namespace
{
/** A small processor: a stepped choice 0..4, a 0..1 value for a toggle, a continuous amount and a
    stepped shape 1..3 for a combo box. Only "Enable" is automatable. */
class SmallProcessor : public VInternalAudioProcessor
{
public:
    // The values double as parameter indices, so their order must match the order of the
    // addQMParameter calls in the constructor.
    enum { mode, enable, amount, shape };

    SmallProcessor() : VInternalAudioProcessor ("Bound Controls Test", {})
    {
        // Minimum, maximum and default come first. The 5 is the number of steps, which gives Mode
        // the plain values 0 to 4.
        addQMParameter (new QMParameter ("Mode", 0.0f, 4.0f, 0.0f, this, false, 5, false, false, 1.0f));
        // With 0 in the step position the value is not quantised, so 0.9 stays 0.9 and the toggle
        // has to decide what to show for it.
        addQMParameter (new QMParameter ("Enable", 0.0f, 1.0f, 0.0f, this, false, 0, true, false, 1.0f));
        // The default of 5 lies away from both ends of the range, so a return to the default can
        // be told from a value clamped to a limit.
        addQMParameter (new QMParameter ("Amount", 0.0f, 10.0f, 5.0f, this, false, 0, false, false, 1.0f));
        addQMParameter (new QMParameter ("Shape", 1.0f, 3.0f, 1.0f, this, false, 3, false, false, 1.0f));
        pushAllParameters();
    }

    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    // Defined further down, because it creates a BoundEditor and needs that class to be complete.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Runs inside createEditor, while the framework holds its editor lock. */
    std::function<void()> whileEditorOpens;
};

/** The editor an owner builds: it holds the controls, forwards user changes to the processor as
    editors do, and records which control told what, and on which thread. */
class BoundEditor : public juce::AudioProcessorEditor,
                    private juce::Slider::Listener,
                    private juce::Button::Listener,
                    private juce::ComboBox::Listener
{
public:
    explicit BoundEditor (VInternalAudioProcessor& p) : juce::AudioProcessorEditor (p), processor (p) { setSize (400, 300); }

    // Takes ownership of the control and returns a reference that stays valid until remove() or
    // the editor's deletion. The listener hookup is chosen at compile time from the control's JUCE
    // base class. Controls added without bounds lie on top of each other, so tests that send mouse
    // events put a single control in the editor.
    template <typename Control>
    Control& add (std::unique_ptr<Control> control, juce::Rectangle<int> bounds = { 20, 120, 100, 26 })
    {
        auto& c = *control;
        if constexpr (std::is_base_of_v<juce::Slider, Control>)
            c.addListener (this);
        if constexpr (std::is_base_of_v<juce::Button, Control>)
            c.addListener (this);
        if constexpr (std::is_base_of_v<juce::ComboBox, Control>)
            c.addListener (this);
        c.setBounds (bounds);
        addAndMakeVisible (c);
        // The parent component does not own its children; this array does, and it deletes them
        // along with the editor.
        controls.add (control.release());
        return c;
    }

    // Deletes the control as well, so references to it are dangling afterwards.
    void remove (juce::Component& c) { controls.removeObject (&c); }

    // A control that has never notified has no entry, and the map then yields 0 without adding
    // one.
    int told (juce::Component& c) const { return notifications[&c]; }
    juce::StringArray events;
    // Latches: one notification on another thread turns it false for good.
    bool allOnMessageThread = true;
    // Affects sliders only. The button and combo box callbacks record the event and never write to
    // the processor.
    bool forwardsChanges = true;

private:
    void note (juce::Component& c, const juce::String& what)
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        // getReference creates a zero entry on a control's first notification, so the increment
        // needs no check.
        ++notifications.getReference (&c);
        events.add (what);
    }

    void sliderValueChanged (juce::Slider* s) override
    {
        // Recorded before the forwarding check, so notifications are counted even when nothing is
        // written back.
        note (*s, "slider " + juce::String (s->getValue()));
        if (! forwardsChanges)
            return;
        // A cross-cast from the slider to its other base class; it gives null for a slider that is
        // not bound. The index is read at each change, so a rebound control writes to its new
        // parameter. The slider's value goes out as a plain value, which is why a test has to give
        // the slider a range in the parameter's own units.
        if (auto* bound = dynamic_cast<QMHostParamControl*> (s))
            processor.setParameterValue (bound->getParameterIndex(), (float) s->getValue(), false);
    }
    void buttonClicked (juce::Button* b) override { note (*b, "button " + juce::String ((int) b->getToggleState())); }
    void comboBoxChanged (juce::ComboBox* c) override { note (*c, "combo " + juce::String (c->getSelectedId())); }

    // Held by reference, so the processor must outlive the editor. The tests delete the editor
    // before their processor goes out of scope.
    VInternalAudioProcessor& processor;
    juce::OwnedArray<juce::Component> controls;
    juce::HashMap<juce::Component*, int> notifications;
};

juce::AudioProcessorEditor* SmallProcessor::createEditor()
{
    // The hook runs synchronously on the thread that asked for the editor, before any BoundEditor
    // exists.
    if (whileEditorOpens)
        whileEditorOpens();
    return new BoundEditor (*this);
}

// The caller owns the returned editor and ends with delete &editor. The cast succeeds for
// SmallProcessor, and for other processors once a BoundEditor factory has been registered for
// their id.
BoundEditor& openEditor (VInternalAudioProcessor& p)
{
    auto* editor = dynamic_cast<BoundEditor*> (p.createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    return *editor;
}

/** Counts the change gestures a processor announces. */
struct GestureCounter : juce::AudioProcessorListener
{
    // This callback and the next are pure virtual in the listener, so they need bodies even though
    // only gestures are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0, ends = 0;
};

// Vertical drag style means that moving the mouse up raises the value and moving it down lowers
// it, which the drag tests rely on. The range is left to the caller.
std::unique_ptr<VParamSlider> knobFor (VInternalAudioProcessor& p, int index)
{
    auto s = std::make_unique<VParamSlider> (p, index);
    s->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    return s;
}
} // namespace

TEST (QMHostParamControl, SlidersAndToggleShowTheParameterAsTheProcessorSetsIt)
{
    SmallProcessor processor;
    auto& editor = openEditor (processor);
    auto& knob = editor.add (knobFor (processor, SmallProcessor::mode));
    auto& numberSlider = editor.add (std::make_unique<VParamNumberSlider> (nullptr, processor, SmallProcessor::amount));
    auto& toggle = editor.add (std::make_unique<VParamToggleButton> (processor, SmallProcessor::enable));
    knob.setRange (0.0, 4.0, 1.0);
    numberSlider.setRange (0.0, 10.0);

    // Stepped 0..4: k = int (5 × n / 1.001).
    struct StepCase { float normalised; double shown; };
    // With n = 0.4 the formula gives 5 × 0.4 / 1.001 = 1.998, so step 1; with n = 1 it gives
    // 4.995, so step 4 and not 5. Each expected value differs from the one before, so a refresh
    // that failed to arrive would show up.
    for (const auto& c : { StepCase { 1.0f, 4.0 }, StepCase { 0.2f, 0.0 }, StepCase { 0.4f, 1.0 }, StepCase { 0.8f, 3.0 } })
    {
        processor.setParameter (SmallProcessor::mode, c.normalised);
        // Refreshes arrive through the message loop, so the control shows the new value only after
        // messages have been pumped.
        pumpMessages (30);
        EXPECT_EQ (knob.getValue(), c.shown) << "normalised " << c.normalised;
    }

    processor.setParameter (SmallProcessor::amount, 0.25f);
    pumpMessages (30);
    EXPECT_DOUBLE_EQ (numberSlider.getValue(), 2.5);

    // The toggle truncates the plain value: 0.9 is off, only a whole 1 is on.
    struct ToggleCase { float plain; bool on; };
    // The range is 0 to 1, so normalised and plain values are equal here. The last case turns the
    // toggle on again, which shows that the two off cases did not leave it stuck.
    for (const auto& c : { ToggleCase { 1.0f, true }, ToggleCase { 0.9f, false }, ToggleCase { 0.99f, false }, ToggleCase { 1.0f, true } })
    {
        processor.setParameter (SmallProcessor::enable, c.plain);
        pumpMessages (30);
        EXPECT_EQ (toggle.getToggleState(), c.on) << "plain " << c.plain;
    }
    delete &editor;
}

TEST (QMHostParamControl, ComboBoxSelectsAndAnnouncesTheParameterValueOverAPendingUserSelection)
{
    SmallProcessor processor;
    auto& editor = openEditor (processor);
    auto& box = editor.add (std::make_unique<VParamComboBox> (processor, SmallProcessor::shape));
    // Item ids equal the plain values 1 to 3. JUCE reserves id 0 for "nothing selected", so a
    // range starting at 0 could not be mapped this way.
    for (int id = 1; id <= 3; ++id)
        box.addItem ("Shape " + juce::String (id), id);
    // Set silently, so that the event list is still empty when the first refresh is checked.
    box.setSelectedId (1, juce::dontSendNotification);

    processor.setParameter (SmallProcessor::shape, 1.0f);                   // plain 3
    pumpMessages (30);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (editor.events.joinIntoString (","), "combo 3");

    // A user selection whose announcement is still pending when the processor's refresh lands.
    editor.events.clear();
    // The asynchronous notification is only queued here; the next line changes the parameter
    // before the message loop can deliver it.
    box.setSelectedId (2, juce::sendNotificationAsync);
    processor.setParameter (SmallProcessor::shape, 0.0f);                   // plain 1
    pumpMessages (30);
    EXPECT_EQ (box.getSelectedId(), 1);
    // Only the last event is checked, so the test does not depend on how many notifications are
    // sent before it.
    EXPECT_EQ (editor.events[editor.events.size() - 1], "combo 1") << "the last word is the parameter's value";
    delete &editor;
}

TEST (QMHostParamControl, OnlyTheLastBoundControlIsRefreshedAndEitherDestructionUnbinds)
{
    // One round destroys the control that lost the binding, the other the control that holds it.
    for (bool destroyFirst : { true, false })
    {
        SmallProcessor processor;
        auto& editor = openEditor (processor);
        auto& first = editor.add (std::make_unique<VParamNumberSlider> (nullptr, processor, SmallProcessor::amount));
        auto& second = editor.add (std::make_unique<VParamNumberSlider> (nullptr, processor, SmallProcessor::amount));
        for (auto* s : { &first, &second })
            s->setRange (0.0, 10.0);
        auto* parameter = processor.getParameterAt (SmallProcessor::amount);
        // A parameter keeps a single bound control, so constructing the second slider replaced the
        // first. The cast makes both sides pointers to the same base class.
        EXPECT_EQ (parameter->getBoundControl(), static_cast<QMParameterControl*> (&second));

        processor.setParameter (SmallProcessor::amount, 0.7f);
        pumpMessages (30);
        EXPECT_DOUBLE_EQ (second.getValue(), 7.0);
        EXPECT_EQ (editor.told (first), 0);
        EXPECT_EQ (editor.told (second), 1);

        editor.remove (destroyFirst ? static_cast<juce::Component&> (first) : second);
        // The binding is cleared in both rounds. When the first slider is destroyed, the second is
        // still alive but no longer bound, although it was the one being refreshed.
        EXPECT_EQ (parameter->getBoundControl(), nullptr) << (destroyFirst ? "first destroyed" : "second destroyed");
        processor.setParameter (SmallProcessor::amount, 0.1f);              // reaches no control and no freed memory
        pumpMessages (30);
        delete &editor;
    }
}

TEST (QMHostParamControl, RebindMovesTheBindingWithoutRefreshing)
{
    SmallProcessor processor;
    auto& editor = openEditor (processor);
    auto& knob = editor.add (knobFor (processor, SmallProcessor::amount));
    knob.setRange (0.0, 10.0);

    // Returns the newly bound parameter. The slider's range stays at 0 to 10 although Mode runs
    // from 0 to 4, so adapting range and value is up to the caller.
    auto* now = knob.rebind (SmallProcessor::mode);
    EXPECT_EQ (now, processor.getParameterAt (SmallProcessor::mode));
    EXPECT_EQ (processor.getParameterAt (SmallProcessor::amount)->getBoundControl(), nullptr);
    EXPECT_EQ (now->getBoundControl(), static_cast<QMParameterControl*> (&knob));
    // Gives a refresh that might have been posted the chance to arrive; without this the zero
    // count below would prove nothing.
    pumpMessages (30);
    EXPECT_EQ (editor.told (knob), 0) << "the caller sets the value itself";
    delete &editor;
}

TEST (QMHostParamControl, NoRefreshWithoutAnActiveEditor)
{
    SmallProcessor processor;
    // The slider sits in an ordinary component and no editor is ever created for the processor.
    // Declared before the slider, the panel is also destroyed after it.
    juce::Component panel;
    VParamNumberSlider slider (nullptr, processor, SmallProcessor::amount);
    slider.setRange (0.0, 10.0);
    slider.setValue (5.0, juce::dontSendNotification);
    panel.addAndMakeVisible (slider);

    processor.setParameter (SmallProcessor::amount, 0.9f);
    pumpMessages (50);
    EXPECT_EQ (slider.getValue(), 5.0);
    // The parameter did change, to 0.9 × 10 = 9, so the slider staying at 5 means that the refresh
    // was left out and not that the set had no effect.
    EXPECT_EQ (processor.getParameterAt (SmallProcessor::amount)->getPlainValue(), 9.0f);
}

TEST (QMHostParamControl, AParameterSetUnderTheProcessorLockGoesOnWhileAnEditorOpens)
{
    // One thread sets a parameter under the processor's lock while the message thread opens an
    // editor that reads the processor under that lock: neither may wait for the other.
    SmallProcessor processor;
    // The events enforce one order: the setter takes the lock, the editor starts to open, the
    // parameter is set, the lock is released, and then the editor reads. They are declared before
    // the thread so that they outlive it.
    juce::WaitableEvent setterHoldsLock, editorOpening, setterDone;
    std::thread setter ([&] {
        {
            const juce::ScopedLock sl (processor.getProcessorLock());
            setterHoldsLock.signal();
            // The time limits turn a deadlock into a failed expectation instead of a test that
            // hangs.
            if (editorOpening.wait (10000))
                processor.setParameter (SmallProcessor::amount, 0.3f);
        }
        // Signalled outside the inner scope, so the processor lock is already free when the
        // message thread goes on to take it.
        setterDone.signal();
    });

    bool setterFinished = false;
    float amountSeenByEditor = -1.0f;
    processor.whileEditorOpens = [&] {
        if (! setterHoldsLock.wait (10000))
            return;
        editorOpening.signal();
        // If setting a parameter needed the editor lock, the setter could not finish while this
        // hook runs, the wait would time out and the flag would stay false.
        setterFinished = setterDone.wait (10000);
        // After a timeout the setter may still hold the processor lock while it waits for the
        // editor lock. Taking the processor lock here would then block both threads for good, so
        // the hook returns and lets the setter finish.
        if (setterFinished)
        {
            const juce::ScopedLock sl (processor.getProcessorLock());
            amountSeenByEditor = processor.getParameterAt (SmallProcessor::amount)->getPlainValue();
        }
    };
    auto* editor = processor.createEditorIfNeeded();
    setter.join();

    EXPECT_TRUE (setterFinished) << "the parameter set waited for the opening editor";
    // 0.3 × 10 = 3; the initial -1 would mean that the editor never read the value.
    EXPECT_FLOAT_EQ (amountSeenByEditor, 3.0f);
    delete editor;
}

TEST (QMHostParamControl, PresetLoadRefreshesEachControlOnceAndLater)
{
    SmallProcessor processor;
    processor.setParameter (SmallProcessor::mode, 1.0f);
    processor.setParameter (SmallProcessor::amount, 0.8f);
    processor.setParameter (SmallProcessor::enable, 1.0f);
    const auto preset = processor.saveSettingsToXml();
    // The preset holds values other than the defaults, so loading it changes all three parameters.
    // The reset comes before any control exists and therefore adds nothing to the counts below.
    processor.resetParametersToDefault();

    auto& editor = openEditor (processor);
    auto& knob = editor.add (knobFor (processor, SmallProcessor::mode));
    auto& amount = editor.add (std::make_unique<VParamNumberSlider> (nullptr, processor, SmallProcessor::amount));
    auto& toggle = editor.add (std::make_unique<VParamToggleButton> (processor, SmallProcessor::enable));
    knob.setRange (0.0, 4.0, 1.0);
    amount.setRange (0.0, 10.0);

    processor.loadSettingsFromXml (preset.get());
    EXPECT_TRUE (editor.events.isEmpty()) << "refreshes are delivered later, on the message loop";
    pumpMessages (50);

    // Sliders also write their value back through sliderValueChanged, so a count of exactly one
    // shows that this does not cause a second notification.
    EXPECT_EQ (editor.told (knob), 1);
    EXPECT_EQ (editor.told (amount), 1);
    EXPECT_EQ (editor.told (toggle), 1);
    EXPECT_EQ (knob.getValue(), 4.0);
    EXPECT_DOUBLE_EQ (amount.getValue(), 8.0);
    EXPECT_TRUE (toggle.getToggleState());
    delete &editor;
}

TEST (QMHostParamControl, ChangesFromAnotherThreadAreShownOnTheMessageThread)
{
    SmallProcessor processor;
    auto& editor = openEditor (processor);
    auto& amount = editor.add (std::make_unique<VParamNumberSlider> (nullptr, processor, SmallProcessor::amount));
    auto& toggle = editor.add (std::make_unique<VParamToggleButton> (processor, SmallProcessor::enable));
    amount.setRange (0.0, 10.0);
    // Only the automation thread writes here. An editor passing each refreshed value back would
    // write a value read before the thread's last one after it (the slider announces later).
    editor.forwardsChanges = false;

    std::atomic<bool> done { false };
    std::thread automation ([&]
    {
        // Amount runs through 0.0 to 1.0 in tenths while Enable alternates. The last round, i =
        // 2000, leaves Amount at 0.9 and Enable at 0, so the 0.3 set after the loop is a real
        // change.
        for (int i = 0; i <= 2000; ++i)
        {
            processor.setParameter (SmallProcessor::amount, (float) (i % 11) / 10.0f);
            processor.setParameter (SmallProcessor::enable, (float) (i % 2));
        }
        processor.setParameter (SmallProcessor::amount, 0.3f);
        done = true;
    });
    // Pumping while the other thread writes lets refreshes be delivered in between the sets and
    // not just after the last one.
    while (! done)
        pumpMessages (5);
    automation.join();
    // Delivers the refreshes still queued when the thread ended; the final values are checked
    // after that.
    pumpMessages (50);

    EXPECT_TRUE (editor.allOnMessageThread);
    // No exact count is expected, because how the refreshes fall between the writes depends on
    // thread timing.
    EXPECT_GT (editor.told (amount), 0);
    EXPECT_DOUBLE_EQ (amount.getValue(), 3.0) << "the last value wins";
    EXPECT_FALSE (toggle.getToggleState()) << "the last value set was 0";
    delete &editor;
}

TEST (QMHostParamControl, DoubleClickOnTheKnobReturnsToTheDefaultAndTellsTheEditor)
{
    SmallProcessor processor;
    auto& editor = openEditor (processor);
    auto& knob = editor.add (knobFor (processor, SmallProcessor::amount), { 20, 40, 60, 200 });
    knob.setRange (0.0, 10.0);
    // Knob and parameter both start at 2, away from the default of 5, so the 5 found in each below
    // can only come from the double click.
    knob.setValue (2.0, juce::dontSendNotification);
    processor.setParameterValue (SmallProcessor::amount, 2.0f, false);

    PeerInput input (editor);
    input.doubleClick (knob, { 30, 100 });
    pumpMessages (50);

    EXPECT_EQ (knob.getValue(), 5.0);
    EXPECT_EQ (processor.getParameterAt (SmallProcessor::amount)->getPlainValue(), 5.0f) << "the editor wrote the default";
    EXPECT_GE (editor.told (knob), 1);
    // Takes the editor out of the input window without deleting it; the window lives to the end of
    // the scope, while the test deletes the editor itself.
    input.getWindow().removeAllChildren();
    delete &editor;
}

TEST (QMHostParamControl, GesturesOnlyForAutomatableParametersAndNoneForTypedValues)
{
    VAmplification amplification;
    // The registration is shared by processor id and not tied to this instance, so the end of the
    // test replaces it with an empty function.
    VInternalAudioProcessor::registerEditor (VProcessorIds::amplification, [] (VInternalAudioProcessor& p) { return new BoundEditor (p); });
    SmallProcessor small;

    // The last field is the expected number of begin calls, and equally of end calls, for one
    // complete drag.
    struct Case { const char* name; VInternalAudioProcessor* processor; int index; bool numberSlider; int gestures; };
    const Case cases[] = {
        { "knob on a gain", &amplification, 0, false, 1 },
        { "number slider on a gain", &amplification, 1, true, 1 },
        { "knob on a non-automatable amount", &small, SmallProcessor::amount, false, 0 },
        { "number slider on a non-automatable amount", &small, SmallProcessor::amount, true, 0 },
    };

    for (const auto& c : cases)
    {
        GestureCounter counter;
        c.processor->addListener (&counter);
        auto& editor = openEditor (*c.processor);
        juce::Slider* slider = nullptr;
        if (c.numberSlider)
            slider = &editor.add (std::make_unique<VParamNumberSlider> (nullptr, *c.processor, c.index));
        else
            slider = &editor.add (knobFor (*c.processor, c.index));
        slider->setRange (-10.0, 10.0);
        // Starting from 0 lets the check after the drag tell that the mouse really moved the
        // slider, which matters for the cases that expect no gesture.
        slider->setValue (0.0, juce::dontSendNotification);

        {
            PeerInput input (editor);
            // The centre of the default 100 × 26 bounds.
            const juce::Point<int> from (50, 13);
            // Two moves within one press must still count as a single gesture. The upward
            // direction keeps the forwarded values positive, within Amount's range of 0 to 10.
            input.dragThrough (*slider, from, { from.translated (0, -10), from.translated (0, -20) });
            EXPECT_EQ (counter.begins, c.gestures) << c.name;
            EXPECT_EQ (counter.ends, c.gestures) << c.name;
            EXPECT_NE (slider->getValue(), 0.0) << c.name;

            if (auto* numberSlider = dynamic_cast<VParamNumberSlider*> (slider))
            {
                // Typed keys reach the text entry only once it has keyboard focus itself; the
                // false argument excludes focus held by a child component.
                ASSERT_TRUE (PeerInput::settle ([&] { input.click (*numberSlider, from); },
                                                [numberSlider] { return numberSlider->getTextEntry().hasKeyboardFocus (false); }));
                // Taken after the click, because the click presses the mouse on the slider and may
                // open a gesture of its own.
                const int beginsBeforeTyping = counter.begins;
                input.type ("3");
                input.key (juce::KeyPress (juce::KeyPress::returnKey));
                pumpMessages (50);
                EXPECT_DOUBLE_EQ (numberSlider->getValue(), 3.0) << c.name;
                EXPECT_EQ (counter.begins, beginsBeforeTyping) << c.name << ": typing opens no gesture";
                EXPECT_EQ (counter.ends, counter.begins) << c.name << ": none is left open";
            }
            input.getWindow().removeAllChildren();
        }
        // The counter is local to this iteration, so it has to be unregistered before it is
        // destroyed.
        c.processor->removeListener (&counter);
        delete &editor;
    }
    VInternalAudioProcessor::registerEditor (VProcessorIds::amplification, {});
}

TEST (QMHostParamControl, KnobDraggedDuringPlaybackLosesNoBlockAndLeavesNoneUnprocessed)
{
    // The device's own clock runs the audio callback on its thread in real time, while the
    // message thread drags a knob bound to the Amplification in the main track's chain.
    ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
    auto& options = VTestAudioDevice::getDefaultOptions();
    options = {};
    options.bufferSizes = { 512 };
    // Room for four seconds: the two seconds of the file plus the silent blocks that run before
    // playback.
    options.captureCapacity = 4 * 44100;
    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr) << "the engine did not open the test device";

    TempFolder folder;
    // A constant level makes each captured sample divided by it the gain that was applied to that
    // frame.
    constexpr float level = 0.5f;
    constexpr int numFrames = 2 * 44100;
    const auto wav = folder["level.wav"];
    ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, numFrames, [] (int, int) { return level; }));
    auto* file = engine->openFile (wav.getFullPathName());
    ASSERT_NE (file, nullptr);
    engine->setCurrentFile (file);
    ASSERT_TRUE (waitForActions (*file));

    VAudioProcessor::Ptr element (processorFactory().createProcessor (
        juce::String (VAudioProcessorFactory::identifierPrefix) + "Amplification"));
    ASSERT_NE (element, nullptr);
    auto& amplification = *element->getInternalProcessor();
    // -20 dB on both channels (-60 to +18 dB): the drag lowers channel 0 further, never to 0 dB.
    const float minus20dB = 40.0f / 78.0f;
    amplification.setParameter (0, minus20dB);
    amplification.setParameter (1, minus20dB);
    VInternalAudioProcessor::registerEditor (VProcessorIds::amplification, [] (VInternalAudioProcessor& p) { return new BoundEditor (p); });
    auto& editor = openEditor (amplification);
    auto& knob = editor.add (knobFor (amplification, 0));
    knob.setRange (-60.0, 18.0);   // the editor passes the plain value in dB on
    // Matches the knob to the gain already set, so that the drag starts from -20 dB and does not
    // jump.
    knob.setValue (-20.0, juce::dontSendNotification);
    const auto before = amplification.getParameter (0);

    auto* track = engine->getMainTrack();
    track->addProcessor (element);
    engine->setPlayPosition (0);
    // Drops what was captured during the setup, so the search for the start of playback begins
    // with recent blocks.
    device->clearCapturedOutput();
    {
        PeerInput input (editor);
        engine->startPlayback();
        // The drag must not begin before playback runs, or part of it would not be heard.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        const juce::Point<int> from (50, 13);
        input.move (knob, from);
        input.press (knob, from);
        // One pixel downwards per step, with messages pumped in between, spreads many small gain
        // changes over the running playback.
        for (int step = 1; step <= 60; ++step)
        {
            input.drag (knob, from.translated (0, step));
            pumpMessages (15);
        }
        input.release (knob, from.translated (0, 60));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); })) << "playback reaches the end";
    }
    // The element still holds a reference to the processor, so amplification stays valid for the
    // editor's deletion and the checks that follow.
    track->removeProcessor (element.get());
    delete &editor;
    VInternalAudioProcessor::registerEditor (VProcessorIds::amplification, {});
    EXPECT_LT (amplification.getParameter (0), before) << "the knob lowered the gain during playback";

    // Every block of the file's playback passed through the Amplification: each frame is lowered
    // by at least 20 dB (an unprocessed block keeps the level) and none is silent (a lost block).
    // The device ran silent blocks before playback started.
    const auto captured = device->getCapturedOutput();
    int start = 0;
    // The processed level is about 0.5 × 0.1 = 0.05, so the first sample that is not zero marks
    // the start of playback.
    while (start < captured.getNumSamples() && captured.getSample (0, start) == 0.0f)
        ++start;
    ASSERT_GE (captured.getNumSamples(), start + numFrames);
    constexpr int edge = 4 * 512;   // the start and the end of playback may be faded
    float lowest = 1.0f;
    int bad = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = start + edge; i < start + numFrames - edge; ++i)
        {
            const auto ratio = captured.getSample (c, i) / level;
            // At -20 dB the ratio is 0.1, and 0.1001 leaves a little room for rounding. Channel 1
            // stays at that value throughout, an unprocessed block would give about 1 and a lost
            // one 0. Counting the bad frames gives one failure message instead of thousands.
            bad += (ratio <= 0.0f || ratio > 0.1001f) ? 1 : 0;
            lowest = juce::jmin (lowest, ratio);
        }
    EXPECT_EQ (bad, 0) << "frames heard unprocessed or silent";
    // 0.09 is roughly -20.9 dB. The untouched channel 1 stays near 0.1, so only the drag on
    // channel 0 can bring the lowest ratio below this.
    EXPECT_LT (lowest, 0.09f) << "the drag was heard during playback";

    // Releases the test's reference to the processor before the engine is shut down; the
    // amplification reference must not be used from here on.
    element = nullptr;
    engine->stopPlayback();
    shutdownSingletons();
    klangorn::test::useTestAudioDeviceByDefault();
    // These options are shared by the whole test program, so later tests would otherwise inherit
    // the fixed buffer size and the capture capacity.
    VTestAudioDevice::getDefaultOptions() = {};
}
