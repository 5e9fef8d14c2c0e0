// The Time and Pitch editor: the target duration of what Apply processes (the selection, or the
// whole file) against the time ratio, typed
// durations clamped through the ratio, no ratio derived without a usable document, and "Live
// Preview" switched off leaving the played file unchanged.
#include "EditorWindowTestSupport.h"
#include "FrameTestSupport.h"

#include "processors/spectral/VPhaseVocoder.h"
#include "ui/controls/VNumberSlider.h"
#include "ui/processor_editors/VPhaseVocoderView.h"

#include <cmath>

using namespace klangorn::test;

namespace
{
using Fixture = EditorInWindow<VPhaseVocoderView>;
constexpr int timeRatio = 0;

VPhaseVocoder& vocoderOf (ProcessorInChain& p)
{
    return *dynamic_cast<VPhaseVocoder*> (p.processor->getInternalProcessor());
}

void typeTarget (VPhaseVocoderView& view, const juce::String& seconds)
{
    auto& field = view.getTargetField();
    typeIntoNumberField (field, field.getTextEntry(), seconds);
}
} // namespace

TEST (VPhaseVocoderView, TheTargetIsTheProcessedLengthDividedByTheTimeRatio)
{
    EngineWithDocument engine;
    TestDocumentOptions options;
    options.sampleRate = 44100.0;
    options.fileName = "ten-seconds.wav";
    options.makeCurrent = true;
    auto* file = openTestDocument (engine.folder, 441000, options);
    ASSERT_NE (file, nullptr);
    file->setSelection ({ 44100, 3 * 44100 });   // 2 s of the 10: what Apply processes
    ProcessorInChain inChain (engine, "PhaseVocoder");
    auto& vocoder = vocoderOf (inChain);
    ASSERT_EQ (vocoder.getAudioFile(), file);

    Fixture f (vocoder);
    ASSERT_NE (f.editor, nullptr);
    auto& view = *f.editor;
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 310, 230));
    auto& target = view.getTargetField();
    EXPECT_NEAR (target.getValue(), 2.0, 1e-6);
    EXPECT_NEAR (target.getMinimum(), 0.2, 1e-6);
    EXPECT_NEAR (target.getMaximum(), 20.0, 1e-5);
    EXPECT_TRUE (target.isEnabled());
    EXPECT_EQ (target.getTextValueSuffix(), " s");
    EXPECT_NEAR (view.getTimeKnob().valueToProportionOfLength (1.0), 0.5, 1e-9);
    EXPECT_NEAR (view.getFrequencyKnob().valueToProportionOfLength (1.0), 0.5, 1e-9);

    // A ratio of 2 from outside (a preset): the knob follows and the target halves.
    vocoder.setParameter (timeRatio, vocoder.getParameterAt (timeRatio)->convertToNormalised (2.0f));
    pumpMessages (200);
    EXPECT_NEAR (view.getTimeKnob().getValue(), 2.0, 1e-6);
    EXPECT_NEAR (target.getValue(), 1.0, 1e-6);
    EXPECT_EQ (plainValue (vocoder, timeRatio), 2.0f);

    // A drag on the knob: the target follows the ratio written.
    auto& knob = view.getTimeKnob();
    dragFrom (knob, knob.getLocalBounds().getCentre(), knob.getLocalBounds().getCentre() + juce::Point<int> (0, 30));
    EXPECT_LT (knob.getValue(), 2.0);
    EXPECT_FLOAT_EQ (plainValue (vocoder, timeRatio), (float) knob.getValue());
    EXPECT_NEAR (target.getValue(), 2.0 / knob.getValue(), 0.005);

    // Typed durations set the ratio; beyond the range they stop at its ends.
    struct Case { const char* typed; float ratio; };
    for (const auto& c : { Case { "8", 0.25f }, Case { "0.1", 10.0f }, Case { "4", 0.5f }, Case { "1000", 0.1f }, Case { "2.5", 0.8f } })
    {
        typeTarget (view, c.typed);
        EXPECT_NEAR (plainValue (vocoder, timeRatio), c.ratio, 1e-6f) << c.typed;
        EXPECT_NEAR (knob.getValue(), c.ratio, 1e-6) << c.typed;
    }

    // The field follows the selection while the editor is open; without one it is the whole file.
    struct Selection { juce::Range<juce::int64> frames; double seconds; };
    for (const auto& s : { Selection { { 0, 4 * 44100 }, 4.0 }, Selection { { 0, 0 }, 10.0 } })
    {
        file->setSelection (s.frames);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (target.getValue() - s.seconds / 0.8) < 1e-6; }))
            << s.seconds << " s selected, the field shows " << target.getValue();
        EXPECT_NEAR (target.getMaximum(), 10.0 * s.seconds, 1e-5);
    }
}

