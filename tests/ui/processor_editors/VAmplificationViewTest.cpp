// The Amplification editor: its layout per channel count, linked and unlinked faders moved by
// real input, the "Link" switch, presets that must come through unchanged, and its screenshots.
#include "ProcessorWindowTestSupport.h"

#include "processors/effects/VAmplification.h"
#include "ui/processor_editors/VAmplificationView.h"

using namespace klangorn::test;

namespace
{
// The gain parameters start at index 0, one per channel, so the channel number serves directly as
// the parameter index.
float gainDb (const VAmplification& p, int channel) { return p.getParameterAt (channel)->getPlainValue(); }

/** An Amplification with n channels and its editor in a window of its own. */
struct AmplificationFixture
{
    // The order matters: the editors are registered and the channels fitted before the editor is
    // created, because the number of faders follows the processor's channel count. If the created
    // editor is of another type, both editor and input stay null, so each test asserts on editor
    // before it uses either.
    explicit AmplificationFixture (int numChannels)
    {
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        fitChannels (processor, numChannels);
        editor.reset (dynamic_cast<VAmplificationView*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
    }

    // Takes things down in reverse: the input helper works on the editor and goes first, then the
    // processor is told while the editor still exists, and only then is the editor deleted.
    ~AmplificationFixture()
    {
        input.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Types a value into a fader's value box and confirms it with Return. */
    void typeInto (juce::Slider& fader, const juce::String& text)
    {
        // The slider's value box is found by type among its children, as a Label.
        juce::Label* box = nullptr;
        for (auto* child : fader.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        // A failing ASSERT leaves only this helper, not the calling test, which then runs on to
        // its own checks.
        ASSERT_NE (box, nullptr);
        // An open text editor is not enough: it must also hold keyboard focus, because Return is
        // later sent through the input helper and not to the text editor itself.
        ASSERT_TRUE (PeerInput::settle ([&] { input->click (*box, box->getLocalBounds().getCentre()); },
                                        [box] { return box->getCurrentTextEditor() != nullptr
                                                       && box->getCurrentTextEditor()->hasKeyboardFocus (false); }));
        // With everything selected, the typed text replaces the old value instead of being
        // inserted into it.
        box->getCurrentTextEditor()->selectAll();
        typeText (*box->getCurrentTextEditor(), text);
        input->key (juce::KeyPress (juce::KeyPress::returnKey));
        // Delivers what Return left in the message queue before the caller compares gains.
        pumpMessages (50);
    }

    // Declared first and so destroyed last: the editor refers to the processor for its whole life.
    VAmplification processor;
    std::unique_ptr<VAmplificationView> editor;
    std::unique_ptr<PeerInput> input;
};
} // namespace

TEST (VAmplificationView, LayoutAndCaptionsFollowTheChannelCount)
{
    // xs holds the left edge of each fader. With six channels the faders stand 80 pixels apart, so
    // the last spans 450 to 500 and leaves a margin of 50 in the 550 pixel window.
    struct Case { int channels; int width; std::vector<int> xs; std::vector<const char*> captions; };
    const Case cases[] = {
        { 1, 300, { 150 }, { "Mono" } },
        { 2, 300, { 110, 190 }, { "L", "R" } },
        { 6, 550, { 50, 130, 210, 290, 370, 450 }, { "1", "2", "3", "4", "5", "6" } },
    };
    for (const auto& c : cases)
    {
        AmplificationFixture f (c.channels);
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        EXPECT_EQ (view.getBounds().getWidth(), c.width) << c.channels;
        EXPECT_EQ (view.getHeight(), 300);
        // Fatal on purpose, since the loop below indexes faders and captions by channel.
        ASSERT_EQ (view.getNumFaders(), c.channels);
        for (int i = 0; i < c.channels; ++i)
        {
            EXPECT_EQ (view.getFader (i).getBounds(), juce::Rectangle<int> (c.xs[(size_t) i], 30, 50, 200)) << c.channels << "/" << i;
            EXPECT_EQ (view.getCaption (i).getText(), c.captions[(size_t) i]);
            // A caption is 40 pixels wide over a 50 pixel fader, so an offset of 5 centres it.
            EXPECT_EQ (view.getCaption (i).getBounds(), juce::Rectangle<int> (c.xs[(size_t) i] + 5, 20, 40, 20));
            EXPECT_TRUE (view.getCaption (i).isEnabled() && view.getCaption (i).isVisible());
            // 0 dB sits at the middle of the fader's travel.
            EXPECT_NEAR (view.getFader (i).valueToProportionOfLength (0.0), 0.5, 1.0e-9);
            EXPECT_EQ (view.getFader (i).getTextValueSuffix(), " dB");
        }
        // The switch lines up with the first fader and starts 10 pixels below the faders, which
        // end at 30 + 200 = 230.
        EXPECT_EQ (view.getLinkButton().getBounds(), juce::Rectangle<int> (c.xs[0], 240, 80, 20));
        EXPECT_TRUE (view.getLinkButton().getToggleState()) << "Link is on by default";
    }
}

TEST (VAmplificationView, LinkedFadersMoveTogetherAndUnlinkedOnesAlone)
{
    AmplificationFixture f (2);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;

    // Linked (the default): a value typed into "L" sets both channels.
    f.typeInto (view.getFader (0), "-6");
    EXPECT_FLOAT_EQ (gainDb (f.processor, 0), -6.0f);
    EXPECT_FLOAT_EQ (gainDb (f.processor, 1), -6.0f);
    // The parameter and the fader are checked separately: the second fader must also show the
    // value that the link gave its channel.
    EXPECT_DOUBLE_EQ (view.getFader (1).getValue(), -6.0);

    // Link off: a drag on "R" moves only "R"; switching off changed no gain.
    f.input->click (view.getLinkButton(), { 10, 10 });
    ASSERT_FALSE (view.getLinkButton().getToggleState());
    EXPECT_EQ (f.processor.getParameterAt (VAmplification::linkParameterIndex)->getPlainValue(), 0.0f);
    EXPECT_FLOAT_EQ (gainDb (f.processor, 1), -6.0f);
    auto& right = view.getFader (1);
    // Positions are local to the fader. Going from y 60 up to 30 raises the value; only the
    // direction is checked, as the exact gain depends on the fader's scale.
    f.input->dragThrough (right, { 25, 60 }, { { 25, 50 }, { 25, 40 }, { 25, 30 } });
    EXPECT_GT (gainDb (f.processor, 1), -6.0f);
    EXPECT_FLOAT_EQ ((float) right.getValue(), gainDb (f.processor, 1));
    EXPECT_FLOAT_EQ (gainDb (f.processor, 0), -6.0f);
    EXPECT_DOUBLE_EQ (view.getFader (0).getValue(), -6.0);

    // Link on again: fader 0's value goes to every channel.
    f.input->click (view.getLinkButton(), { 10, 10 });
    ASSERT_TRUE (view.getLinkButton().getToggleState());
    EXPECT_EQ (f.processor.getParameterAt (VAmplification::linkParameterIndex)->getPlainValue(), 1.0f);
    // The drag had lifted "R" above -6, so finding -6 here shows that the value was copied from
    // fader 0.
    EXPECT_FLOAT_EQ (gainDb (f.processor, 1), -6.0f);
    EXPECT_DOUBLE_EQ (right.getValue(), -6.0);
}

TEST (VAmplificationView, LinkSwitchedOnCopiesTheFirstFaderToAllSixChannels)
{
    AmplificationFixture f (6);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    // Link is on at opening and has to go off first, or each typed value would reach all the
    // channels.
    f.input->click (view.getLinkButton(), { 10, 10 });
    ASSERT_FALSE (view.getLinkButton().getToggleState());
    f.typeInto (view.getFader (0), "-12");
    f.typeInto (view.getFader (3), "4");
    EXPECT_FLOAT_EQ (gainDb (f.processor, 0), -12.0f);
    EXPECT_FLOAT_EQ (gainDb (f.processor, 3), 4.0f);
    // Channel 5 was never typed into, so it still has its default.
    EXPECT_FLOAT_EQ (gainDb (f.processor, 5), 0.0f);

    f.input->click (view.getLinkButton(), { 10, 10 });
    for (int c = 0; c < 6; ++c)
    {
        // Before the click the gains were -12 on channel 0, 4 on channel 3 and 0 on channel 5, so
        // both a raised and an untouched channel have to change.
        EXPECT_FLOAT_EQ (gainDb (f.processor, c), -12.0f) << c;
        EXPECT_DOUBLE_EQ (view.getFader (c).getValue(), -12.0) << c;
    }
    EXPECT_FLOAT_EQ (gainDb (f.processor, 6), 0.0f) << "channels beyond the editor's are left alone";
}

TEST (VAmplificationView, PresetLoadedIntoTheProcessorIsNotRewrittenByTheEditor)
{
    // Presets whose gains differ; with "Link" showing on, an editor that wrote refreshed values
    // back would copy one gain to both channels.
    for (const bool presetLinked : { false, true })
    {
        // The preset comes from a separate processor, so the one under test sees it only as saved
        // state.
        VAmplification source;
        source.setParameterValue (0, -6.0f, false);
        source.setParameterValue (1, -3.0f, false);
        // Link on with unequal gains is the harder case: the state is contradictory, yet both
        // gains must survive.
        source.setParameterValue (VAmplification::linkParameterIndex, presetLinked ? 1.0f : 0.0f, false);
        juce::MemoryBlock preset;
        source.getStateInformation (preset);

        AmplificationFixture f (2);
        ASSERT_NE (f.editor, nullptr);
        // The editor starts out linked, so in the first pass the preset also has to switch the
        // button off.
        ASSERT_TRUE (f.editor->getLinkButton().getToggleState());
        f.processor.setStateInformation (preset.getData(), (int) preset.getSize());
        // Gives the editor time to refresh, and also gives any unwanted write back time to show up
        // in the gains below.
        pumpMessages (200);

        EXPECT_FLOAT_EQ (gainDb (f.processor, 0), -6.0f) << presetLinked;
        EXPECT_FLOAT_EQ (gainDb (f.processor, 1), -3.0f) << presetLinked;
        EXPECT_DOUBLE_EQ (f.editor->getFader (0).getValue(), -6.0);
        EXPECT_DOUBLE_EQ (f.editor->getFader (1).getValue(), -3.0);
        EXPECT_EQ (f.editor->getLinkButton().getToggleState(), presetLinked);
        // The linear gain is 10^(dB / 20): -6 dB gives 0.501187 and -3 dB gives 0.707946.
        EXPECT_NEAR (f.processor.getGain (0), 0.501187f, 1.0e-5f);
        EXPECT_NEAR (f.processor.getGain (1), 0.707946f, 1.0e-5f);

        // Resetting brings every channel back to 0 dB, linked.
        f.processor.resetParametersToDefault();
        pumpMessages (200);
        EXPECT_FLOAT_EQ (gainDb (f.processor, 0), 0.0f);
        EXPECT_FLOAT_EQ (gainDb (f.processor, 1), 0.0f);
        EXPECT_TRUE (f.editor->getLinkButton().getToggleState());
    }
}

TEST (VAmplificationView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    for (const bool chinese : { false, true })
    {
        // Created before the fixture, so that the editor builds its captions in the chosen
        // language, and outlives every editor of this pass.
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        for (const int channels : { 1, 2, 6 })
        {
            AmplificationFixture f (channels);
            ASSERT_NE (f.editor, nullptr);
            for (const float scale : { 1.0f, 2.0f })
            {
                const auto shot = saveShot (*f.editor, scale, "amplification-" + juce::String (channels) + "ch-"
                                                                  + (chinese ? "zh" : "en") + "-x" + juce::String ((int) scale));
                // The image grows with the scale: the 550 pixel editor gives 1100 pixels at scale
                // 2.
                EXPECT_EQ (shot.getWidth(), juce::roundToInt ((float) f.editor->getWidth() * scale));
                // A point near the corner, clear of faders, captions and button, shows the plain
                // background.
                EXPECT_EQ (shot.getPixelAt (2, 2), juce::Colour (0xff33363a));
            }
            if (channels == 1)
                EXPECT_EQ (f.editor->getCaption (0).getText(), chinese ? juce::String (juce::CharPointer_UTF8 ("\xe5\x8d\x95\xe5\xa3\xb0\xe9\x81\x93")) : "Mono");
        }
    }
}
