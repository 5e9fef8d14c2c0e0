// The Delay editor: its layout, the second column by channel count (disabled for mono, channel 2
// for stereo, a channel chosen in the combo box from three channels on) and what each knob writes,
// moved by real input; and its screenshots.
#include "DynamicsEditorTestSupport.h"

#include "processors/effects/VDelay.h"
#include "ui/processor_editors/VDelayView.h"

using namespace klangorn::test;

namespace
{
/** A Delay with n channels and its editor in a window of its own. */
struct DelayFixture
{
    // The processor already has its channels when the window is built from it, because the editor
    // lays out its second column by their number.
    explicit DelayFixture (int numChannels) : processor (fittedTo (numChannels)), window (*processor) {}

    // Static because it runs in the initialiser list, before the fixture's other members exist.
    static std::unique_ptr<VDelay> fittedTo (int numChannels)
    {
        auto delay = std::make_unique<VDelay>();
        fitChannels (*delay, numChannels);
        return delay;
    }

    /** Drags a knob 30 pixels up, or down when it stands at its maximum. */
    void turn (juce::Slider& knob)
    {
        // Negative steps go up the screen and raise the value. A knob at its maximum could not
        // move that way, so it is dragged down instead; callers that may meet this case check for
        // a changed value, not a higher one.
        const int d = knob.getValue() < knob.getMaximum() ? -10 : 10;
        window.input->dragThrough (knob, { 24, 40 }, { { 24, 40 + d }, { 24, 40 + 2 * d }, { 24, 40 + 3 * d } });
    }

    // The order of these members counts: the window needs the processor, and the two references
    // need the window. Destruction runs the other way, so the processor goes last.
    std::unique_ptr<VDelay> processor;
    DynamicsEditorWindow<VDelayView> window;
    std::unique_ptr<VDelayView>& editor = window.editor;
    std::unique_ptr<PeerInput>& input = window.input;
};
} // namespace

TEST (VDelayView, LayoutAndSecondColumnFollowTheChannelCount)
{
    // The title and the combo box share the place above the second column, so exactly one of them
    // is visible in each case.
    struct Case { int channels; bool secondEnabled; bool titleVisible; bool boxVisible; juce::StringArray items; };
    const Case cases[] = {
        { 1, false, true, false, {} },
        { 2, true, true, false, { "Channel 2" } },
        { 6, true, false, true, { "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6" } },
    };
    for (const auto& c : cases)
    {
        DelayFixture f (c.channels);
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        EXPECT_EQ (view.getWidth(), 470);
        EXPECT_EQ (view.getHeight(), 330);
        EXPECT_EQ (view.getNumChannels(), c.channels);

        using K = VDelayView;
        // The columns are 138 pixels apart, at 154 and 292, and the knobs of the bottom row 143
        // apart, at 80, 223 and 366.
        const std::pair<K::Knob, juce::Rectangle<int>> knobs[] = {
            { K::lowCut, { 80, 210, 48, 71 } },  { K::highCut, { 223, 210, 48, 71 } }, { K::mix, { 366, 210, 48, 71 } },
            { K::delay1, { 154, 44, 48, 71 } },  { K::feedback1, { 154, 125, 48, 71 } },
            { K::delay2, { 292, 44, 48, 71 } },  { K::feedback2, { 292, 125, 48, 71 } },
        };
        for (const auto& [knob, bounds] : knobs)
            EXPECT_EQ (view.getKnob (knob).getBounds(), bounds) << c.channels << " knob " << (int) knob;
        EXPECT_EQ (view.getKnob (K::delay1).getTextValueSuffix(), " s");
        EXPECT_EQ (view.getKnob (K::lowCut).getTextValueSuffix(), " Hz");
        EXPECT_EQ (view.getKnob (K::highCut).getInterval(), 1.0);
        EXPECT_EQ (view.getColumnTitle (0).getBounds(), juce::Rectangle<int> (138, 9, 80, 20));
        EXPECT_EQ (view.getColumnTitle (0).getText(), "Channel 1");
        EXPECT_EQ (view.getColumnTitle (1).getBounds(), juce::Rectangle<int> (276, 9, 80, 20));
        // The text is the same in all cases, even for six channels, where the title is hidden
        // behind the choice of channel.
        EXPECT_EQ (view.getColumnTitle (1).getText(), "Channel 2");

        EXPECT_EQ (view.getKnob (K::delay2).isEnabled(), c.secondEnabled);
        EXPECT_EQ (view.getKnob (K::feedback2).isEnabled(), c.secondEnabled);
        EXPECT_EQ (view.getColumnTitle (1).isVisible(), c.titleVisible);
        EXPECT_EQ (view.getChannelBox().isVisible(), c.boxVisible);
        EXPECT_EQ (view.getChannelBox().isEnabled(), c.boxVisible);
        // Six channels give five items, since channel 1 belongs to the first column.
        juce::StringArray items;
        for (int i = 0; i < view.getChannelBox().getNumItems(); ++i)
            items.add (view.getChannelBox().getItemText (i));
        EXPECT_EQ (items, c.items);
        if (c.boxVisible)
        {
            EXPECT_EQ (view.getChannelBox().getBounds(), juce::Rectangle<int> (271, 9, 90, 20));
            // Identifiers are the channel number less one, so 1 stands for "Channel 2".
            EXPECT_EQ (view.getChannelBox().getSelectedId(), 1);
        }

        // The separator between the columns, 1 pixel wide at the high cut knob's middle.
        const auto shot = view.createComponentSnapshot (view.getLocalBounds());
        // The high cut knob starts at 223 and is 48 wide, which puts its middle at 223 + 24 = 247.
        EXPECT_EQ (shot.getPixelAt (247, 100), juce::Colours::black);
        // The column's last knob ends at 125 + 71 = 196, so y 200 is just below it. Zero alpha
        // also shows that the view paints no background of its own there.
        EXPECT_EQ (shot.getPixelAt (247, 200).getAlpha(), 0) << "nothing below the first column";
    }
}

