// Helpers for the benchmarks. A benchmark file registers cases with KLANGORN_BENCHMARK; the
// shared main runs one case per process (so its peak memory is its own) and each case reports one
// line: Klangorn's median time, the peer tool's median time on the same input, and Klangorn's
// peak resident memory while it ran.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

struct Result
{
    juce::String name;
    double klangornSeconds = 0.0;
    juce::String peer;        ///< the peer's command line as a user would type it; empty: no peer
    double peerSeconds = 0.0;
    juce::int64 peakKiB = 0;  ///< Klangorn's peak resident memory during its runs
    juce::int64 peerPeakKiB = 0;
};

/** Median wall time in seconds of `run` over `runs` runs; `prepare` runs untimed before each. */
double medianSeconds (int runs, const std::function<void()>& run, const std::function<void()>& prepare = {});

/** Median wall time of a command (stdout and stderr discarded) over `runs` runs, and its largest
    peak resident memory in KiB. Fails the case when the command fails. */
double medianCommandSeconds (int runs, const juce::StringArray& command, juce::int64* peakKiB = nullptr);

/** Starts measuring this process's peak resident memory afresh (Linux clear_refs). */
void resetPeakMemory();
/** Peak resident memory in KiB since the last reset (VmHWM). */
juce::int64 peakMemoryKiB();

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
