// Helpers for the benchmarks. A benchmark file registers cases with KLANGORN_BENCHMARK; the
// shared main runs one case per process (so its peak memory is its own) and each case reports one
// line: Klangorn's time, the peer tool's time on the same input, both as median and range over
// runs taken in turn (A B A B ...), the median and range of the ratio pair by pair, and Klangorn's
// peak resident memory while it ran.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace klangorn::bench
{
struct Context
{
    juce::File material; ///< generated input files (scripts/bench.sh makes them)
    juce::File scratch;  ///< an empty folder for outputs, removed afterwards
    int runs = 5;

    /** A material file; the case fails when it is missing. */
    juce::File input (const juce::String& name) const;
};

/** Median, smallest and largest of a set of figures. */
struct Spread
{
    double median = 0.0, minimum = 0.0, maximum = 0.0;

    static Spread of (std::vector<double> values);
};

struct Result
{
    juce::String name;
    double klangornSeconds = 0.0;
    juce::String peer;        ///< the peer's command line as a user would type it; empty: no peer
    double peerSeconds = 0.0;
    juce::int64 peakKiB = 0;  ///< Klangorn's peak resident memory during its runs
    juce::int64 peerPeakKiB = 0;
    // Ranges over the runs; left empty (all 0) by cases that time one side only.
    Spread klangornRange, peerRange;
    Spread ratio;             ///< Klangorn's time ÷ the peer's, pair by pair
};

/** Median wall time in seconds of `run` over `runs` runs; `prepare` runs untimed before each. */
double medianSeconds (int runs, const std::function<void()>& run, const std::function<void()>& prepare = {});

/** A command-line peer: its arguments and what it writes, deleted (untimed) before each of its
    runs: a file is deleted, a folder emptied. The last run's outputs are left for the case. */
struct PeerCommand
{
    juce::StringArray command;
    juce::Array<juce::File> outputs;
};

/** Klangorn's run and the peer's, in turn (A B A B ...) for `runs` pairs: `prepare` (untimed)
    readies each Klangorn run and removes what the previous one wrote, the peer's outputs are
    deleted before each peer run. Fills the result's times (medians), ranges and ratios, and the
    peer's peak memory. Fails the case when the peer fails. */
void interleave (Result& result, int runs, const std::function<void()>& prepare, const std::function<void()>& run,
                 const PeerCommand& peer);

/** As interleave, with an in-process peer: both sides are functions. */
void interleave (Result& result, int runs, const std::function<void()>& prepare, const std::function<void()>& run,
                 const std::function<void()>& preparePeer, const std::function<void()>& runPeer);

/** Starts measuring this process's peak resident memory afresh (Linux clear_refs). */
void resetPeakMemory();
/** Peak resident memory in KiB since the last reset (VmHWM). */
juce::int64 peakMemoryKiB();

/** User and system CPU seconds of this process (all its threads) with RUSAGE_SELF, or of its
    waited-for children (the peers) with RUSAGE_CHILDREN. */
double cpuSeconds (int who);

/** Delivers messages until the condition holds; the case fails after an hour. */
void pumpUntil (const std::function<bool()>& done, const char* what);

/** Prints the result line scripts/bench.sh collects. */
void report (const Result& result);

/** Ends the case with an error message and a non-zero exit code. */
[[noreturn]] void fail (const juce::String& message);

using Case = std::function<void (const Context&)>;
struct Registration
{
    Registration (const char* name, Case body);
};
} // namespace klangorn::bench

#define KLANGORN_BENCH_JOIN2(a, b) a##b
#define KLANGORN_BENCH_JOIN(a, b) KLANGORN_BENCH_JOIN2 (a, b)
/** Defines a benchmark case: KLANGORN_BENCHMARK ("open_1h") { ... uses ctx ... } */
#define KLANGORN_BENCHMARK(name)                                                                  \
    static void KLANGORN_BENCH_JOIN (benchCase, __LINE__) (const klangorn::bench::Context&);     \
    static const klangorn::bench::Registration KLANGORN_BENCH_JOIN (benchRegistration, __LINE__) ( \
        name, &KLANGORN_BENCH_JOIN (benchCase, __LINE__));                                        \
    static void KLANGORN_BENCH_JOIN (benchCase, __LINE__) ([[maybe_unused]] const klangorn::bench::Context& ctx)