TEST (VDelayView, KnobsWriteTheirParametersAndAMonoSecondColumnWritesNothing)
{
    struct Case { int channels; int delay2Index; };   // -1: the second column writes nothing
    for (const auto& c : { Case { 1, -1 }, Case { 2, 2 } })
    {
        DelayFixture f (c.channels);
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        using K = VDelayView;

        // The first column and the bottom row, for every channel count.
        const std::pair<K::Knob, int> written[] = { { K::delay1, 0 }, { K::feedback1, 1 }, { K::mix, 64 },
                                                    { K::highCut, 65 }, { K::lowCut, 66 } };
        // Indices 0 and 1 are channel 1's delay and feedback; the three knobs of the bottom row
        // use 64 to 66 and serve all channels.
        for (const auto& [knob, index] : written)
        {
            const float before = plain (*f.processor, index);
            f.turn (view.getKnob (knob));
            // Only a difference is asked for, because turn goes down when a knob starts at its
            // maximum.
            EXPECT_NE (plain (*f.processor, index), before) << c.channels << " knob " << (int) knob;
            EXPECT_FLOAT_EQ (plain (*f.processor, index), (float) view.getKnob (knob).getValue());
        }

        // Taken after the first column and the bottom row were moved, so only the two turns below
        // can account for a difference.
        const float delay2 = plain (*f.processor, 2), feedback2 = plain (*f.processor, 3);
        f.turn (view.getKnob (K::delay2));
        f.turn (view.getKnob (K::feedback2));
        if (c.delay2Index < 0)
        {
            // Disabled: the drag does not move it, and a value set from outside is not written.
            view.getKnob (K::delay2).setValue (1.5, juce::sendNotificationSync);
            // The synchronous notification has already reached the listeners, so a write would be
            // visible here without pumping messages.
            EXPECT_EQ (plain (*f.processor, 2), delay2);
            EXPECT_EQ (plain (*f.processor, 3), feedback2);
        }
        else
        {
            EXPECT_GT (plain (*f.processor, 2), delay2);
            EXPECT_GT (plain (*f.processor, 3), feedback2);
        }
    }
}

