#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/conversion/VSincRateConverter.h"
#include "document/selftest/VSampleTypeConvertSelfTest.h"
#include "document/conversion/VSweptTestSignal.h"
#include "platform/VPlatform.h"

using namespace klangorn::test;

namespace
{
// The developer's self test runs through the framework's test runner as the program runs it, on
// the build's resource folder, and leaves its two files on the desktop.
TEST (SampleTypeConvertTest, PassesAndWritesBothFiles)
{
    const auto source = VPlatform::getResourceFolder().getChildFile (VSweptTestSignal::fileName);
    ASSERT_TRUE (source.existsAsFile()) << "the build writes " << source.getFullPathName();
    VSampleTypeConvertSelfTest::getFirstOutputFile().deleteFile();
    VSampleTypeConvertSelfTest::getSecondOutputFile().deleteFile();

    VAudioEngine::getInstance();   // the program's engine registers the test and opens its files
    auto& test = VSampleTypeConvertSelfTest::getInstance();
    EXPECT_TRUE (juce::UnitTest::getAllTests().contains (&test));
    EXPECT_EQ (test.getName(), juce::String ("Sample Type Convert Test"));

    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTests ({ &test });
    ASSERT_EQ (runner.getNumResults(), 1);
    EXPECT_EQ (runner.getResult (0)->failures, 0) << runner.getResult (0)->messages.joinIntoString ("\n");
    EXPECT_GE (runner.getResult (0)->passes, 3);

    const auto input = decodeWav (source);
    const auto first = decodeWav (VSampleTypeConvertSelfTest::getFirstOutputFile());
    const auto second = decodeWav (VSampleTypeConvertSelfTest::getSecondOutputFile());
    const auto expectedLength = VSincRateConverter::getConvertedLength (input.getNumSamples(), 96000.0, 44100.0);
    ASSERT_EQ (first.getNumChannels(), 2);
    ASSERT_EQ (first.getNumSamples(), expectedLength);
    ASSERT_EQ (second.getNumSamples(), expectedLength);

    // Written as 32-bit float at 44100 Hz.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (VSampleTypeConvertSelfTest::getFirstOutputFile().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    // Right is -1/2 of left in the source; the conversion keeps that and the channel order.
    for (int i = 0; i < first.getNumSamples(); i += 97)
        ASSERT_NEAR (first.getSample (1, i), -0.5f * first.getSample (0, i), 1e-6f) << i;

    // The sweep's part above 22.05 kHz is filtered out, not folded back into the audio band.
    const auto sweepTimeAt = [] (double frequency) { return std::log (frequency / 20.0) / (std::log (40000.0 / 20.0) / VSweptTestSignal::seconds); };
    const int quietStart = (int) (sweepTimeAt (23000.0) * 44100.0) + 441;
    const int quietEnd = (int) ((VSweptTestSignal::seconds - 0.02) * 44100.0);
    ASSERT_LT (quietStart, quietEnd);
    EXPECT_LT (first.getMagnitude (0, quietStart, quietEnd - quietStart), 1e-6f);
    EXPECT_GT (first.getMagnitude (0, 0, quietStart), 0.45f);

    // The second copy is scaled to the source's peak.
    EXPECT_NEAR (second.getMagnitude (0, 0, second.getNumSamples()), input.getMagnitude (0, 0, input.getNumSamples()), 1e-6f);

    auto* engine = VAudioEngine::getInstance();
    while (engine->getNumFiles() > 0)
        engine->closeFile (engine->getFile (0), VAudioEngineObserver::closeWithoutSaving);
    pumpMessagesUntil ([engine] { return engine->getNumFiles() == 0; }, 10000);
    VAudioEngine::deleteInstance();
}
} // namespace
