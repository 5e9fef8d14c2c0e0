#include "processors/spectral/AnalysisAhead.h"

#include <algorithm>

using Orbalune::SignalProcessing::PhaseVocoder;
using Orbalune::SignalProcessing::PhaseVocoderAnalyser;
using Orbalune::SignalProcessing::PhaseVocoderAnalysis;

namespace
{
// Beyond a few helpers per channel the sequential synthesis bounds the speed.
constexpr int maximumWorkersPerChannel = 3;
// Enough that a thread rarely waits for a slot; each holds a block's spectrum and peaks.
constexpr int slotsPerThread = 4;
} // namespace

AnalysisAhead::AnalysisAhead (int workerThreads)
    : numWorkers (std::max (0, workerThreads)),
      results ((size_t) (slotsPerThread * (numWorkers + 1)))
{
}

AnalysisAhead::~AnalysisAhead()
{
    end();
}

int AnalysisAhead::workersPerChannel (int numChannels)
{
    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    return std::clamp (cores / std::max (1, numChannels) - 1, 0, maximumWorkersPerChannel);
}

void AnalysisAhead::begin (PhaseVocoder& target, const float* input, int n)
{
    end();
    if (numWorkers == 0)
        return;
    vocoder = &target;
    hop = target.getHopSize();

    // The recent input, then this input: the block ending at input sample e starts at
    // samples[e]. The first hop's block ends at input sample getSamplesToNextHop() - 1.
    const auto history = (std::int64_t) target.getBlockSize() - 1;
    samples.resize ((size_t) (history + n));
    target.getRecentInput (samples.data());
    std::copy (input, input + n, samples.begin() + history);
    first = target.getSamplesToNextHop() - 1;
    numHops = first < n ? (int) ((n - 1 - first) / hop + 1) : 0;

    done.assign ((size_t) numHops, 0);
    nextUnclaimed = 0;
    numTaken = 0;
    stopping = false;

    // Analysers are made like the vocoder's own, so they are made again for another vocoder.
    if (&target != analysersMadeFor)
        analysers.clear();
    analysersMadeFor = &target;
    while ((int) analysers.size() < numWorkers + 1)
        analysers.push_back (target.createAnalyser());
    for (int w = 0; w < std::min (numWorkers, numHops - 1); ++w)
        workers.emplace_back ([this, w] { work (*analysers[(size_t) w]); });
    target.setAnalysisSource (this);
}

void AnalysisAhead::end()
{
    // Normally the vocoder has taken every hop and the workers have run out of hops; otherwise
    // they stop at the next hop or slot.
    nextUnclaimed = numHops;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
    }
    taken.notify_all();
    for (auto& worker : workers)
        worker.join();
    workers.clear();
    if (vocoder != nullptr)
        vocoder->setAnalysisSource (nullptr);
    vocoder = nullptr;
    numHops = 0;
}

bool AnalysisAhead::slotFree (int h) const noexcept
{
    // The slot's last hop, h - size, is released once the vocoder has asked for the hop after it.
    return h - (int) results.size() < std::max (numTaken - 1, 0);
}

bool AnalysisAhead::analyse (int h, PhaseVocoderAnalyser& analyser)
{
    {
        std::unique_lock<std::mutex> lock (mutex);
        taken.wait (lock, [this, h] { return stopping || slotFree (h); });
        if (stopping)
            return false;
    }
    analyser.analyse (samples.data() + first + (std::int64_t) h * hop, results[(size_t) h % results.size()]);
    {
        const std::lock_guard<std::mutex> guard (mutex);
        done[(size_t) h] = 1;
    }
    analysed.notify_all();
    return true;
}

void AnalysisAhead::work (PhaseVocoderAnalyser& analyser)
{
    for (;;)
    {
        const int h = nextUnclaimed.fetch_add (1);
        if (h >= numHops || ! analyse (h, analyser))
            return;
    }
}

const PhaseVocoderAnalysis* AnalysisAhead::nextAnalysis()
{
    int h = 0;
    {
        const std::lock_guard<std::mutex> guard (mutex);
        if (numTaken >= numHops)
            return nullptr;
        h = numTaken++;
    }
    taken.notify_all();

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (done[(size_t) h] != 0)
                return &results[(size_t) h % results.size()];
        }
        // Rather than wait, analyse the next unclaimed hop while its slot is free (it always is
        // for h itself); otherwise wait for h.
        int next = nextUnclaimed.load();
        const int limit = std::min (numHops, h + (int) results.size());
        while (next < limit && ! nextUnclaimed.compare_exchange_weak (next, next + 1))
        {
        }
        if (next < limit)
        {
            analyse (next, *analysers.back());
            continue;
        }
        std::unique_lock<std::mutex> lock (mutex);
        analysed.wait (lock, [this, h] { return done[(size_t) h] != 0; });
        return &results[(size_t) h % results.size()];
    }
}
