#include "EngineTestSupport.h"
#include "SignalMeasures.h"

#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "platform/VTestAudioDevice.h"
#include "processors/analysis/VSpectrum.h"
#include "processors/core/VAudioProcessor.h"
#include "processors/core/VProcessorIds.h"
#include "processors/spectral/VPhaseVocoder.h"

#include <cstdlib>
#include <functional>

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

/** The step whose tone, shifted by shift, alone is heard in [from, to) of an output at
    deviceRate, or -1 when none clearly is. */
int stepHeard (const juce::AudioBuffer<float>& output, int from, int to, double deviceRate, float shift = 1.0f)
{
    if (from < 0 || to > output.getNumSamples() || rmsOf (output, 0, from, to) < 0.2)
        return -1;
    const auto frequency = zeroCrossingFrequency (output, 0, from, to, deviceRate) / shift;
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
    and Pitch at a speed and a frequency shift: blocks run one by one. */
struct StretchedPlayback
{
    StretchedPlayback (double rateOfDevice, float speed, float frequencyShift = 1.0f)
        : deviceRate (rateOfDevice), shift (frequencyShift)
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
        vocoder->setParameterValue (1, shift, false);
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

    /** Plays from where the engine stands until playback stops or maxBlocks have run; beforeBlock
        (when given) is called before each block with its number and returns whether the preview
        still reads. Before each block the disk thread and the preview's read-ahead have what the
        block needs, as a device running in real time leaves them time to. */
    Run play (int maxBlocks, std::function<bool (int)> beforeBlock = {})
    {
        Run run;
        engine->getMainTrack()->addProcessor (element);
        device->clearCapturedOutput();
        engine->startPlayback();
        if (! pumpMessagesUntil ([&] { return engine->isPlaying(); }))
            return run;
        auto* track = engine->getMainTrack();
        bool previewing = true;
        for (int b = 0; b < maxBlocks && engine->isPlaying(); ++b)
        {
            if (beforeBlock != nullptr)
                previewing = beforeBlock (b);
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            while ((track->hasPendingDiskWork() || (previewing && vocoder->isReadAheadShort (4 * block)))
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
        what those frames span of the document): the count of those, and of all clear blocks.
        Frames that a loop's return splits between two passes are not judged. */
    std::pair<int, int> positionsAgainstWhatIsHeard (const Run& run, float speed) const
    {
        const auto tolerance = (juce::int64) (2048 + 2048 * rate / deviceRate * speed);
        constexpr size_t windowBlocks = 2048 / block;
        int wrong = 0, clear = 0;
        for (size_t b = windowBlocks; b < run.positions.size(); ++b)
        {
            const int end = (int) (b + 1) * block;
            const int step = stepHeard (run.output, end - 2048, end, deviceRate, shift);
            const auto position = run.positions[b];
            bool returned = false;
            for (size_t k = b - windowBlocks + 1; k <= b; ++k)
                returned = returned || run.positions[k] < run.positions[k - 1];
            if (step < 0 || position < 0 || returned)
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
    const float shift;
    TempFolder folder;
    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
    VAudioFile* file = nullptr;
    VPhaseVocoder* vocoder = nullptr;
    VAudioProcessor::Ptr element;
};

/** The processed sound's latency in the preview, in document frames: half a block less a hop,
    stretched, and half a block, resampled by the shift. */
int previewLatency (float speed, float shift = 1.0f)
{
    return (int) std::llround (1536.0 * (double) (float) (1.0 / speed) + 2048.0 / (double) shift);
}

/** Speeds and shifts, on a device at the document's rate and at another. */
struct Case
{
    float speed;
    double deviceRate;
    float shift = 1.0f;
};
constexpr Case cases[] = { { 0.5f, 44100.0 }, { 0.8f, 44100.0 }, { 1.25f, 44100.0 }, { 0.8f, 48000.0 }, { 1.25f, 48000.0 } };

juce::String describe (const Case& c)
{
    return juce::String ("speed ") + juce::String (c.speed) + ", shift " + juce::String (c.shift) + " on a device at "
         + juce::String (c.deviceRate);
}

/** Apply's result of the frames [from, to) of a document at the speed and shift: what the
    processor's offline stream gives for them, before any edit crossfade. */
juce::AudioBuffer<float> appliedResult (const juce::AudioBuffer<float>& document, juce::Range<juce::int64> range, float speed,
                                        float shift)
{
    auto* processor = new VPhaseVocoder();
    const VAudioProcessor::Ptr keep (new VAudioProcessor (processor, "com.quellmooraudio.processor.PhaseVocoder"));
    processor->setParameterValue (0, speed, false);
    processor->setParameterValue (1, shift, false);
    juce::AudioBuffer<float> input (document.getNumChannels(), (int) range.getLength());
    for (int c = 0; c < input.getNumChannels(); ++c)
        input.copyFrom (c, 0, document, c, (int) range.getStart(), input.getNumSamples());
    juce::AudioBuffer<float> output, tail;
    processor->processOffline (input, output);
    processor->finishOffline (tail);
    juce::AudioBuffer<float> result (input.getNumChannels(), output.getNumSamples() + tail.getNumSamples());
    for (int c = 0; c < result.getNumChannels(); ++c)
    {
        result.copyFrom (c, 0, output, c, 0, output.getNumSamples());
        result.copyFrom (c, output.getNumSamples(), tail, c, 0, tail.getNumSamples());
    }
    return result;
}

/** The longest run of frames in [from, to) where every channel is below a hundredth of full
    scale: a tone of 0.5 has none longer than a few frames. */
int longestSilence (const juce::AudioBuffer<float>& output, int from, int to)
{
    int longest = 0, run = 0;
    for (int i = juce::jmax (0, from); i < juce::jmin (to, output.getNumSamples()); ++i)
    {
        bool silent = true;
        for (int c = 0; c < output.getNumChannels(); ++c)
            silent = silent && std::abs (output.getSample (c, i)) < 0.01f;
        run = silent ? run + 1 : 0;
        longest = juce::jmax (longest, run);
    }
    return longest;
}

// The tests stay in the namespace: its names must not reach the sources built beside this one.

TEST (VPhaseVocoderPlayback, PositionAndEndFollowTheStretchedSound)
{
    // Played from the start without a loop: the position shown is the document frame heard, and
    // playback ends when Apply's result of the whole document has been heard, not before, not
    // after a stretch of silence. At unchanged speed with a shift too: its sound is late by the
    // vocoder's latency all the same.
    std::vector<Case> withShift { { 1.0f, 44100.0, 1.5f } };
    withShift.insert (withShift.end(), std::begin (cases), std::end (cases));
    for (const auto c : withShift)
    {
        SCOPED_TRACE (describe (c));
        StretchedPlayback playback (c.deviceRate, c.speed, c.shift);
        ASSERT_TRUE (playback.isReady());
        playback.engine->setPlayPosition (0);

        const int sounding = previewLatency (c.speed, c.shift) + (int) playback.applied (documentFrames);
        const auto run = playback.play ((int) (sounding / playback.framesPerBlock()) + 40);

        // In document frames, within a block (and what a rate converter holds).
        const auto played = run.playedFrames * rate / c.deviceRate;
        EXPECT_GE (played, sounding - 8);
        EXPECT_LT (played, sounding + playback.framesPerBlock() + 8);
        // The document's last step is heard up to the end of the sound.
        const auto soundEnd = (int) (sounding * c.deviceRate / rate);
        ASSERT_GE (run.output.getNumSamples(), juce::jmin (run.playedFrames, soundEnd));
        EXPECT_EQ (stepHeard (run.output, soundEnd - 3000, soundEnd - 500, c.deviceRate, c.shift), numSteps - 1);

        const auto [wrong, clear] = playback.positionsAgainstWhatIsHeard (run, c.speed);
        EXPECT_EQ (wrong, 0) << "of " << clear;
        EXPECT_GT (clear, (int) run.positions.size() / 2);
    }
}

TEST (VPhaseVocoderPlayback, LoopSoundsAsAPlainLoopOfTheStretchedSelection)
{
    // Looping over one second: after the vocoder's latency the preview is Apply's result of the
    // selection, pass after pass, each following the last one's last frame at once: no hole, no
    // repeat, no cut at a wrap, at every speed, shifted or not. The position follows what is
    // heard and goes back when a pass is over.
    const juce::Range<juce::int64> selection (4 * stepFrames, 8 * stepFrames);
    const Case loopCases[] = { { 1.0f, 44100.0 }, { 1.0f, 44100.0, 1.5f }, { 0.5f, 44100.0 }, { 0.8f, 44100.0 },
                               { 1.25f, 44100.0 }, { 1.0f, 48000.0, 1.5f }, { 0.8f, 48000.0 }, { 1.25f, 48000.0 } };
    for (const auto c : loopCases)
    {
        SCOPED_TRACE (describe (c));
        StretchedPlayback playback (c.deviceRate, c.speed, c.shift);
        ASSERT_TRUE (playback.isReady());
        const auto result = appliedResult (readAll (*playback.file), selection, c.speed, c.shift);
        const int pass = result.getNumSamples();
        ASSERT_EQ (pass, playback.applied (selection.getLength()));
        playback.file->setSelection (selection);
        playback.engine->setLooping (true);
        playback.engine->setPlayPosition (selection.getStart());

        const int latency = previewLatency (c.speed, c.shift);
        const auto run = playback.play ((int) ((latency + 3.5 * pass) / playback.framesPerBlock()));
        ASSERT_GE (run.output.getNumSamples(), run.playedFrames);

        // The wraps: where the position goes back. The first pass lasts the latency and Apply's
        // result, every later one Apply's result alone.
        std::vector<int> wraps;
        for (size_t b = 1; b < run.positions.size(); ++b)
            if (run.positions[b] < run.positions[b - 1])
                wraps.push_back ((int) b * block);
        ASSERT_GE (wraps.size(), 3u);
        for (size_t w = 0; w < wraps.size(); ++w)
        {
            const auto length = (wraps[w] - (w == 0 ? 0 : wraps[w - 1])) * rate / c.deviceRate;
            EXPECT_NEAR (length, (w == 0 ? latency : 0) + pass, playback.framesPerBlock() + 8) << "pass " << w;
        }
        for (const auto position : run.positions)
        {
            EXPECT_GE (position, selection.getStart());
            EXPECT_LE (position, selection.getEnd());
        }

        // From the latency on no stretch of silence, inside a pass or between two.
        const auto soundStart = (int) std::ceil (latency * c.deviceRate / rate);
        EXPECT_LT (longestSilence (run.output, soundStart, run.playedFrames), 16);
        if (c.deviceRate == rate)
        {
            // Every frame is Apply's result, pass after pass.
            int differing = 0, first = -1;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = latency; i < run.playedFrames; ++i)
                    if (run.output.getSample (ch, i) != result.getSample (ch, (i - latency) % pass))
                    {
                        first = first < 0 ? i : juce::jmin (first, i);
                        ++differing;
                    }
            EXPECT_EQ (differing, 0) << "first at output frame " << first << ", pass " << (first - latency) / pass;
        }
        else
        {
            // Each pass ends on the selection's last step and starts on its first.
            for (size_t w = 0; w < wraps.size(); ++w)
            {
                EXPECT_EQ (stepHeard (run.output, wraps[w] - 2500, wraps[w] - 500, c.deviceRate, c.shift), 7) << "pass " << w;
                EXPECT_EQ (stepHeard (run.output, wraps[w] + 2500, wraps[w] + 4500, c.deviceRate, c.shift), 4) << "pass " << w + 1;
            }
        }

        const auto [wrong, clear] = playback.positionsAgainstWhatIsHeard (run, c.speed);
        EXPECT_EQ (wrong, 0) << "of " << clear;
        EXPECT_GT (clear, (int) run.positions.size() / 2);
    }
}

TEST (VPhaseVocoderPlayback, PlaybackGoesOnFromTheFrameHeardWhenThePreviewStops)
{
    // However the preview stops while playing, playback goes on from the document frame being
    // heard: each block from the stop on sounds the document from the position shown before it,
    // in a loop too, and without one playback ends at the document's end. On a device at another
    // rate, what is heard and the position agree.
    using Stop = std::function<void (StretchedPlayback&, VAudioProcessor::Ptr& opened)>;
    const Stop livePreviewOff = [] (StretchedPlayback& p, VAudioProcessor::Ptr&) { p.vocoder->setSuspended (true); };
    const Stop bypass = [] (StretchedPlayback& p, VAudioProcessor::Ptr&) { p.element->setBypassed (true); };
    const Stop windowClosed = [] (StretchedPlayback& p, VAudioProcessor::Ptr&)
    {
        p.engine->getMainTrack()->removeProcessor (p.element.get());
    };
    // Opening another processor's window closes this one's and previews that processor.
    const Stop anotherWindow = [] (StretchedPlayback& p, VAudioProcessor::Ptr& opened)
    {
        p.engine->getMainTrack()->removeProcessor (p.element.get());
        opened = new VAudioProcessor (new VSpectrum(), VProcessorIds::spectrum);
        p.engine->getMainTrack()->addProcessor (opened);
    };
    struct StopCase
    {
        const char* way;
        Stop stop;
        float speed;
        double deviceRate;
        bool looping;
    };
    std::vector<StopCase> stopCases;
    for (const float speed : { 0.5f, 0.8f, 1.25f })
        for (const auto& [way, stop] : { std::pair ("Live Preview off", livePreviewOff), std::pair ("Bypass", bypass),
                                          std::pair ("window closed", windowClosed), std::pair ("another window", anotherWindow) })
            stopCases.push_back ({ way, stop, speed, rate, false });
    stopCases.push_back ({ "Live Preview off", livePreviewOff, 0.8f, rate, true });
    stopCases.push_back ({ "window closed", windowClosed, 1.25f, rate, true });
    stopCases.push_back ({ "window closed", windowClosed, 0.8f, 48000.0, false });
    stopCases.push_back ({ "Bypass", bypass, 0.5f, 48000.0, false });

    const juce::Range<juce::int64> selection (4 * stepFrames, 8 * stepFrames);
    for (const auto& c : stopCases)
    {
        SCOPED_TRACE (juce::String (c.way) + " at speed " + juce::String (c.speed) + (c.looping ? ", looping" : "")
                      + " on a device at " + juce::String (c.deviceRate));
        StretchedPlayback playback (c.deviceRate, c.speed);
        ASSERT_TRUE (playback.isReady());
        const auto document = readAll (*playback.file);
        if (c.looping)
        {
            playback.file->setSelection (selection);
            playback.engine->setLooping (true);
        }
        playback.engine->setPlayPosition (c.looping ? selection.getStart() : 0);

        // Stopped half a second into the sound, between two device blocks.
        const int stopBlock = (int) ((previewLatency (c.speed) + rate / 2) / playback.framesPerBlock());
        VAudioProcessor::Ptr opened;
        const int blocksAfter = c.looping ? 2 * (int) (selection.getLength() / block) : documentFrames / block + 40;
        const auto run = playback.play (stopBlock + blocksAfter, [&] (int b)
        {
            if (b == stopBlock)
                c.stop (playback, opened);
            return b < stopBlock;
        });
        if (opened != nullptr)
            playback.engine->getMainTrack()->removeProcessor (opened.get());
        ASSERT_GT ((int) run.positions.size(), stopBlock + 8);
        const auto heard = run.positions[(size_t) stopBlock - 1];
        const auto inLoop = [&] (juce::int64 frame)
        {
            return c.looping && frame >= selection.getEnd() ? selection.getStart() + (frame - selection.getEnd()) : frame;
        };

        if (c.deviceRate == rate)
        {
            int wrongBlocks = 0;
            for (size_t b = (size_t) stopBlock; b < run.positions.size(); ++b)
            {
                const auto from = run.positions[b - 1];
                int differing = 0;
                for (int i = 0; i < block && inLoop (from + i) < documentFrames; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        differing += run.output.getSample (ch, (int) b * block + i) != document.getSample (ch, (int) inLoop (from + i)) ? 1 : 0;
                if (differing > 0 && wrongBlocks++ == 0)
                    ADD_FAILURE() << "block " << b - (size_t) stopBlock << " after the stop is not the document from "
                                  << from << ", the position shown before it";
            }
            EXPECT_EQ (wrongBlocks, 0) << "stopped with the position at " << heard;
        }
        else
        {
            const auto [wrong, clear] = playback.positionsAgainstWhatIsHeard (run, c.speed);
            EXPECT_EQ (wrong, 0) << "of " << clear;
            EXPECT_GT (clear, (int) run.positions.size() / 2);
        }

        // The rest of the document is played once, and playback ends there.
        if (! c.looping)
        {
            EXPECT_LT (run.playedFrames, (stopBlock + blocksAfter) * block) << "playback did not end";
            const auto playedAfter = (run.playedFrames - stopBlock * block) * rate / c.deviceRate;
            EXPECT_GE (playedAfter, documentFrames - heard - 8);
            EXPECT_LT (playedAfter, documentFrames - heard + playback.framesPerBlock() + 8);
        }
    }
}
} // namespace stretched_playback