TEST (VDelayView, TheComboBoxPointsTheSecondColumnAtAnotherChannel)
{
    DelayFixture f (6);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    using K = VDelayView;
    // Each channel has a pair of parameters, delay and then feedback, so channel 4's start at 2 *
    // 3 = 6. They are set while the second column still shows channel 2.
    f.processor->setParameterValue (6, 1.25f, false);
    f.processor->setParameterValue (7, 0.7f, false);
    pumpMessages (50);

    // Channel 4 (identifier 3) chosen with the keyboard.
    auto& box = view.getChannelBox();
    // The arrow keys are meant for the combo box, so it must have focus first.
    ASSERT_TRUE (f.input->waitForFocus (box));
    // Two presses lead from identifier 1 over 2 to 3.
    pressKey (box, juce::KeyPress (juce::KeyPress::downKey));
    pressKey (box, juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "Channel 4");
    EXPECT_DOUBLE_EQ (view.getKnob (K::delay2).getValue(), 1.25);
    EXPECT_DOUBLE_EQ (view.getKnob (K::feedback2).getValue(), 0.7);
    // The knob is bound to another parameter, not just given another value; the turns below depend
    // on that.
    EXPECT_EQ (view.getKnob (K::delay2).getParameterIndex(), 6);

    // Kept to prove that the turns no longer write to channel 2, which the column showed at first.
    const float channel2Delay = plain (*f.processor, 2), channel2Feedback = plain (*f.processor, 3);
    f.turn (view.getKnob (K::delay2));
    f.turn (view.getKnob (K::feedback2));
    EXPECT_FLOAT_EQ (plain (*f.processor, 6), (float) view.getKnob (K::delay2).getValue());
    EXPECT_GT (plain (*f.processor, 6), 1.25f);
    EXPECT_GT (plain (*f.processor, 7), 0.7f);
    EXPECT_EQ (plain (*f.processor, 2), channel2Delay);
    EXPECT_EQ (plain (*f.processor, 3), channel2Feedback);

    // The first column still edits channel 1.
    const float channel1 = plain (*f.processor, 0);
    f.turn (view.getKnob (K::delay1));
    EXPECT_GT (plain (*f.processor, 0), channel1);
    // Turning the first column must leave the chosen channel's delay as it was.
    EXPECT_EQ (plain (*f.processor, 6), (float) view.getKnob (K::delay2).getValue());

    // A parameter changed elsewhere (a preset) moves the bound knob and is not written again.
    struct Counter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::Array<int> indices;
    } counter;
    // Attached only now, so the writes from the turns above are not counted.
    f.processor->addListener (&counter);
    f.processor->setParameter (7, 0.1f);   // as a preset sets it
    // Messages are delivered while the listener is still attached, so a late write back by the
    // knob would be recorded.
    pumpMessages (50);
    // The counter is a local that is destroyed before the fixture, so the processor must let go of
    // it.
    f.processor->removeListener (&counter);
    // Feedback has the same number in both forms: the normalised 0.1 shows as 0.1 on the knob.
    EXPECT_NEAR (view.getKnob (K::feedback2).getValue(), 0.1, 1.0e-6);
    EXPECT_TRUE (counter.indices.isEmpty());
}

TEST (VDelayView, Screenshots)
{
    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        for (const int channels : { 2, 6 })
        {
            DelayFixture f (channels);
            ASSERT_NE (f.editor, nullptr);
            struct Background : juce::Component
            {
                // Stands in for the window's background, as the view leaves its own transparent.
                void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff33363a)); }
            } background;
            background.setSize (f.editor->getWidth(), f.editor->getHeight());
            // The input helper is released before the editor is moved into another parent, and no
            // mouse or key input follows.
            f.input.reset();
            background.addAndMakeVisible (*f.editor);
            f.editor->setTopLeftPosition (0, 0);
            // The expected text is translated at the moment of the check, so one line covers both
            // languages.
            EXPECT_EQ (f.editor->getColumnTitle (0).getText(), TRANS ("Channel") + " 1");
            for (const float scale : { 1.0f, 2.0f })
                saveShot (background, scale, "delay-" + juce::String (channels) + "ch-" + (chinese ? "zh" : "en")
                                                 + "-x" + juce::String ((int) scale));
            // The fixture still owns the editor, so it is detached before the background component
            // goes out of scope.
            background.removeChildComponent (f.editor.get());
        }
    }
}
