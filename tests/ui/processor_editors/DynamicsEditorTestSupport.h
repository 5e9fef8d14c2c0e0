// Pieces of the compressor and limiter editor tests: a dynamics processor with its editor in a
// window of its own, the controls' value boxes, and a run of the processor in the engine's chain
// with a signal playing, for screenshots with live data.
#pragma once

#include "TestProcessorFactory.h"
#include "ProcessorWindowTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "document/engine/VAudioTrack.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/dynamics/VDynamicsProcessor.h"
#include "ui/controls/VNumberSlider.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace klangorn::test
{
/** A processor's editor (made by the registry) shown in a window of its size. */
template <typename Editor>
struct DynamicsEditorWindow
{
    explicit DynamicsEditorWindow (VInternalAudioProcessor& p) : processor (p)
    {
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        editor.reset (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            input = std::make_unique<PeerInput> (*editor, juce::Rectangle<int> (40, 40, editor->getWidth(), editor->getHeight()));
    }

    ~DynamicsEditorWindow()
    {
        input.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    float plain (int index) const { return processor.getParameterAt (index)->getPlainValue(); }

    /** Drags a knob vertically from its centre by pixels (up when positive) in small steps. */
    void dragKnob (juce::Slider& knob, int pixelsUp)
    {
        const auto centre = knob.getLocalBounds().getCentre();
        dragFrom (knob, centre, centre.translated (0, -pixelsUp));
    }

    /** Types a number into a number slider's entry, opened by a click, and confirms it with Return. */
    bool typeInto (VNumberSlider& slider, const juce::String& text)
    {
        if (! PeerInput::settle ([&] { input->click (slider, slider.getLocalBounds().getCentre()); },
                                 [&slider] { return slider.getTextEntry().hasKeyboardFocus (false); }))
            return false;
        input->type (text);
        input->key (juce::KeyPress (juce::KeyPress::returnKey));
        return pumpMessagesUntil ([&slider] { return ! slider.getTextEntry().isVisible(); });
    }

    VInternalAudioProcessor& processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<PeerInput> input;
};

/** A 440 Hz sine whose level swells and falls every two seconds, up to full scale: the dynamics
    processors' traces and spectra show something to look at. */
inline float swellingSine (int channel, int frame)
{
    const double t = frame / 44100.0;
    const double level = 0.15 + 0.8 * std::pow (std::sin (juce::MathConstants<double>::pi * t / 2.0), 2.0);
    return (float) ((channel == 0 ? level : 0.7 * level) * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t));
}

/** A factory processor in the chain of the engine on the running test device, playing a document
    of swellingSine. */
struct PlayingDynamicsProcessor
{
    explicit PlayingDynamicsProcessor (const juce::String& name)
    {
        VProcessorEditorRegistry::registerBuiltInEditors (programUiContext().engine);
        element = processorFactory().createProcessor (juce::String (VAudioProcessorFactory::identifierPrefix) + name);
        processor = dynamic_cast<VDynamicsProcessor*> (element->getProcessor());
        if (engine.device == nullptr || processor == nullptr || engine.openDocument (44100 * 30, 2, swellingSine) == nullptr)
            return;
        engine.engine->getMainTrack()->addProcessor (element);
        engine.device->setClockPaused (false);
        engine.engine->startPlayback();
        playing = pumpMessagesUntil ([this] { return engine.engine->isPlaying(); });
    }

    ~PlayingDynamicsProcessor()
    {
        engine.engine->stopPlayback();
        if (processor != nullptr)
            engine.engine->getMainTrack()->removeProcessor (element.get());
    }

    ScopedTestEngine engine;
    VAudioProcessor::Ptr element;
    VDynamicsProcessor* processor = nullptr;
    bool playing = false;
};

/** Plays swellingSine through a factory processor set up by configure and saves its editor in
    English and Chinese at scale 1 and 2, first with two seconds of trace ("<shotName>-scrollscope-
    ..."), then switched to the spectrum by a click ("<shotName>-spectrum-..."); checks that both
    show the signal. */
template <typename Editor>
void saveShotsWithASignalPlaying (const juce::String& processorName, const juce::String& shotName,
                                  const std::function<void (VDynamicsProcessor&)>& configure)
{
    for (const bool chinese : { false, true })
    {
        std::unique_ptr<ScopedChinese> language;
        if (chinese)
            language = std::make_unique<ScopedChinese>();
        PlayingDynamicsProcessor playing (processorName);
        ASSERT_TRUE (playing.playing) << processorName;
        configure (*playing.processor);

        DynamicsEditorWindow<Editor> window (*playing.processor);
        ASSERT_NE (window.editor, nullptr);
        auto& scope = window.editor->getScopeArea();
        const juce::String suffix = juce::String (chinese ? "zh" : "en") + "-x";

        pumpMessages (2000);
        const auto* curve = playing.processor->copyScrollscopeHistory (0).front();
        EXPECT_LT (*std::min_element (curve + 400, curve + 600), -3.0f) << "the trace shows the reduction";
        for (const int scale : { 1, 2 })
            saveShot (*window.editor, (float) scale, shotName + "-scrollscope-" + suffix + juce::String (scale));

        window.input->click (scope.getSpectrumToggle(), { 10, 10 });
        pumpMessages (600);
        EXPECT_GT (scope.getSpectrumView().getDisplayedLevel (0, 10), -40.0) << "the 440 Hz sine reaches the display";
        for (const int scale : { 1, 2 })
        {
            const auto shot = saveShot (*window.editor, (float) scale, shotName + "-spectrum-" + suffix + juce::String (scale));
            EXPECT_EQ (shot.getWidth(), window.editor->getWidth() * scale);
        }
    }
}
} // namespace klangorn::test
