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

TEST (VExternalProcessorPlayback, ThreeBandEqIsPreviewedOnTheDeviceAndAppliedWithAnExactUndo)
{
    const auto eqFile = findInstalledPlugin ("3BandEQ-vst.so");
    KLANGORN_REQUIRE_PLUGIN (eqFile);

    constexpr int blockSize = 512;
    constexpr int numFrames = 3 * 44100;
    ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
    auto& options = VTestAudioDevice::getDefaultOptions();
    options = {};
    options.startPaused = true;
    options.bufferSizes = { blockSize };
    options.captureCapacity = 5 * 44100;

    auto* engine = VAudioEngine::getInstance();
    auto* device = dynamic_cast<VTestAudioDevice*> (engine->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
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
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }, 5000));
    runBlocksPaced (*device, numFrames / blockSize + 2);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); }));
    EXPECT_TRUE (eq->isPrepared());
    EXPECT_FALSE (eq->isBypassed());
    const auto captured = device->getCapturedOutput();
    ASSERT_GE (captured.getNumSamples(), numFrames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numFrames - 1; ++i)
            ASSERT_NEAR (captured.getSample (c, i), original.getSample (c, i), 1.0e-5f) << c << " " << i;
    engine->getMainTrack()->removeProcessor (eq.get());

    // Apply with the bass cut hard, then undo to the same bits.
    eq->getProcessor()->getParameters()[0]->setValue (0.0f);
    file->process (eq.get(), { 0, numFrames });
    ASSERT_TRUE (waitForActions (*file));
    const auto applied = readAll (*file);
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

    eq = nullptr;
    VAudioEngine::deleteInstance();
    klangorn::test::useTestAudioDeviceByDefault();
    VTestAudioDevice::getDefaultOptions() = {};
}
