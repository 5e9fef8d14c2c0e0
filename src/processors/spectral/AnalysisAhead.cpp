#include "processors/spectral/AnalysisAhead.h"

#include <algorithm>

using Orbalune::SignalProcessing::PhaseVocoder;
using Orbalune::SignalProcessing::PhaseVocoderAnalyser;
using Orbalune::SignalProcessing::PhaseVocoderAnalysis;

namespace
{
// Beyond a few helpers per channel the sequential synthesis bounds the speed.
constexpr int maximumWorkersPerChannel = 3;
} // namespace

AnalysisAhead::AnalysisAhead (int workerThreads)
    : numWorkers (std::max (0, workerThreads))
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
    vocoder = &target;
    blockLength = (std::int64_t) target.getBlockSize();
    hop = target.getHopSize();

    // The recent input, then this input: the first hop's block ends at input sample
    // getSamplesToNextHop() - 1.
    const auto history = blockLength - 1;
    samples.resize ((size_t) (history + n));
    target.getRecentInput (samples.data());
    std::copy (input, input + n, samples.begin() + history);
    const auto firstEnd = target.getSamplesToNextHop() - 1;
    first = firstEnd + history - (blockLength - 1);
    numHops = firstEnd < n ? (int) ((n - 1 - firstEnd) / hop + 1) : 0;

    if (results.size() < (size_t) numHops)
        results.resize ((size_t) numHops);
    done.assign ((size_t) numHops, 0);
    nextUnclaimed = 0;
    nextToTake = 0;

    while ((int) analysers.size() < numWorkers + 1)
        analysers.push_back (target.createAnalyser());
    for (int w = 0; w < std::min (numWorkers, numHops - 1); ++w)
        workers.emplace_back ([this, w] { work (*analysers[(size_t) w]); });
    target.setAnalysisSource (this);
}

void AnalysisAhead::end()
{
    // Every hop is claimed once the caller has taken them all; a worker still busy finishes its own.
    nextUnclaimed = numHops;
    for (auto& worker : workers)
        worker.join();
    workers.clear();
    if (vocoder != nullptr)
        vocoder->setAnalysisSource (nullptr);
    vocoder = nullptr;
    numHops = 0;
}

bool AnalysisAhead::analyseNext (PhaseVocoderAnalyser& analyser)
{
    const int h = nextUnclaimed.fetch_add (1);
    if (h >= numHops)
        return false;
    analyser.analyse (samples.data() + first + (std::int64_t) h * hop, results[(size_t) h]);
    {
        const std::lock_guard<std::mutex> guard (mutex);
        done[(size_t) h] = 1;
    }
    analysed.notify_all();
    return true;
}

void AnalysisAhead::work (PhaseVocoderAnalyser& analyser)
{
    while (analyseNext (analyser))
    {
    }
}

const PhaseVocoderAnalysis* AnalysisAhead::nextAnalysis()
{
    if (nextToTake >= numHops)
        return nullptr;
    const auto h = (size_t) nextToTake++;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (done[h] != 0)
                return &results[h];
        }
        // Rather than wait, analyse a hop no one has started; when all are taken, wait for h.
        if (! analyseNext (*analysers.back()))
        {
            std::unique_lock<std::mutex> lock (mutex);
            analysed.wait (lock, [this, h] { return done[h] != 0; });
            return &results[h];
        }
    }
}
