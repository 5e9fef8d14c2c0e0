/*
 * Plays a test document through an installed EQ plug-in and compares what the device captured with
 * the document's samples and with what applying the plug-in writes. PausedTestDevice has to exist
 * before a document is opened or a plug-in created, since it sets the device options and then
 * creates the engine. Each test adds the plug-in to the main track, plays to the end, removes it
 * and hands the same instance to file->process(). waitForActions() comes before each new reading
 * of the samples.
 */
#include "PluginTestSupport.h"

#include "DocumentTestHelpers.h"
#include "EngineTestSupport.h"
#include "document/engine/VAudioEngine.h"
#include "document/engine/VAudioTrack.h"
#include "platform/VTestAudioDevice.h"
#include "platform/VTestAudioDeviceType.h"
#include "processors/core/VAudioProcessorFactory.h"

#include <KlangornTestSupport.h>

using namespace klangorn::test;

namespace
{
/** The engine on the device without hardware at 44100 Hz, paused: blocks run when the test says. */
struct PausedTestDevice
{
    static constexpr int blockSize = 512;

    PausedTestDevice()
    {
        ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
        // The options have to be in place before getInstance() below creates the engine and its
        // device.
        auto& options = VTestAudioDevice::getDefaultOptions();
        options = {};
        options.startPaused = true;
        options.bufferSizes = { blockSize };
        // Five seconds at 44100 Hz are 220500 frames, enough for the 133120 that playToTheEnd()
        // runs for a three-second document.
        options.captureCapacity = 5 * 44100;
        engine = VAudioEngine::getInstance();
        // The cast gives null for another kind of device, so the tests assert on device before
        // playToTheEnd() dereferences it.
        device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    }

    ~PausedTestDevice()
    {
        // The engine goes first, while its device's options still stand; the next engine then
        // starts from the defaults. Both pointers are invalid from here on.
        VAudioEngine::deleteInstance();
        klangorn::test::useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    /** Plays the current document from its play head to its end; what the device played. */
    juce::AudioBuffer<float> playToTheEnd (int numFrames)
    {
        engine->startPlayback();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
        // The integer division drops the partial block: 132300 / 512 is 258, which leaves 204
        // frames. The two extra blocks cover those and run past the end, so that playback can stop
        // by itself.
        runBlocksPaced (*device, numFrames / blockSize + 2);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); }));
        return device->getCapturedOutput();
    }

    VAudioEngine* engine = nullptr;
    VTestAudioDevice* device = nullptr;
};
} // namespace

TEST (VExternalProcessorPlayback, ThreeBandEqIsPreviewedOnTheDeviceAndAppliedWithAnExactUndo)
{
    const auto eqFile = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eqFile);

    constexpr int blockSize = PausedTestDevice::blockSize;
    constexpr int numFrames = 3 * 44100;
    // Declared before the document and the plug-in and so destroyed after them: eq is released
    // while the engine still exists.
    PausedTestDevice playback;
    auto* engine = playback.engine;
    ASSERT_NE (playback.device, nullptr);
    TempFolder folder;
    auto* file = openTestDocument (folder, 44100.0, numFrames);
    ASSERT_NE (file, nullptr);
    const auto original = readAll (*file);

    auto eq = createThroughFactory (listPlugin (eqFile));
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getProcessor()->getSampleRate(), 44100.0);
    EXPECT_EQ (eq->getProcessor()->getBlockSize(), blockSize);

    // Preview: the chain plays the document through the plug-in, which passes it at unity.
    engine->getMainTrack()->addProcessor (eq);
    const auto captured = playback.playToTheEnd (numFrames);
    EXPECT_TRUE (eq->isPrepared());
    EXPECT_FALSE (eq->isBypassed());
    ASSERT_GE (captured.getNumSamples(), numFrames);
    // The tolerance leaves room for rounding in the plug-in's filters; the last frame is not
    // compared.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames - 1; ++i)
            ASSERT_NEAR (captured.getSample (c, i), original.getSample (c, i), 1.0e-5f) << c << " " << i;
    engine->getMainTrack()->removeProcessor (eq.get());

    // Apply with the bass cut hard, then undo to the same bits.
    eq->getProcessor()->getParameters()[0]->setValue (0.0f);
    file->process (eq.get(), { 0, numFrames });
    ASSERT_TRUE (waitForActions (*file));
    const auto applied = readAll (*file);
    // A sum over 132300 frames, so an average difference of about 0.0000076 is enough: it shows
    // that Apply changed the audio, not by how much.
    double change = 0.0;
    for (int i = 0; i < numFrames; ++i)
        change += std::abs (applied.getSample (0, i) - original.getSample (0, i));
    EXPECT_GT (change, 1.0);

    ASSERT_TRUE (file->undo());
    ASSERT_TRUE (waitForActions (*file));
    const auto undone = readAll (*file);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
            ASSERT_EQ (undone.getSample (c, i), original.getSample (c, i)) << c << " " << i;
}

TEST (VExternalProcessorPlayback, APreviewChangesOnlyTheSelectionAndSoundsAsApplyWillLeaveIt)
{
    // A plug-in with state (the EQ's filters) previewed from before a selection that starts and
    // ends inside device blocks: the frames outside it play as they are, and every frame played
    // is the frame Apply then writes, crossfades at both ends included.
    const auto eqFile = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eqFile);

    constexpr int numFrames = 3 * 44100;
    // Neither end falls on a block boundary: 30007 is frame 311 of block 58 and 90013 is frame 413
    // of block 175, counting from zero.
    const juce::Range<juce::int64> selected (30007, 90013);
    PausedTestDevice playback;
    ASSERT_NE (playback.device, nullptr);
    TempFolder folder;
    auto* file = openTestDocument (folder, 44100.0, numFrames);
    ASSERT_NE (file, nullptr);
    const auto original = readAll (*file);
    file->setSelection (selected);

    auto eq = createThroughFactory (listPlugin (eqFile));
    ASSERT_NE (eq, nullptr);
    // Set once before the preview and left alone until Apply, so both runs use the same settings.
    eq->getProcessor()->getParameters()[0]->setValue (0.0f);
    eq->getProcessor()->getParameters()[2]->setValue (1.0f);
    playback.engine->getMainTrack()->addProcessor (eq);
    const auto captured = playback.playToTheEnd (numFrames);
    playback.engine->getMainTrack()->removeProcessor (eq.get());
    ASSERT_GE (captured.getNumSamples(), numFrames);

    file->process (eq.get(), selected);
    ASSERT_TRUE (waitForActions (*file));
    const auto applied = readAll (*file);

    int changed = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames; ++i)
        {
            const bool inside = selected.contains (i);
            // Exact equality: outside the selection even a rounding difference from passing
            // through the plug-in would fail.
            if (! inside)
                ASSERT_EQ (captured.getSample (c, i), original.getSample (c, i)) << "channel " << c << ", frame " << i;
            ASSERT_EQ (captured.getSample (c, i), applied.getSample (c, i)) << "channel " << c << ", frame " << i;
            changed += inside && captured.getSample (c, i) != original.getSample (c, i) ? 1 : 0;
        }
    // The selection has 60006 frames, and one channel can count no more than that, so a larger
    // count proves that both channels changed.
    EXPECT_GT (changed, selected.getLength());
}
