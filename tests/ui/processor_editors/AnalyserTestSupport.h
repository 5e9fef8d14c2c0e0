// The analyser editors' fixture: the engine on the paused test device playing a generated
// document through an analyser in the first track's chain, with the analyser's editor open in a
// processor window.
#pragma once

#include "FrameTestSupport.h"
#include "editor/EditorTestSupport.h"

#include <cmath>

namespace klangorn::test
{
/** A sine of the amplitude at a frequency, sample i at 44.1 kHz. */
inline float sineAt (double hz, float amplitude, int i)
{
    return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 44100.0);
}

template <typename Editor>
struct PlayingAnalyser
{
    using Signal = std::function<float (int channel, int frame)>;

    /** The analyser (factory name after the identifier prefix) over a document of the signal. */
    PlayingAnalyser (const juce::String& name, int numChannels, const Signal& signal, int numFrames = 44100 * 4)
    {
        if (engine.device == nullptr || engine.openDocument (numFrames, numChannels, signal) == nullptr)
            return;
        processor = makeFactoryProcessor (name);
        engine.engine->getMainTrack()->addProcessor (processor);
        owner.reset (openWindow (processor));
        window = owner.get();
        editor = dynamic_cast<Editor*> (window->getProcessorView()->getEditor());
    }

    ~PlayingAnalyser()
    {
        engine.engine->stopPlayback();
        owner.reset();
        if (processor != nullptr)
            engine.engine->getMainTrack()->removeProcessor (processor.get());
    }

    /** Another document of the signal becomes the current one (the chain is prepared for it). */
    bool switchDocument (int numChannels, const Signal& signal, int numFrames = 44100 * 4)
    {
        engine.engine->stopPlayback();
        return engine.openDocument (numFrames, numChannels, signal) != nullptr;
    }

    /** Plays from the start for a number of blocks, letting the editor's timers run between them. */
    void play (int numBlocks)
    {
        engine.engine->setPlayPosition (0);
        engine.engine->startPlayback();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }));
        for (int i = 0; i < numBlocks; ++i)
        {
            runBlocksPaced (*engine.device, 1);
            pumpMessages (2);
        }
        pumpMessages (60);
    }

    VInternalAudioProcessor* internal() const { return processor->getInternalProcessor(); }

    ScopedTestEngine engine;
    VAudioProcessor::Ptr processor;
    OwnedWindow<VAudioProcessorWindow> owner;
    juce::Component::SafePointer<VAudioProcessorWindow> window;
    Editor* editor = nullptr;
};

/** The component painted once into an image of its size. */
inline juce::Image paintOnce (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    return image;
}

/** The analyser's window (frame and editor) at a scale, saved as <name>.png when asked. */
template <typename Editor>
juce::Image saveWindowShot (PlayingAnalyser<Editor>& f, float scale, const juce::String& name)
{
    return saveShot (*f.window->getProcessorView(), scale, name);
}
} // namespace klangorn::test
