// The track's log lines, read back from the debug output.

#include "DebugOutputCapture.h"
#include "EngineTestSupport.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/effects/VAmplification.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
// Walks the texts in their own order, so the kept lines stay in log order and repeated lines stay
// repeated. The order of the prefixes has no effect.
juce::StringArray keepOnly (const juce::StringArray& texts, const juce::StringArray& prefixes)
{
    juce::StringArray kept;
    for (auto& text : texts)
        for (auto& prefix : prefixes)
            if (text.startsWith (prefix))
            {
                kept.add (text);
                // One match is enough: without the break, a line matching two prefixes would be
                // added twice.
                break;
            }
    return kept;
}
} // namespace

TEST (VAudioTrackLog, FillsSwitchesAndChainChangesAreLoggedInOrder)
{
    ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
    VTestAudioDevice::getDefaultOptions().startPaused = true;
    // 441 frames at 44100 Hz last 10 ms, which gives the 100 callbacks a second that the block
    // count below relies on.
    VTestAudioDevice::getDefaultOptions().bufferSizes = { 441 };
    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    TempFolder folder;
    const auto wav = folder["signal.wav"];
    // Seven seconds are 308700 frames. The run below plays 601 * 441 = 265041 of them, so the
    // document outlasts both buffer switches.
    ASSERT_TRUE (writeWav (wav, 2, 44100.0, 16, 7 * 44100, testSample));
    auto* file = engine->openFile (wav.getFullPathName());
    ASSERT_NE (file, nullptr);
    ASSERT_TRUE (waitForActions (*file));

    DebugOutputCapture capture (folder["log.txt"]);
    auto* track = engine->getMainTrack();
    VAudioProcessor::Ptr processor (new VAudioProcessor (new VAmplification(), "com.quellmooraudio.processor.Amplification"));
    track->addProcessor (processor);
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    // 300 blocks of 441 frames are three seconds, the length of one buffer; the extra block steps
    // past the end of the second.
    runBlocksPaced (*device, 2 * 300 + 1);   // 100 callbacks a second: both buffers used up
    pumpMessages (50);
    engine->stopPlayback();
    track->removeProcessor (processor.get());
    // The processor has already left the chain, so this call logs its announcement but no second
    // "1 AudioProcessor removed".
    track->removeProcessor (processor.get());
    const auto texts = capture.finish();

    // After the two initial fills, each switch is followed by a refill of the buffer just left:
    // going to #1 frees #0, and going back to #0 frees #1.
    const juce::StringArray expected { "AudioProcessor Amplification added",
                                       "Fill Buffer #0",
                                       "Fill Buffer #1",
                                       "Switched to buffer #1",
                                       "Fill Buffer #0",
                                       "Switched to buffer #0",
                                       "Fill Buffer #1",
                                       "About to remove AudioProcessor Amplification",
                                       "1 AudioProcessor removed",
                                       "About to remove AudioProcessor Amplification" };
    EXPECT_EQ (keepOnly (texts, { "AudioProcessor", "Fill Buffer", "Switched to buffer", "About to remove", "1 AudioProcessor" }),
               expected);

    klangorn::test::useTestAudioDeviceByDefault();
}
