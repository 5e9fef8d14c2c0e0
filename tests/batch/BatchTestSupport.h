/*
 * Gives a batch test its engine, temporary WAV documents and a batch to run on them. The batch has
 * to exist before addNormalize, addExport or waitForBatchEnd is called, as these work on the
 * stored one. Jobs are added and documents opened around that, then the test starts the run
 * itself. TearDown goes the other way: batch, pending document actions, engine.
 */
#pragma once

#include "DocumentTestHelpers.h"
#include "TestProcessorFactory.h"

#include "batch/VBatchEngine.h"
#include "batch/VExportBatchJob.h"
#include "batch/VNormalizeBatchJob.h"
#include "batch/VProcessorBatchJob.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"

namespace klangorn::test
{
/** A fresh engine per test, documents written into a private folder, and a batch engine whose
    problem reports are recorded instead of shown. */
class BatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VAudioEngine::deleteInstance();
        engine = VAudioEngine::getInstance();
    }

    void TearDown() override
    {
        batch.reset();
        // A test may have deleted the engine itself, so this looks for one without creating it
        // just to tear it down.
        if (auto* current = VAudioEngine::getInstanceWithoutCreating())
            for (int i = current->getNumFiles(); --i >= 0;)
                if (auto* file = current->getFile (i))
                    waitForActionsQuietly (*file);
        VAudioEngine::deleteInstance();
    }

    VBatchEngine& makeBatch (int maxFiles = 8)
    {
        // A second call replaces the batch: references from an earlier call are no longer valid
        // and jobs must be added anew, while reports keeps its entries.
        batch = std::make_unique<VBatchEngine> (*VAudioEngine::getInstance(), processorFactory(), maxFiles);
        batch->setProblemReporter ([this] (const juce::StringArray& lines) { reports.add (lines.joinIntoString ("\n")); });
        return *batch;
    }

    /** A stereo 16-bit WAV of the given peak, opened and loaded. */
    VAudioFile* openDocument (const juce::String& name, int numFrames = 20000, double sampleRate = 44100.0,
                              float peak = 0.5f, bool wait = true)
    {
        auto wav = folder[name];
        wav.getParentDirectory().createDirectory();
        // Channel 0 first reaches the peak near i = 156, where sin (1.57) is almost 1, and channel
        // 1 at about half that; a much shorter file would stay below it.
        EXPECT_TRUE (writeWav (wav, 2, sampleRate, 16, numFrames,
                               [peak] (int channel, int i) { return peak * (float) std::sin (0.01 * (i + 1) * (channel + 1)); }));
        auto* file = engine->openFile (wav.getFullPathName());
        if (file != nullptr && wait)
            EXPECT_TRUE (waitForActions (*file));
        return file;
    }

    bool waitForBatchEnd (int timeoutMs = 60000)
    {
        return pumpMessagesUntil ([this] { return ! batch->isRunning(); }, timeoutMs);
    }

    std::shared_ptr<VNormalizeBatchJob> addNormalize (float target = 1.0f)
    {
        auto job = std::make_shared<VNormalizeBatchJob>();
        job->channelIndependent = false;
        job->targetMaximum = target;
        batch->addJob (job);
        return job;
    }

    std::shared_ptr<VExportBatchJob> addExport (const juce::File& outputFolder, const juce::String& suffix,
                                                int sampleRate = 44100, int bitsPerSample = 0)
    {
        auto job = std::make_shared<VExportBatchJob>();
        // Created here, so a test that wants the folder missing deletes it after this call.
        outputFolder.createDirectory();
        job->outputFolder = outputFolder;
        job->fileSuffix = suffix;
        job->outputFormat = VAudioFileInfo::make (codecPCM, formatWAV, sampleRate, 2, bitsPerSample);
        batch->addJob (job);
        return job;
    }

    static float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        // An empty buffer returns this 0; channels peaking at 0.5 and -0.7 give 0.7.
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        return peak;
    }

    TempFolder folder;
    VAudioEngine* engine = nullptr;
    std::unique_ptr<VBatchEngine> batch;
    // One entry per report with its lines joined, so size() counts reports, not problems.
    juce::StringArray reports;
};
} // namespace klangorn::test
