// The program's windows and the system's shared memory: a window is drawn when shared memory runs
// out after the start, and a program that is killed leaves no shared memory segment behind.
#include "ScenarioSupport.h"

#include <csignal>

using namespace klangorn::test;
using namespace klangorn::test::e2e;

namespace
{
/** The shared memory segments that process created and that still exist. */
int segmentsCreatedBy (pid_t pid)
{
    // Columns: key shmid perms size cpid lpid ...
    int count = 0;
    for (auto& line : juce::StringArray::fromLines (juce::File ("/proc/sysvipc/shm").loadFileAsString()))
    {
        auto fields = juce::StringArray::fromTokens (line, " ", {});
        fields.removeEmptyStrings();
        count += fields.size() > 4 && fields[4] == juce::String (pid) ? 1 : 0;
    }
    return count;
}

/** The share of points on a grid over that area of the picture that are black. */
double blackShare (const juce::Image& shot, juce::Rectangle<int> area)
{
    int black = 0, points = 0;
    for (int y = area.getY() + 2; y < area.getBottom(); y += 10)
        for (int x = area.getX() + 2; x < area.getRight(); x += 10, ++points)
        {
            const auto c = shot.getPixelAt (x, y);
            black += c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8 ? 1 : 0;
        }
    return points > 0 ? (double) black / points : 1.0;
}
} // namespace

TEST (KlangornEndToEnd, MainWindowIsDrawnWhenSharedMemoryRunsOutAfterTheStart)
{
    Scenario scenario ("shared-memory-runs-out");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    const auto shortage = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("klangorn_shm_shortage.so");
    ASSERT_TRUE (shortage.existsAsFile());
    const auto refusals = scenario.folder["refusals.txt"];
    // A sanitizer's runtime insists on coming first among the preloaded libraries unless told not to.
    ScopedEnv sanitizer ("ASAN_OPTIONS", juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {}) + ":verify_asan_link_order=0");
    scenario.start ({}, { "LD_PRELOAD=" + shortage.getFullPathName(), "KLANGORN_TEST_SHM_REFUSALS=" + refusals.getFullPathName() });
    auto& app = *scenario.app;
    auto& drive = *scenario.drive;
    ASSERT_TRUE (app.waitForWindow()) << drive.describe();
    ASSERT_TRUE (app.waitFor ([&] { return ! mainWindowBounds (app).isEmpty(); })) << drive.describe();
    const auto window = mainWindowBounds (app);

    // The window's own image had no shared memory: the program painted it through the fallback.
    double share = 1.0;
    const bool drawn = app.waitFor ([&]
    {
        const auto shot = juce::ImageFileFormat::loadFrom (drive.screenshot ("window"));
        share = shot.isValid() ? blackShare (shot, window.getIntersection (shot.getBounds())) : 1.0;
        return share < 0.2;
    }, 20000);
    EXPECT_TRUE (refusals.loadFileAsString().contains ("refused")) << "shared memory was never refused";
    EXPECT_TRUE (drawn) << juce::String (share * 100.0, 0) << "% of the main window " << window.toString() << " is black";
}

TEST (KlangornEndToEnd, KilledProgramLeavesNoSharedMemoryBehind)
{
    Scenario scenario ("killed-leaves-no-shared-memory");
    ASSERT_TRUE (scenario.display.getName().isNotEmpty());
    scenario.start ({});
    auto& app = *scenario.app;
    const auto pid = app.getPid();
    ASSERT_TRUE (app.waitForWindow()) << scenario.drive->describe();
    // The window's image is in shared memory once it has been painted.
    ASSERT_TRUE (app.waitFor ([&] { return segmentsCreatedBy (pid) > 0; }, 20000)) << "the program uses no shared memory";

    app.signal (SIGKILL);
    ASSERT_NE (app.wait (10000), -1);
    // The X server lets go of a killed client's segments as it notices the closed connection.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (segmentsCreatedBy (pid) > 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (50);
    EXPECT_EQ (segmentsCreatedBy (pid), 0);
}
