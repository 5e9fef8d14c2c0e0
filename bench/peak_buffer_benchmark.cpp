// Builds of the display peak buffer on the 1 h stereo material at the width of a full-HD screen:
// the whole file, 10 s and one frame per column. Each view reports the median wall time per build,
// the building thread's processor time per build ("cpu") and the longest time a probe thread
// waited for the cache map's lock meanwhile ("lock wait": what a build makes the document's other
// users wait; "lock wait idle" is the same probe without builds, the machine's own latency). A
// build from the stored peaks that reads samples fails the case.
#include "BenchSupport.h"

#include "document/engine/VAudioEngine.h"
#include "document/VAudioFile.h"
#include "platform/VMessageBox.h"
#include "ui/editor/VUiPeakBuffer.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

namespace
{
using namespace klangorn::bench;

constexpr int screenColumns = 1920;
constexpr const char* material = "stereo-44k-16bit-1h.wav";

double now()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

VAudioFile& openReady (const juce::File& path)
{
    VMessageBox::setHook ([] (int, const juce::String& title, const juce::String& message) -> bool {
        fail ("message box \"" + title + "\": " + message);
    });
    auto* file = VAudioEngine::getInstance()->openFile (path.getFullPathName());
    if (file == nullptr)
        fail ("cannot open " + path.getFullPathName());
    const auto end = now() + 3600.0;
    while (! (file->getStatus() == statusLoadFailed || (file->getStatus() == statusReady && ! file->hasPendingActions())))
    {
        if (now() > end)
            fail ("timed out loading");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    if (file->getStatus() != statusReady)
        fail ("loading failed: " + path.getFullPathName());
    return *file;
}

/** Waits for the cache map's lock over and over and keeps the longest wait. */
class LockProbe
{
public:
    explicit LockProbe (VAudioFile& f) : file (f), thread ([this] { run(); }) {}
    ~LockProbe()
    {
        stop = true;
        thread.join();
    }
    double longestWaitSeconds() const { return longest.load(); }

private:
    void run()
    {
        while (! stop)
        {
            const auto start = now();
            {
                const juce::ScopedLock sl (file.getCacheMap().getLock());
                const auto waited = now() - start;
                if (waited > longest.load())
                    longest = waited;
            }
            std::this_thread::yield();
        }
    }

    VAudioFile& file;
    std::atomic<bool> stop { false };
    std::atomic<double> longest { 0.0 };
    std::thread thread;
};

/** Times builds of screenColumns columns over [start, start + frames) and reports two rows. */
void buildBenchmark (const Context& ctx, const char* name, juce::int64 viewFrames)
{
    auto& file = openReady (ctx.input (material));
    const auto length = file.getLength();
    const auto frames = viewFrames > 0 ? viewFrames : length;
    // A view in the middle of the file, so neither end is special.
    const double start = viewFrames > 0 ? 0.5 : 0.0;
    const double end = start + (double) frames / (double) length;

    resetPeakMemory();
    const auto readBefore = VUiPeakBuffer::getSampleFramesRead();
    double seconds = 0.0, lockWait = 0.0, idleWait = 0.0;
    {
        // The same probe without builds: what the machine's scheduling alone makes it wait.
        LockProbe probe (file);
        juce::Thread::sleep (300);
        idleWait = probe.longestWaitSeconds();
    }
    {
        LockProbe probe (file);
        seconds = medianSeconds (juce::jmax (ctx.runs, 20), [&] { VUiPeakBuffer::create (screenColumns, start, end, file, length); });
        lockWait = probe.longestWaitSeconds();
    }
    const auto framesRead = VUiPeakBuffer::getSampleFramesRead() - readBefore;
    // Processor time of the building thread: on a loaded machine the wall time also counts
    // the time the thread waited for a core.
    timespec a {}, b {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &a);
    constexpr int cpuRuns = 10;
    for (int i = 0; i < cpuRuns; ++i)
        VUiPeakBuffer::create (screenColumns, start, end, file, length);
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &b);
    const double cpuSeconds = ((double) (b.tv_sec - a.tv_sec) + (double) (b.tv_nsec - a.tv_nsec) / 1e9) / cpuRuns;
    const auto perColumn = (double) frames / screenColumns;
    std::fprintf (stderr, "%s: %.1f frames per column, %lld frames read in all builds\n", name, perColumn,
                  (long long) framesRead);
    if (perColumn >= VUiPeakBuffer::peakColumnThreshold && framesRead != 0)
        fail ("a build from the stored peaks read samples");

    Result r { name };
    r.klangornSeconds = seconds;
    r.peakKiB = peakMemoryKiB();
    report (r);
    Result cpu { juce::String (name) + " cpu" };
    cpu.klangornSeconds = cpuSeconds;
    report (cpu);
    Result lock { juce::String (name) + " lock wait" };
    lock.klangornSeconds = lockWait;
    report (lock);
    Result idle { juce::String (name) + " lock wait idle" };
    idle.klangornSeconds = idleWait;
    report (idle);
}
} // namespace

KLANGORN_BENCHMARK ("ui_peaks_1h_whole_1920")
{
    buildBenchmark (ctx, "ui_peaks_1h_whole_1920", 0);
}

KLANGORN_BENCHMARK ("ui_peaks_1h_10s_1920")
{
    buildBenchmark (ctx, "ui_peaks_1h_10s_1920", 10 * 44100);
}

KLANGORN_BENCHMARK ("ui_peaks_1h_1920frames")
{
    buildBenchmark (ctx, "ui_peaks_1h_1920frames", screenColumns);
}
