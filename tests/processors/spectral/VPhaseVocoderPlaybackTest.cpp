#include "EngineTestSupport.h"
#include "SignalMeasures.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "platform/VTestAudioDevice.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/spectral/VPhaseVocoder.h"

#include <cstdlib>

using namespace klangorn::test;

namespace stretched_playback
{
constexpr double rate = 44100.0;
constexpr int block = 512;
// The document's tone steps up every quarter second, so what is heard tells where it came from.
constexpr int stepFrames = 11025;
constexpr int numSteps = 12;
constexpr int documentFrames = stepFrames * numSteps;

double stepFrequency (int step) { return 400.0 + 100.0 * step; }

float steppedTone (int, int frame)
{
    const int step = juce::jlimit (0, numSteps - 1, frame / stepFrames);
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * stepFrequency (step) * frame / rate);
}

/** The step whose tone alone is heard in [from, to) of an output at deviceRate, or -1 when none
    clearly is. */
int stepHeard (const juce::AudioBuffer<float>& output, int from, int to, double deviceRate)
{
    if (from < 0 || to > output.getNumSamples() || rmsOf (output, 0, from, to) < 0.2)
        return -1;
    const auto frequency = zeroCrossingFrequency (output, 0, from, to, deviceRate);
    const int step = (int) std::lround ((frequency - stepFrequency (0)) / 100.0);
    return step >= 0 && step < numSteps && std::abs (frequency - stepFrequency (step)) < 5.0 ? step : -1;
}

/** What playback showed and played: the position after each device block, and the output. */
struct Run
{
    std::vector<juce::int64> positions;
    int playedFrames = 0;
    juce::AudioBuffer<float> output;
};

/** The engine on the device without hardware, paused, playing the stepped document through Time
    and Pitch at a speed: blocks run one by one. */
struct StretchedPlayback
{
    StretchedPlayback (double rateOfDevice, float speed) : deviceRate (rateOfDevice)
    {
        VAudioEngine::deleteInstance();
        ::setenv (VTestAudioDeviceType::environmentVariable, juce::String ((int) deviceRate).toRawUTF8(), 1);
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.startPaused = true;
        options.bufferSizes = { block };
        options.captureCapacity = 8 * documentFrames;
        engine = VAudioEngine::getInstance();
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());

        TestDocumentOptions document;
        document.sampleRate = rate;
        document.sample = steppedTone;
        document.makeCurrent = true;
        document.requireReady = true;
        file = openTestDocument (folder, documentFrames, document);

        vocoder = new VPhaseVocoder();
        vocoder->setParameterValue (0, speed, false);
        element = new VAudioProcessor (vocoder, "com.quellmooraudio.processor.PhaseVocoder");
    }
    ~StretchedPlayback()
    {
        element = nullptr;
        VAudioEngine::deleteInstance();
        klangorn::test::useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    bool isReady() const { return device != nullptr && device->getCurrentSampleRate() == deviceRate && file != nullptr; }

    /** Document frames of Apply's result of that many frames at the speed. */
    juce::int64 applied (juce::int64 frames) const
    {
        return VPhaseVocoder::stretchedLength (frames, vocoder->getParameterAt (0)->getDecimalValue());
    }
    /** Document frames a device block plays. */
    double framesPerBlock() const { return block * rate / deviceRate; }

    /** Plays from where the engine stands until playback stops or maxBlocks have run. Before each
        block the disk thread and the preview's read-ahead have what the block needs, as a device
        running in real time leaves them time to. */
    Run play (int maxBlocks)
    {
        Run run;
        engine->getMainTrack()->addProcessor (element);
        device->clearCapturedOutput();
        engine->startPlayback();
        if (! pumpMessagesUntil ([&] { return engine->isPlaying(); }))
            return run;
        auto* track = engine->getMainTrack();
        for (int b = 0; b < maxBlocks && engine->isPlaying(); ++b)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            while ((track->hasPendingDiskWork() || vocoder->isReadAheadShort (4 * block))
                   && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);
            device->runBlocks (1);
            // After the block that ends playback the disk thread returns the position to the
            // start whenever it runs: that block's position is recorded as unknown (-1).
            run.positions.push_back (engine->isPlaying() ? engine->getPlayPosition() : -1);
            run.playedFrames += block;
        }
        engine->stopPlayback();
        engine->getMainTrack()->removeProcessor (element.get());
        run.output = device->getCapturedOutput();
        return run;
    }

    /** Blocks whose last 2048 frames clearly sound one step of the document, with the position
        shown after them outside that step (give or take what the vocoder's window smears and
        what those frames span of the document): the count of those, and of all clear blocks. */
    std::pair<int, int> positionsAgainstWhatIsHeard (const Run& run, float speed) const
    {
        const auto tolerance = (juce::int64) (2048 + 2048 * rate / deviceRate * speed);
        int wrong = 0, clear = 0;
        for (size_t b = 4; b < run.positions.size(); ++b)
        {
            const int end = (int) (b + 1) * block;
            const int step = stepHeard (run.output, end - 2048, end, deviceRate);
            const auto position = run.positions[b];
            if (step < 0 || position < 0)
                continue;
            ++clear;
            if (position < step * stepFrames - tolerance || position > (step + 1) * stepFrames + tolerance)
            {
                if (wrong == 0)
                    ADD_FAILURE() << "at output frame " << end << " step " << step << " is heard, the position shown is "
                                  << position << " (step " << position / stepFrames << ")";
                ++wrong;
            }
        }
        return { wrong, clear };
    }

    const double deviceRate;
    TempFolder folder;
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
    VAudioFile* file = nullptr;
    VPhaseVocoder* vocoder = nullptr;
    VAudioProcessor::Ptr element;
};

/** The processed sound's latency in the preview, in document frames: half a block less a hop,
    stretched, and half a block (the pitch stays). */
