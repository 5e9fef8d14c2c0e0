/*
 * Streams a document through one rate converter per channel into a first WAV, then reads that file
 * back through the engine and writes a scaled second one. The gain is known only after the whole
 * conversion, because it comes from the peaks the converters gathered; that is why scaling is a
 * separate pass. The first writer must be gone before its file is opened. A failed step is
 * reported with expect, which does not stop the test, so explicit returns guard whatever depends
 * on it.
 */
#include "document/selftest/VSampleTypeConvertSelfTest.h"

#include "document/engine/VAudioEngine.h"
#include "document/VAudioFile.h"
#include "document/storage/VCacheMap.h"
#include "document/conversion/VSincRateConverter.h"
#include "document/conversion/VSweptTestSignal.h"
#include "platform/VPlatform.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int outputBlock = 4096;
constexpr int streamBufferSize = 32768;
constexpr const char* outputStem = "VTestSinc96kTo441_Quality";

/** Waits for a background load; on the message thread the message loop keeps running meanwhile. */
bool waitUntilReady (VAudioFile* file, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (file->getStatus() != statusReady && juce::Time::getMillisecondCounter() < end)
    {
        // Without a message manager, or on another thread, there is no loop to run here and a
        // plain sleep is enough.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil (10);
        else
            juce::Thread::sleep (10);
    }
    return file->getStatus() == statusReady;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, int numChannels)
{
    // FileOutputStream starts at the end of an existing file, so a result of an earlier run would
    // otherwise stay in front of the new one.
    if (file.existsAsFile())
        file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferSize);
    if (stream->failedToOpen())
        return {};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), VSampleTypeConvertSelfTest::targetRate,
                                                                          (unsigned int) numChannels, 32, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

juce::File outputFile (const juce::String& suffix)
{
    // With quality 3 and the suffix "-temp.wav" the name is "VTestSinc96kTo441_Quality3-temp.wav".
    return VPlatform::getDesktopFolder().getChildFile (juce::String (outputStem) + juce::String (VSampleTypeConvertSelfTest::quality) + suffix);
}
} // namespace

VSampleTypeConvertSelfTest::VSampleTypeConvertSelfTest() : juce::UnitTest (testName) {}

VSampleTypeConvertSelfTest& VSampleTypeConvertSelfTest::getInstance()
{
    static VSampleTypeConvertSelfTest instance;
    return instance;
}

juce::File VSampleTypeConvertSelfTest::getFirstOutputFile() { return outputFile ("-temp.wav"); }
juce::File VSampleTypeConvertSelfTest::getSecondOutputFile() { return outputFile (".wav"); }

