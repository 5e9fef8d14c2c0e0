/*
 * Checks two things that depend on parts being connected: that creating the engine makes the
 * sample type self test known to JUCE, and that saving a document in another format really
 * converts it, judged by reading the written file back.
 */
#include "AudioFixtures.h"
#include "DocumentTestHelpers.h"

#include "document/engine/VAudioEngine.h"
#include "document/selftest/VSampleTypeConvertSelfTest.h"
#include "document/conversion/VSincRateConverter.h"

using namespace klangorn::test;

TEST (VAudioEngineWiring, EngineRegistersTheSelfTestAndSaveAsConverts)
{
    // Called only for its side effect: creating the engine is what should put the test into JUCE's
    // global list.
    VAudioEngine::getInstance();

    bool registered = false;
    for (auto* test : juce::UnitTest::getAllTests())
        registered = registered || test->getName() == VSampleTypeConvertSelfTest::testName;
    EXPECT_TRUE (registered);

    // A save as at another rate and channel count runs the conversion before writing.
    TempFolder temp;
    const auto source = temp["source.wav"];
    constexpr juce::int64 frames = 44100;
    ASSERT_TRUE (writeSineWav (source, 44100.0, 2, 16, frames));
    VAudioFile file (source.getFullPathName());
    file.load();
    ASSERT_TRUE (waitForActions (file));
    ASSERT_EQ (file.getStatus(), statusReady);

    // One second of 44100 Hz stereo becomes 48000 Hz mono, about 48000 frames; the exact count
    // expected below comes from the converter's own length formula.
    VAudioFileInfo target;
    target.codec = codecPCM;
    target.format = formatWAV;
    target.sampleRate = 48000;
    target.numChannels = 1;
    target.bitsPerSample = 16;
    const auto output = temp["converted.wav"];
    file.saveAs (output.getFullPathName(), target, conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (file));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, VSincRateConverter::getConvertedLength (frames, 44100.0, 48000.0));
    // After the save as, the open document itself reports the new rate.
    EXPECT_EQ (file.getInfo().sampleRate, 48000);

    VAudioEngine::deleteInstance();
}