// With no document, an empty one (D = 0) or one that closed while the editor was open, the knob
// still writes its ratio but no duration is shown and none is turned into a ratio.
TEST (VPhaseVocoderView, WithoutAUsableDocumentNoRatioComesFromADuration)
{
    enum class Document { none, empty, closed };
    for (const auto document : { Document::none, Document::empty, Document::closed })
    {
        const auto name = juce::String ((int) document);
        EngineWithDocument engine;
        ASSERT_NE (engine.file, nullptr);
        if (document == Document::empty)
        {
            auto* empty = engine.engine->newFile ("Empty", 44100.0, 2);
            ASSERT_NE (empty, nullptr);
            engine.engine->setCurrentFile (empty);
        }
        VPhaseVocoder unbound;
        std::unique_ptr<ProcessorInChain> inChain;
        if (document != Document::none)
            inChain = std::make_unique<ProcessorInChain> (engine, "PhaseVocoder");
        auto& vocoder = document == Document::none ? unbound : vocoderOf (*inChain);

        Fixture f (vocoder);
        ASSERT_NE (f.editor, nullptr);
        auto& view = *f.editor;
        if (document == Document::closed)
        {
            ASSERT_TRUE (view.getTargetField().isEnabled());
            engine.engine->closeFile (engine.file, VAudioEngineObserver::closeWithoutSaving);
            pumpMessages (100);
            ASSERT_EQ (vocoder.getAudioFile(), nullptr);
            typeTarget (view, "3");
            EXPECT_EQ (plainValue (vocoder, timeRatio), 1.0f) << "a closed document gives no ratio";
        }
        else
        {
            EXPECT_FALSE (view.getTargetField().isEnabled()) << name;
            EXPECT_EQ (view.getTargetField().getValue(), 0.0) << name;
        }

        auto& knob = view.getTimeKnob();
        dragFrom (knob, knob.getLocalBounds().getCentre(), knob.getLocalBounds().getCentre() - juce::Point<int> (0, 30));
        const float ratio = plainValue (vocoder, timeRatio);
        EXPECT_TRUE (std::isfinite (ratio)) << name;
        EXPECT_GT (ratio, 1.0f) << name;
        EXPECT_FLOAT_EQ (ratio, (float) knob.getValue()) << name;
        EXPECT_FALSE (view.getTargetField().isEnabled()) << name;
        EXPECT_EQ (view.getTargetField().getValue(), 0.0) << name;

        // A click on the idle field opens no entry.
        click (view.getTargetField());
        EXPECT_FALSE (view.getTargetField().isEntryOpen()) << name;
        EXPECT_FLOAT_EQ (plainValue (vocoder, timeRatio), ratio) << name;
    }
}

TEST (VPhaseVocoderView, LivePreviewOffPlaysTheFileUnchanged)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ASSERT_NE (engine.device, nullptr);
    ProcessorInChain inChain (engine, "PhaseVocoder");
    auto& vocoder = vocoderOf (inChain);
    vocoder.setParameterValue (timeRatio, 2.0f, false);
    vocoder.setParameterValue (1, 1.5f, false);

    Fixture f (vocoder);
    ASSERT_NE (f.editor, nullptr);
    auto& toggle = f.editor->getLivePreviewButton();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggle.getTooltip(), "Primitive preview. Quality is not as good as applying offline.");
    click (toggle);
    ASSERT_FALSE (toggle.getToggleState());

    expectDevicePlaysTheDocumentUnchanged (engine, 2048);
}

TEST (VPhaseVocoderView, ScreenshotsInEnglishAndChineseAtScaleOneAndTwo)
{
    EngineWithDocument engine;
    ASSERT_NE (engine.file, nullptr);
    ProcessorInChain inChain (engine, "PhaseVocoder");
    saveShotsInBothLanguages ("time-and-pitch", [&] (const auto& shoot)
    {
        Fixture f (vocoderOf (inChain));
        ASSERT_NE (f.editor, nullptr);
        shoot (*f.editor, {});
    });
}
