#pragma once

#include "dsp/PhaseVocoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Offline only: analyses the hops a stretch of input completes in a phase vocoder on worker
    threads, ahead of the vocoder's synthesis, which stays on the caller's thread and takes the
    analyses in hop order, analysing itself any hop no worker has started yet. The analysis of a
    block depends only on the block, so the vocoder's output is the same bit for bit as without.
    The analyses wait in a ring of a few slots per thread: a worker whose slot is still in use
    waits for the vocoder to take the hop before. Without workers nothing runs ahead.

    Between begin and end the caller feeds the vocoder exactly the samples given to begin, one
    processSample each, and may change its ratios; it must not reset it. */
class AnalysisAhead : private Orbalune::SignalProcessing::PhaseVocoderAnalysisSource
{
public:
    /** workerThreads: helper threads besides the caller's (0: the caller analyses every hop). */
    explicit AnalysisAhead (int workerThreads);
    ~AnalysisAhead() override;

    /** Starts analysing the hops that input[0 ... n) completes and attaches to vocoder. */
    void begin (Orbalune::SignalProcessing::PhaseVocoder& vocoder, const float* input, int n);
    /** Waits for the workers and detaches from the vocoder. */
    void end();

    /** The helper threads for one of numChannels channels run side by side, so that together
        they take about the machine's cores. */
    static int workersPerChannel (int numChannels);

private:
    const Orbalune::SignalProcessing::PhaseVocoderAnalysis* nextAnalysis() override;
    /** Claims and analyses hops until none is left unclaimed. */
    void work (Orbalune::SignalProcessing::PhaseVocoderAnalyser& analyser);
    /** Analyses hop h into its slot once the slot is free; false when stopped first. */
    bool analyse (int h, Orbalune::SignalProcessing::PhaseVocoderAnalyser& analyser);
    /** Whether hop h's slot no longer holds an analysis the vocoder may use (mutex held). */
    bool slotFree (int h) const noexcept;

    int numWorkers;
    Orbalune::SignalProcessing::PhaseVocoder* vocoder = nullptr;
    std::vector<std::unique_ptr<Orbalune::SignalProcessing::PhaseVocoderAnalyser>> analysers; // the caller's last
    const Orbalune::SignalProcessing::PhaseVocoder* analysersMadeFor = nullptr;
    std::vector<std::thread> workers;

    // The blocks: sample j of hop h's block is samples[first + h * hop + j].
    std::vector<float> samples;
    std::int64_t first = 0, hop = 0;
    int numHops = 0;
    std::vector<Orbalune::SignalProcessing::PhaseVocoderAnalysis> results; // hop h in slot h mod size

    std::atomic<int> nextUnclaimed { 0 };
    std::mutex mutex;
    std::condition_variable analysed, taken;
    // Guarded by mutex:
    int numTaken = 0;               // hops handed to the vocoder; the last one's slot is in use
    bool stopping = false;
    std::vector<std::uint8_t> done; // by hop
};