int previewLatency (float speed)
{
    return (int) std::llround (1536.0 * (double) (float) (1.0 / speed) + 2048.0);
}

/** Speeds, on a device at the document's rate and at another. */
struct Case
{
    float speed;
    double deviceRate;
};
constexpr Case cases[] = { { 0.5f, 44100.0 }, { 0.8f, 44100.0 }, { 1.25f, 44100.0 }, { 0.8f, 48000.0 }, { 1.25f, 48000.0 } };

// The tests stay in the namespace: its names must not reach the sources built beside this one.

TEST (VPhaseVocoderPlayback, PositionAndEndFollowTheStretchedSound)
{
    // Played from the start without a loop: the position shown is the document frame heard, and
    // playback ends when Apply's result of the whole document has been heard, not before, not
    // after a stretch of silence.
    for (const auto c : cases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + " on a device at " + juce::String (c.deviceRate));
        StretchedPlayback playback (c.deviceRate, c.speed);
        ASSERT_TRUE (playback.isReady());
        playback.engine->setPlayPosition (0);

        const int sounding = previewLatency (c.speed) + (int) playback.applied (documentFrames);
        const auto run = playback.play ((int) (sounding / playback.framesPerBlock()) + 40);

        // In document frames, within a block (and what a rate converter holds).
        const auto played = run.playedFrames * rate / c.deviceRate;
        EXPECT_GE (played, sounding - 8);
        EXPECT_LT (played, sounding + playback.framesPerBlock() + 8);
        // The document's last step is heard up to the end of the sound.
        const auto soundEnd = (int) (sounding * c.deviceRate / rate);
        ASSERT_GE (run.output.getNumSamples(), juce::jmin (run.playedFrames, soundEnd));
        EXPECT_EQ (stepHeard (run.output, soundEnd - 3000, soundEnd - 500, c.deviceRate), numSteps - 1);

        const auto [wrong, clear] = playback.positionsAgainstWhatIsHeard (run, c.speed);
        EXPECT_EQ (wrong, 0) << "of " << clear;
        EXPECT_GT (clear, (int) run.positions.size() / 2);
    }
}

TEST (VPhaseVocoderPlayback, LoopPlaysTheWholeStretchedSelectionAndWrapsQuietly)
{
    // Looping over one second: every pass is Apply's result of the selection after the
    // vocoder's latency, the position follows what is heard and goes back when the pass is over,
    // and neither a wrap nor anything else is louder than Apply's result.
    const juce::Range<juce::int64> selection (4 * stepFrames, 8 * stepFrames);
    for (const auto c : cases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + " on a device at " + juce::String (c.deviceRate));
        StretchedPlayback playback (c.deviceRate, c.speed);
        ASSERT_TRUE (playback.isReady());
        playback.file->setSelection (selection);
        playback.engine->setLooping (true);
        playback.engine->setPlayPosition (selection.getStart());

        const int pass = previewLatency (c.speed) + (int) playback.applied (selection.getLength());
        const auto run = playback.play ((int) (5 * pass / 2 / playback.framesPerBlock()));
        ASSERT_GE (run.output.getNumSamples(), run.playedFrames);

        // The wraps: where the position goes back. Each pass lasts as long as its sound.
        std::vector<int> wraps;
        for (size_t b = 1; b < run.positions.size(); ++b)
            if (run.positions[b] < run.positions[b - 1])
                wraps.push_back ((int) b * block);
        ASSERT_GE (wraps.size(), 2u);
        for (size_t w = 0; w < wraps.size(); ++w)
        {
            const auto length = (wraps[w] - (w == 0 ? 0 : wraps[w - 1])) * rate / c.deviceRate;
            EXPECT_NEAR (length, pass, playback.framesPerBlock() + 8) << "pass " << w;
            // The selection's last step is heard at the end of the pass.
            EXPECT_EQ (stepHeard (run.output, wraps[w] - 2500, wraps[w] - 500, c.deviceRate), 7) << "pass " << w;
        }
        for (const auto position : run.positions)
        {
            EXPECT_GE (position, selection.getStart());
            EXPECT_LE (position, selection.getEnd());
        }

        // No louder around a wrap, or anywhere, than Apply's result of the selection.
        auto* apply = new VPhaseVocoder();
        apply->setParameterValue (0, c.speed, false);
        const VAudioProcessor::Ptr applying (new VAudioProcessor (apply, "com.quellmooraudio.processor.PhaseVocoder"));
        playback.file->process (applying.get(), selection);
        ASSERT_TRUE (waitForActions (*playback.file, 60000));
        const auto result = readAll (*playback.file);
        const auto loudestApplied = result.getMagnitude ((int) selection.getStart(), (int) playback.applied (selection.getLength()));
        float material = 0.0f, atWraps = 0.0f;
        for (int i = 0; i < run.playedFrames; ++i)
        {
            bool nearWrap = false;
            for (const int wrap : wraps)
                nearWrap = nearWrap || std::abs (i - wrap) < 3 * block;
            const auto peak = juce::jmax (std::abs (run.output.getSample (0, i)), std::abs (run.output.getSample (1, i)));
            auto& loudest = nearWrap ? atWraps : material;
            loudest = juce::jmax (loudest, peak);
        }
        EXPECT_LE (atWraps, loudestApplied * 1.02f) << "Apply's result " << loudestApplied;
        EXPECT_LE (material, loudestApplied * 1.02f) << "Apply's result " << loudestApplied;

        const auto [wrong, clear] = playback.positionsAgainstWhatIsHeard (run, c.speed);
        EXPECT_EQ (wrong, 0) << "of " << clear;
        EXPECT_GT (clear, (int) run.positions.size() / 2);
    }
}
} // namespace stretched_playback
