/*
 * Checks the engine's load, edit and undo path against a file with known content. The stages of
 * runTest build on one another: the loaded samples become the reference, removing a range changes
 * the length, and undo must bring back both length and samples. Loads and edits finish in the
 * background, so waitUntil comes before each look at their result.
 */
#include "document/selftest/VAudioEngineSelfTest.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/storage/VCacheMap.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int numChannels = 2;
constexpr double sampleRate = 44100.0;

/** A full-scale pattern, different per channel and frame. */
float generated (int channel, int frame)
{
    // Values are whole multiples of 1/32768, the step of a 16-bit sample, from -1 to 32767/32768.
    // Frame 0 gives -1 in channel 0 and -31755/32768 in channel 1; frame 9363 of channel 0 wraps,
    // as 65541 % 65536 is 5.
    return (float) (((frame * 7 + channel * 1013) % 65536) - 32768) / 32768.0f;
}

/** Runs the message loop (or sleeps off it) until the condition holds or the time is up. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
    {
        // Sleeping on the message thread would hold up posted messages, so there the loop runs in
        // 10 ms slices instead.
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm != nullptr && mm->isThisTheMessageThread())
            mm->runDispatchLoopUntil (10);
        else
            juce::Thread::sleep (10);
    }
    // Asked once more, so a condition met during the last slice still counts.
    return condition();
}

bool writeGeneratedFile (const juce::File& file)
{
    // A file output stream appends to an existing file, so old content has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, numChannels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream from here on; until it exists, the unique_ptr deletes the stream
    // on failure.
    stream.release();
    juce::AudioBuffer<float> buffer (numChannels, VAudioEngineSelfTest::numFrames);
    for (int c = 0; c < numChannels; ++c)
        for (int f = 0; f < buffer.getNumSamples(); ++f)
            buffer.setSample (c, f, generated (c, f));
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
/** The document's samples from the start; empty when fewer can be read. */
juce::AudioBuffer<float> readAll (VAudioFile& file)
{
    juce::AudioBuffer<float> samples (numChannels, VAudioEngineSelfTest::numFrames);
    samples.clear();
    if (file.getCacheMap().readSamples (samples, 0) != VAudioEngineSelfTest::numFrames)
        return {};
    return samples;
}

// Returns -1 for different shapes or empty buffers, so two failed readAll calls do not pass as
// equal.
int countMismatches (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels() || a.getNumSamples() == 0)
        return -1;
    int mismatches = 0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int f = 0; f < a.getNumSamples(); ++f)
            mismatches += a.getSample (c, f) != b.getSample (c, f) ? 1 : 0;
    return mismatches;
}
} // namespace

VAudioEngineSelfTest::VAudioEngineSelfTest() : juce::UnitTest (testName) {}

VAudioEngineSelfTest& VAudioEngineSelfTest::getInstance()
{
    static VAudioEngineSelfTest instance;
    return instance;
}

void VAudioEngineSelfTest::runTest()
{
    beginTest ("Open a generated file");
    auto* engine = this->engine.load();
    expect (engine != nullptr, "No audio engine to open the file");
    if (engine == nullptr)
        return;

    const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("VAudioEngineTest", ".wav", false);
    expect (writeGeneratedFile (path), "Cannot write " + path.getFullPathName());
    auto* file = engine->openFile (path.getFullPathName(), VAudioFileInfo());
    // Dereferences file, so it may run only after the null checks below.
    const auto idle = [file] { return file->getStatus() == statusReady && ! file->hasPendingActions(); };
    expect (file != nullptr && waitUntil (idle, actionTimeoutMs), "Loading failed");
    if (file == nullptr || ! idle())
    {
        path.deleteFile();
        return;
    }
    expectEquals (file->getLength(), (juce::int64) numFrames);
    const auto loaded = readAll (*file);
    // The level check rules out a silent reference, against which a silent result after undo would
    // match.
    expect (loaded.getNumSamples() == numFrames && loaded.getMagnitude (0, numFrames) > 0.5f, "The loaded samples cannot be read");

    beginTest ("Remove a range");
    // Removes frames 11025 up to but not including 22050, which leaves 44100 - 11025 = 33075. The
    // wait includes the length, so an idle document of the old length does not pass.
    file->removeRange ({ numFrames / 4, numFrames / 2 });
    expect (waitUntil ([&] { return idle() && file->getLength() == numFrames - numFrames / 4; }, actionTimeoutMs),
            "The range was not removed");

    beginTest ("Undo restores every sample");
    expect (file->undo(), "Nothing to undo");
    expect (waitUntil ([&] { return idle() && file->getLength() == numFrames; }, actionTimeoutMs), "Undo did not restore the length");
    expectEquals (countMismatches (readAll (*file), loaded), 0, "samples differ from the loaded ones after undo");

    engine->closeFile (file, VAudioEngineObserver::closeWithoutSaving);
    path.deleteFile();
}
