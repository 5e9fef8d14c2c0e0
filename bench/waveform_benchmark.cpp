// The waveform view at the width of a full-HD screen over the 1 h stereo material: a frame is a
// visible-range change (the peak buffer and both images) plus painting the view into an image.
// Cases: the whole file, a 10 s region and sample level (480 frames), each shown again and
// scrolled step by step. Prints milliseconds per frame (median), frames per second against the
// 60 fps target and the sample frames read per frame; fails when a case misses 16 ms or when a
// view of 100 frames per column or more reads samples.
//   klangorn_bench_waveform_benchmark [MATERIAL_FOLDER]   (else $KLANGORN_BENCH_MATERIAL)
#include "processors/core/VAudioProcessorFactory.h"
#include "BenchSupport.h"

#include "document/VAudioFile.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "platform/VMessageBox.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VProcessorOpener.h"
#include "ui/commands/VUiContext.h"
#include "ui/editor/VAudioThumbnailView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int viewWidth = 1920;
constexpr int viewHeight = 300;
constexpr int framesPerCase = 60;
// About 16.67 ms, the time one frame has at 60 fps.
constexpr double frameBudgetMs = 1000.0 / 60.0;
constexpr const char* material = "stereo-44k-16bit-1h.wav";

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The range manager needs an owner; this one ignores the updates, since the benchmark sets the
// view's range directly.
struct NoOwner : VRangeUpdateManager::Owner
{
    void applyRangeUpdate (const VRangeUpdateManager::RangeUpdate&) override {}
};

// One way of looking at the file. Positions are fractions of the file's length, so 0.5 starts in
// the middle whatever the file's duration.
struct Case
{
    const char* name;
    double start;        // file fraction of the first frame's start
    double length;       // visible length, as a fraction
    double step;         // moved per frame (0: the same range, rebuilt)
};

struct Row
{
    juce::String name;
    double framesPerColumn = 0.0;
    double msPerFrame = 0.0;
    juce::int64 samplesPerFrame = 0;
};

// Shows framesPerCase ranges one after another and times each range change together with its
// painting. The canvas is reused, so allocating it is not part of the figures.
Row runCase (VAudioThumbnailView& view, VAudioFile& file, const Case& c, juce::Image& canvas)
{
    const auto length = (double) file.getLength();
    std::vector<double> times;
    // The counter belongs to the class, not to this view, so the difference across the loop is
    // what counts.
    const auto readBefore = VUiPeakBuffer::getSampleFramesRead();
    double start = c.start;
    for (int i = 0; i < framesPerCase; ++i)
    {
        const juce::Range<double> range (start, start + c.length);
        const double t0 = nowMs();
        // With step 0 the start never changes, so the exact comparison holds from the second frame
        // on at the latest, and the peaks are rebuilt explicitly to make the frame do the work of
        // a change.
        if (range == view.getVisibleRange())
            view.updatePeakBuffer (false);   // the same range again: rebuilt as a change would
        else
            view.setVisibleRange (range);
        {
            // The Graphics object lives in its own block so that it is finished before the clock
            // is read.
            juce::Graphics g (canvas);
            view.paintEntireComponent (g, true);
        }
        times.push_back (nowMs() - t0);
        start += c.step;
        // Scrolling starts over before the view would pass the file's end. For length 0.9 and step
        // 0.009 the starts run from 0 to 0.099, twelve positions; the next, 0.108, would end at
        // 1.008 and goes back to 0.
        if (start + c.length > 1.0)
            start = c.start;
    }
    std::sort (times.begin(), times.end());
    Row row;
    row.name = c.name;
    // 480 visible frames over 1920 columns give 0.25; ten seconds at 44.1 kHz give about 230.
    row.framesPerColumn = c.length * length / viewWidth;
    // The median keeps a few slow frames, such as the first, from deciding the result. With 60
    // times it is the upper of the two middle values.
    row.msPerFrame = times[times.size() / 2];
    row.samplesPerFrame = (VUiPeakBuffer::getSampleFramesRead() - readBefore) / framesPerCase;
    return row;
}

