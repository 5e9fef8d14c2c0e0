// The playback track on its own: buffer sizes for the device and the document, the order of its
// chain, and applying a processor to the document.

#include "EditTestHelpers.h"
#include "EngineTestSupport.h"

#include "processors/core/VAudioProcessor.h"
#include "processors/effects/VAmplification.h"

#include <cstdlib>

using namespace klangorn::test;

namespace
{
// Works on the main track of the shared engine, so whatever a test adds to the chain or the device
// options has to be undone before the next test.
class TrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv (VTestAudioDeviceType::environmentVariable, "44100", 1);
        VTestAudioDevice::getDefaultOptions().startPaused = true;
        engine = VAudioEngine::getInstance();
        track = engine->getMainTrack();
        ASSERT_NE (track, nullptr);
    }
    // GoogleTest calls this even after a failed ASSERT, so the changed options do not reach later
    // tests.
    void TearDown() override
    {
        klangorn::test::useTestAudioDeviceByDefault();
        VTestAudioDevice::getDefaultOptions() = {};
    }

    VAudioFile* openDocument (double sampleRate, int numFrames) { return openTestDocument (folder, sampleRate, numFrames); }

    TempFolder folder;
    VAudioEngine* engine = nullptr;
    VAudioTrack* track = nullptr;
};

struct PrepareCase
{
    double documentRate, deviceRate;
    int blockSize;
    // Expected staging size in document frames, the amount read from the document to fill one
    // device block.
    int stagingLength;
};
} // namespace

TEST_F (TrackTest, PlaybackStagingHoldsOneBlockAtEqualRatesAndMoreWhenConverting)
{
    // Converting needs blockSize * documentRate / deviceRate frames, rounded up, plus 2. For 44100
    // on 48000 that is 512 * 44100 / 48000 = 470.4, so 471 + 2 = 473. Equal rates need exactly the
    // block, with nothing added.
    const PrepareCase cases[] = {
        { 44100.0, 44100.0, 512, 512 },
        { 44100.0, 48000.0, 512, 473 },     // ceil (470.4) + 2
        { 96000.0, 44100.0, 512, 1117 },    // ceil (1114.6) + 2: several blocks per callback
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.documentRate) + " on " + juce::String (c.deviceRate));
        auto* file = openDocument (c.documentRate, 1000);
        ASSERT_NE (file, nullptr);
        // The document has to be current before prepare(), because the expected lengths depend on
        // its sample rate as well as the device's.
        engine->setCurrentFile (file);
        track->prepare (c.deviceRate, c.blockSize, 2);
        EXPECT_EQ (track->getStagingLength(), c.stagingLength);
        // The disk buffer holds three seconds counted at the document's rate, whatever the device
        // runs at: 132300 frames at 44100 Hz, 288000 at 96000 Hz.
        EXPECT_EQ (track->getDiskBufferLength(), (int) (3.0 * c.documentRate));
        EXPECT_EQ (track->getDeviceSampleRate(), c.deviceRate);
    }
}

TEST_F (TrackTest, ApplyingAProcessorProcessesTheSelectionOrTheWholeDocument)
{
    // The empty range stands for no selection, in which case the whole document is processed.
    const juce::Range<juce::int64> selections[] = { { 100, 300 }, {} };
    for (const auto& selection : selections)
    {
        SCOPED_TRACE (juce::String (selection.getStart()) + ".." + juce::String (selection.getEnd()));
        auto* file = openDocument (44100.0, 1000);
        ASSERT_NE (file, nullptr);
        engine->setCurrentFile (file);
        if (! selection.isEmpty())
            file->setSelection (selection);
        const auto before = readAll (*file);

        auto* amplification = new VAmplification();
        // Both parameters get the same value, so the gain read for index 0 below also holds for
        // the channel 1 samples that are compared.
        amplification->setParameter (0, 66.0f / 78.0f);
        amplification->setParameter (1, 66.0f / 78.0f);
        VAudioProcessor::Ptr processor (new VAudioProcessor (amplification, "com.quellmooraudio.processor.Amplification"));
        track->applyProcessor (processor);
        // The samples may be read back only once the document's pending actions are done.
        ASSERT_TRUE (waitForActions (*file));

        const auto after = readAll (*file);
        ASSERT_EQ (after.getNumSamples(), 1000);
        const auto processed = selection.isEmpty() ? juce::Range<juce::int64> (0, 1000) : selection;
        const float gain = amplification->getGain (0);
        // A gain clearly above 1 makes sure that a processor that changed nothing cannot pass the
        // comparison below.
        EXPECT_GT (gain, 1.5f);
        // Away from the crossfaded edges the frames are scaled; outside the range they are untouched.
        for (int i = 0; i < 1000; ++i)
        {
            // The end of a range is exclusive, so for 100..300 frame 300 must be unchanged. A
            // quarter of the length is left unchecked at each edge: 50 frames here, which leaves
            // 150 to 249 to be compared with the gain, and 250 to 749 for the whole document.
            if (! processed.contains (i))
                ASSERT_EQ (after.getSample (1, i), before.getSample (1, i)) << i;
            else if (i >= processed.getStart() + processed.getLength() / 4 && i < processed.getEnd() - processed.getLength() / 4)
                ASSERT_FLOAT_EQ (after.getSample (1, i), before.getSample (1, i) * gain) << i;
        }
        engine->closeFile (file, VAudioEngineObserver::closeAllWithoutSaving);
    }
}

TEST_F (TrackTest, ProcessorsAddedAfterAMeterRunBeforeIt)
{
    // A processor that can be told apart by its name alone, so that the chain's order can be
    // compared as one string.
    struct Named : TestActionProcessor
    {
        explicit Named (const char* n) : name (n) {}
        juce::String getName() const override { return name; }
        juce::String name;
    };
    const auto order = [this]
    {
        juce::StringArray names;
        for (int i = 0; i < track->getNumProcessors(); ++i)
            names.add (track->getProcessor (i)->getName());
        return names.joinIntoString (" ");
    };
    VActionProcessor::Ptr meter (new Named ("meter")), a (new Named ("a")), b (new Named ("b")), c (new Named ("c"));
    // order() lists the entire chain, so the expected strings hold only if it starts empty.
    const int before = track->getNumProcessors();
    ASSERT_EQ (before, 0);

    track->addProcessor (meter, VAudioTrack::Placement::meter);
    track->addProcessor (a);
    track->addProcessor (b);
    EXPECT_EQ (order(), "a b meter");
    // Adding a processor again does not restore its old place: it goes behind b, but still in
    // front of the meter.
    track->removeProcessor (a.get());
    track->addProcessor (a);
    EXPECT_EQ (order(), "b a meter");

    // Without its meter the chain takes processors at its end again.
    track->removeProcessor (meter.get());
    track->addProcessor (c);
    EXPECT_EQ (order(), "b a c");
    for (auto* p : { a.get(), b.get(), c.get() })
        track->removeProcessor (p);
    EXPECT_EQ (track->getNumProcessors(), 0);
}
