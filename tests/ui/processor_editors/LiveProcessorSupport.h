// A built-in processor in the engine's chain while the device without hardware plays a generated
// document through it, for the editors that show what plays (meters, traces, spectra).
#pragma once

#include "FrameTestSupport.h"
#include "editor/EditorTestSupport.h"

namespace klangorn::test
{
class LiveProcessor
{
public:
    /** A factory processor ("DeEsser", ...) in the chain of a current document of signal. */
    LiveProcessor (const juce::String& name, const std::function<float (int, int)>& signal, int seconds = 8, int channels = 2)
    {
        document = engine.openDocument (44100 * seconds, channels, signal);
        processor = makeFactoryProcessor (name);
        if (processor != nullptr)
            engine.engine->getMainTrack()->addProcessor (processor);
    }

    ~LiveProcessor()
    {
        engine.engine->stopPlayback();
        if (processor != nullptr)
            engine.engine->getMainTrack()->removeProcessor (processor.get());
    }

    /** Plays numBlocks blocks of 512 frames (starting playback first). */
    void play (int numBlocks)
    {
        if (! engine.engine->isPlaying())
        {
            engine.engine->startPlayback();
            pumpMessagesUntil ([this] { return engine.engine->isPlaying(); }, 5000);
        }
        runBlocksPaced (*engine.device, numBlocks);
    }

    template <typename Processor>
    Processor* get() const { return processor != nullptr ? dynamic_cast<Processor*> (processor->getInternalProcessor()) : nullptr; }

    ScopedTestEngine engine;
    VAudioFile* document = nullptr;
    VAudioProcessor::Ptr processor;
};

/** A sine of the frequency at half scale on every channel. */
inline std::function<float (int, int)> sineSignal (double frequency)
{
    return [frequency] (int, int frame)
    {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * frame / 44100.0);
    };
}
} // namespace klangorn::test