int run (const juce::File& folder)
{
    // Puts the text of message boxes on stderr, where a run without a user can show it, and
    // answers each with true.
    VMessageBox::setHook ([] (int, const juce::String& title, const juce::String& message) -> bool {
        std::fprintf (stderr, "message box \"%s\": %s\n", title.toRawUTF8(), message.toRawUTF8());
        return true;
    });
    const auto path = folder.getChildFile (material);
    if (! path.existsAsFile())
    {
        std::fprintf (stderr, "missing %s (scripts/bench.sh generates it)\n", path.getFullPathName().toRawUTF8());
        return 1;
    }
    auto* file = VAudioEngine::getInstance()->openFile (path.getFullPathName());
    const double deadline = nowMs() + 3600.0 * 1000.0;
    // Loading goes on while messages are delivered, so the loop pumps them until the file is ready
    // with no actions pending, has failed, or an hour has passed.
    while (file != nullptr && file->getStatus() != statusLoadFailed
           && ! (file->getStatus() == statusReady && ! file->hasPendingActions()) && nowMs() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    if (file == nullptr || file->getStatus() != statusReady)
    {
        std::fprintf (stderr, "cannot open %s\n", path.getFullPathName().toRawUTF8());
        return 1;
    }

    // The objects below refer to those above them, so the order matters: they are destroyed in
    // reverse, the view before its manager and the manager before the context and owner.
    NoOwner owner;
    auto& engine = *VAudioEngine::getInstance();
    VMenuCommands commands (*VSettings::getInstance());
    VAudioProcessorFactory processorFactory;
    VFileOpener fileOpener (engine);
    VProcessorOpener processorOpener (processorFactory);
    VUiContext context { engine, commands.settings, commands, processorFactory, fileOpener, processorOpener };
    VRangeUpdateManager manager (owner, context);
    VAudioThumbnailView view (manager);
    view.setBounds (0, 0, viewWidth, viewHeight);
    view.setAudioFile (file);
    juce::Image canvas (juce::Image::ARGB, viewWidth, viewHeight, true);

    const double seconds = (double) file->getLength() / file->getSampleRate();
    // Turns durations into fractions: in a one-hour file ten seconds are 10 / 3600, about 0.0028.
    const double tenSeconds = 10.0 / seconds;
    const double sampleLevel = 480.0 / (double) file->getLength();
    const Case cases[] = {
        { "whole file", 0.0, 1.0, 0.0 },
        { "whole file, scroll steps", 0.0, 0.9, 0.009 },
        { "10 s", 0.5, tenSeconds, 0.0 },
        { "10 s, scroll steps", 0.5, tenSeconds, tenSeconds * 0.1 },
        { "sample level (480 frames)", 0.5, sampleLevel, 0.0 },
        { "sample level, scroll steps", 0.5, sampleLevel, sampleLevel * 0.1 },
    };

    bool ok = true;
    std::printf ("%-28s %12s %10s %8s %8s %16s\n", "case (1920 px)", "frames/col", "ms/frame", "fps", "vs 60", "samples/frame");
    for (const auto& c : cases)
    {
        const auto row = runCase (view, *file, c, canvas);
        const double fps = 1000.0 / row.msPerFrame;
        std::printf ("%-28s %12.2f %10.3f %8.0f %7.1fx %16lld\n", row.name.toRawUTF8(), row.framesPerColumn,
                     row.msPerFrame, fps, fps / 60.0, (long long) row.samplesPerFrame);
        // A miss is recorded and the remaining cases still run, so one run prints the whole table.
        if (row.msPerFrame >= frameBudgetMs)
        {
            std::printf ("  FAIL: %s takes %.3f ms, over the %.1f ms of a frame at 60 fps\n", row.name.toRawUTF8(),
                         row.msPerFrame, frameBudgetMs);
            ok = false;
        }
        // From this many frames per column on, the view has to draw from stored peaks, so even one
        // sample frame read per frame on average fails the case.
        if (row.framesPerColumn >= VUiPeakBuffer::peakColumnThreshold && row.samplesPerFrame != 0)
        {
            std::printf ("  FAIL: %s read samples at %.0f frames per column\n", row.name.toRawUTF8(), row.framesPerColumn);
            ok = false;
        }
    }
    // The view lets go of the file before the engine closes it.
    view.setAudioFile (nullptr);
    VAudioEngine::getInstance()->closeAllFiles();
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // A folder on the command line wins over the environment variable.
    const juce::String folder = argc > 1 ? juce::String (argv[1]) : juce::SystemStats::getEnvironmentVariable ("KLANGORN_BENCH_MATERIAL", {});
    if (folder.isEmpty())
    {
        std::fprintf (stderr, "usage: %s MATERIAL_FOLDER (or set KLANGORN_BENCH_MATERIAL)\n", argv[0]);
        return 2;
    }
    // A private settings folder, so no user settings take part.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("klangorn-bench-waveform", {}, false);
    home.createDirectory();
    // Must come before JUCE and the settings are first used, so that they find the private
    // folders.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);
    int result = 1;
    {
        // The block shuts JUCE down before the private folder is deleted; result is declared
        // outside it so that the exit code survives.
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = run (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
    }
    home.deleteRecursively();
    return result;
}
