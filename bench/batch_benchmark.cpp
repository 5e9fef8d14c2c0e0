// The batch over 16 files of 10 minutes: Klangorn opens them all and runs [Normalize, Export FLAC]
// as one batch, timed from the first open to the last FLAC written, beside sox and flac run over
// the same files with one process pair per CPU. Also reports the most files the batch worked on
// at once, which must be min(allowed CPUs, 16).
#include "processors/core/VAudioProcessorFactory.h"
#include "BenchSupport.h"

#include "batch/VBatchEngine.h"
#include "batch/VExportBatchJob.h"
#include "batch/VNormalizeBatchJob.h"
#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"

#include <iostream>
#include <sys/resource.h>

namespace
{
using namespace klangorn::bench;

constexpr int numFiles = 16;
constexpr int runs = 3;
// The cast on the first factor makes the whole product 64-bit: 10 * 1024^3 is 10,737,418,240,
// which does not fit a 32-bit int.
constexpr juce::int64 bytesNeeded = (juce::int64) 10 * 1024 * 1024 * 1024;

// Walks the indexes downwards so that closing a file cannot shift the ones still to be visited.
// Each file must have finished its pending actions before it is closed, and the short dispatch
// loop at the end lets messages posted by the closing run before the caller goes on.
void closeAll (VAudioEngine& engine)
{
    for (int i = engine.getNumFiles(); --i >= 0;)
        if (auto* file = engine.getFile (i))
        {
            pumpUntil ([file] { return ! file->hasPendingActions(); }, "closing");
            engine.closeFile (file, VAudioEngineObserver::closeWithoutSaving);
        }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

KLANGORN_BENCHMARK ("batch_normalize_flac_16x10min")
{
    const auto input = ctx.input ("stereo-44k-16bit-10min.wav");
    if (ctx.scratch.getBytesFreeOnVolume() < bytesNeeded)
        fail ("needs about 10 GB of free disk in " + ctx.scratch.getFullPathName());

    // Nobody is there to answer a dialog in a headless run, so a message box ends the benchmark.
    // The hook has to be in place before the first file is opened.
    VMessageBox::setHook ([] (int, const juce::String& title, const juce::String& message) -> bool {
        fail ("message box \"" + title + "\": " + message);
    });

    const auto sources = ctx.scratch.getChildFile ("batch-sources");
    const auto klangornOut = ctx.scratch.getChildFile ("batch-klangorn");
    // Lies inside the sources folder, so the peer's shell can write to the relative path out/
    // after its cd, and deleting sources at the end removes it too.
    const auto peerOut = sources.getChildFile ("out");
    sources.createDirectory();
    juce::Array<juce::File> files;
    for (int i = 0; i < numFiles; ++i)
    {
        // Two-digit names, take00.wav to take15.wav. A copy that is already there is used again.
        const auto copy = sources.getChildFile ("take" + juce::String (i).paddedLeft ('0', 2) + ".wav");
        if (! copy.existsAsFile() && ! input.copyFileTo (copy))
            fail ("cannot copy the material to " + copy.getFullPathName());
        files.add (copy);
    }

    auto& engine = *VAudioEngine::getInstance();
    VAudioProcessorFactory processorFactory;
    VBatchEngine batch (engine, processorFactory);
    batch.setProblemReporter ([] (const juce::StringArray& problems) { fail ("batch problems: " + problems.joinIntoString ("; ")); });
    auto normalize = std::make_shared<VNormalizeBatchJob>();
    // Full scale, the level sox --norm aims at by default, so both sides do the same normalizing.
    normalize->targetMaximum = 1.0f;
    batch.addJob (normalize);
    auto flac = std::make_shared<VExportBatchJob>();
    flac->outputFolder = klangornOut;
    flac->outputFormat = VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16);
    batch.addJob (flac);

    int mostInFlight = 0;
    double klangornCpu = 0.0;
    peerOut.createDirectory();
    // The children's CPU time is a running total, so it is read once before the first peer run and
    // subtracted after the last.
    const auto peerCpuBefore = cpuSeconds (RUSAGE_CHILDREN);
    Result r { "batch_normalize_flac_16x10min" };
    interleave (
        r, runs,
        [&]
        {
            // The previous run's documents go first, then its output, so every run starts with no
            // open files and an empty folder.
            closeAll (engine);
            klangornOut.deleteRecursively();
            klangornOut.createDirectory();
            resetPeakMemory();
        },
        [&]
        {
            const auto cpuBefore = cpuSeconds (RUSAGE_SELF);
            // Opening does not wait for the loading to end, so decoding overlaps the batch and is
            // part of the timed work.
            for (auto& file : files)
                if (engine.openFile (file.getFullPathName()) == nullptr)
                    fail ("cannot open " + file.getFullPathName());
            // Files join the batch as they finish loading.
            if (! batch.startBatch())
                fail ("the batch did not start");
            pumpUntil ([&batch] { return ! batch.isRunning(); }, "batch");
            mostInFlight = juce::jmax (mostInFlight, batch.getPeakFilesInFlight());
            klangornCpu += cpuSeconds (RUSAGE_SELF) - cpuBefore;
            r.peakKiB = juce::jmax (r.peakKiB, peakMemoryKiB());
        },
        { { "sh", "-c", "cd '" + sources.getFullPathName() + "' && ls *.wav | xargs -P\"$(nproc)\" -I{} "
                        "sh -c 'sox --norm {} -t wav - | flac -5 -s -f -o out/{}.flac -'" },
          { peerOut } });
    // The last run's documents are still open, because closing otherwise happens only in the setup
    // of the next run.
    closeAll (engine);
    r.peer = "ls *.wav | xargs -P$(nproc) sox --norm | flac -5";

    // On 8 CPUs 8 files are expected at once; on 32 CPUs the 16 files are the limit.
    const int expected = juce::jmin (VBatchEngine::getAllowedCpuCount(), numFiles);
    std::cout << "batch_normalize_flac_16x10min: most files in flight " << mostInFlight << " (expected " << expected << ")"
              << std::endl;
    if (mostInFlight != expected)
        fail ("most files in flight " + juce::String (mostInFlight) + ", expected " + juce::String (expected));

    // CPU time depends far less on what else runs on the machine than wall time does.
    std::cout << "batch_normalize_flac_16x10min: CPU seconds per run " << juce::String (klangornCpu / runs, 1) << " against "
              << juce::String ((cpuSeconds (RUSAGE_CHILDREN) - peerCpuBefore) / runs, 1) << " (peer)" << std::endl;
    report (r);
    sources.deleteRecursively();
    klangornOut.deleteRecursively();
}