void VSampleTypeConvertSelfTest::runTest()
{
    beginTest ("Load a file");
    auto* engine = this->engine.load();
    expect (engine != nullptr, "No audio engine to open the files");
    if (engine == nullptr)
        return;

    const auto source = VPlatform::getResourceFolder().getChildFile (VSweptTestSignal::fileName);
    auto* file = source.existsAsFile() ? engine->openFile (source.getFullPathName(), VAudioFileInfo()) : nullptr;
    expect (file != nullptr && waitUntilReady (file, loadTimeoutMs), "Loading failed");
    if (file == nullptr || file->getStatus() != statusReady)
        return;

    const auto numChannels = file->getNumChannels();
    const double sourceRate = file->getSampleRate();
    const auto length = file->getCacheMap().getLength();

    auto writerOne = createWriter (getFirstOutputFile(), numChannels);
    expect (writerOne != nullptr, "Cannot write " + getFirstOutputFile().getFullPathName());
    if (writerOne == nullptr)
        return;

    // A converter carries state from one block to the next, so channels cannot share one.
    juce::OwnedArray<VSincRateConverter> converters;
    for (int c = 0; c < numChannels; ++c)
        converters.add (new VSincRateConverter (sourceRate, targetRate, quality, length));

    // About twice the input that one output block stands for, so the output size is what limits a
    // pass. At a source rate of 96000 Hz, 96000 / 44100 * 4096 * 2 is about 17832.9, cut to 17832
    // frames.
    const int inputBlock = (int) (sourceRate / targetRate * outputBlock * 2);
    juce::AudioBuffer<float> input (numChannels, inputBlock);
    juce::AudioBuffer<float> output (numChannels, outputBlock);
    const auto expected = VSincRateConverter::getConvertedLength (length, sourceRate, targetRate);

    juce::int64 position = 0, written = 0;
    while (position < length)
    {
        // The last block shrinks to the frames that are left; the final argument keeps the
        // allocated memory when the size goes down.
        input.setSize (numChannels, (int) juce::jmin ((juce::int64) inputBlock, length - position), false, false, true);
        input.clear();
        const auto read = (int) file->getCacheMap().readSamples (input, position);
        // A failed read ends the loop early, and the position check after it then reports the
        // mismatch.
        if (read <= 0)
            break;

        int consumed = 0, produced = 0;
        // The counts of the last channel stand for all of them: the converters have equal settings
        // and get equally long input, so they advance together.
        for (int k = 0; k < numChannels; ++k)
            consumed = converters[k]->process (input.getReadPointer (k), read, output.getWritePointer (k), outputBlock, produced);
        writerOne->writeFromAudioSampleBuffer (output, 0, produced);
        written += produced;
        // Moves on by what was consumed, not by what was read: if 17832 frames were read and 9000
        // consumed, the other 8832 are read again in the next pass.
        position += consumed;
    }
    expect (position == length, "Resample read sample num mismatch");

    // All converters were fed alike, so their tails have the same length.
    juce::AudioBuffer<float> tail (numChannels, 0), channelTail (1, 0);
    for (int k = 0; k < numChannels; ++k)
    {
        // Asks for the frames still missing from the converted length, which is what the blocks
        // written so far fall short of it.
        converters[k]->flush (channelTail, expected - written);
        // Existing content is kept while resizing, otherwise the tails copied for earlier channels
        // would be lost.
        tail.setSize (numChannels, channelTail.getNumSamples(), true, true, true);
        tail.copyFrom (k, 0, channelTail, 0, 0, channelTail.getNumSamples());
    }
    writerOne->writeFromAudioSampleBuffer (tail, 0, tail.getNumSamples());
    writerOne->flush();
    // Destroying the writer closes the stream it owns, so the engine opens a finished file.
    writerOne.reset();

    auto* converted = engine->openFile (getFirstOutputFile().getFullPathName(), VAudioFileInfo());
    expect (converted != nullptr && waitUntilReady (converted, loadTimeoutMs), "Loading failed");
    if (converted == nullptr || converted->getStatus() != statusReady)
        return;

    auto writerTwo = createWriter (getSecondOutputFile(), numChannels);
    expect (writerTwo != nullptr, "Cannot write " + getSecondOutputFile().getFullPathName());
    if (writerTwo == nullptr)
        return;

    const auto outputPeak = converters[0]->getOutputPeak();
    // A peak of zero would make the gain a division by zero; in that case no samples are written
    // to the second file.
    if (outputPeak > 0.0f)
    {
        // One gain, taken from the first channel's converter, is applied to all channels, so their
        // balance stays. An input peak of 0.5 and an output peak of 0.4 give 1.25.
        const float gain = converters[0]->getInputPeak() / outputPeak;
        const auto convertedLength = converted->getLength();
        juce::int64 readPosition = 0;
        while (readPosition < convertedLength)
        {
            output.setSize (numChannels, (int) juce::jmin ((juce::int64) outputBlock, convertedLength - readPosition), false, false, true);
            output.clear();
            juce::int64 next = readPosition;
            const auto read = converted->getSamples (output, readPosition, &next);
            if (read <= 0)
                break;
            // Only the frames actually read are scaled and written, which may be fewer than the
            // buffer holds.
            output.applyGain (0, (int) read, gain);
            writerTwo->writeFromAudioSampleBuffer (output, 0, (int) read);
            readPosition += read;
        }
        expect (readPosition == convertedLength, "Scaling read sample num mismatch");
    }
    writerTwo->flush();
}
