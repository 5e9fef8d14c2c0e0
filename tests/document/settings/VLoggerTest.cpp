/*
 * Checks the layout of VLogger's lines, the thread name in them, the switch that turns a call off
 * and the length limit of formatted text. Pure formatting is tested through formatLine() and
 * format(), which return strings. The written output is tested by a CerrCapture, which redirects
 * std::cerr for as long as it lives and so has to exist before the first log call.
 */
#include "KlangornTestSupport.h"

#include "document/settings/VLogger.h"

#include <iostream>
#include <sstream>

namespace
{
// Collects what the logger writes to the debug output (std::cerr on Linux).
struct CerrCapture
{
    // rdbuf() installs the new buffer and returns the old one, which is kept for the destructor.
    CerrCapture() : previous (std::cerr.rdbuf (buffer.rdbuf())) {}
    // Runs before the members are destroyed, so std::cerr never points at a dead buffer.
    ~CerrCapture() { std::cerr.rdbuf (previous); }
    juce::String text() const { return buffer.str(); }

    // Has to stay declared before previous: members are initialised in this order, and the
    // initialiser of previous already uses this stream.
    std::ostringstream buffer;
    std::streambuf* previous;
};

// Builds the time in the local zone, so the expected clock times hold wherever the test runs.
// juce::Time counts months from 0, so 2 is March.
juce::int64 localMillis (int hours, int minutes, int seconds, int milliseconds)
{
    return juce::Time (2024, 2, 17, hours, minutes, seconds, milliseconds, true).toMilliseconds();
}
} // namespace

TEST (VLogger, LineFormat)
{
    // Minutes and seconds are padded to two digits, hours and milliseconds are not: 9:05:07.5
    // means 5 milliseconds, not half a second.
    struct Case { int h, m, s, ms; const char* thread; const char* expected; };
    const Case cases[] = {
        { 9, 5, 7, 5, "Unknown thread", "Unknown thread | 9:05:07.5: text" },
        { 14, 3, 9, 42, "VAudioEngine Disk Thread", "VAudioEngine Disk Thread | 14:03:09.42: text" },
        { 0, 0, 0, 0, "Pool", "Pool | 0:00:00.0: text" },
        { 23, 59, 59, 999, "Pool", "Pool | 23:59:59.999: text" },
        { 10, 10, 10, 100, "Pool", "Pool | 10:10:10.100: text" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VLogger::formatLine (c.thread, localMillis (c.h, c.m, c.s, c.ms), "text"), juce::String (c.expected));
}

TEST (VLogger, ThreadNameInWrittenLines)
{
    CerrCapture capture;
    VLogger::log ("from the message thread");

    // A juce::Thread carries a name the logger can find; the std::thread below has none and is
    // logged as unknown, as the message thread is.
    struct NamedThread : juce::Thread
    {
        NamedThread() : Thread ("VAudioEngine Disk Thread") {}
        void run() override { VLogger::logf ("Fill Buffer #%d", 1); }
    } thread;
    thread.startThread();
    // Each thread ends before the next one logs, which fixes the order of the three lines.
    ASSERT_TRUE (thread.waitForThreadToExit (5000));

    std::thread plain ([] { VLogger::log (true, "from a plain thread"); });
    plain.join();

    const auto lines = juce::StringArray::fromLines (capture.text().trimEnd());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("Unknown thread | ")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith (": from the message thread")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("VAudioEngine Disk Thread | ")) << lines[1];
    EXPECT_TRUE (lines[1].endsWith (": Fill Buffer #1")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("Unknown thread | ")) << lines[2];

    // The time stamp between the separators is H:MM:SS.ms with a one- or two-digit hour.
    const auto stamp = lines[0].fromFirstOccurrenceOf (" | ", false, false).upToFirstOccurrenceOf (": ", false, false);
    EXPECT_TRUE (stamp.matchesWildcard ("*:??:??.*", false)) << stamp;
    EXPECT_LE (stamp.upToFirstOccurrenceOf (":", false, false).length(), 2);
}

TEST (VLogger, DisabledCallsWriteNothing)
{
    CerrCapture capture;
    VLogger::log (false, "hidden");
    // The leading bool is the switch; the format string comes after it.
    VLogger::logf (false, "hidden %d", 3);
    EXPECT_TRUE (capture.text().isEmpty());

    VLogger::logf (true, "%s %d", "shown", 4);
    EXPECT_TRUE (capture.text().trimEnd().endsWith (": shown 4")) << capture.text();
}

TEST (VLogger, FormattedTextIsCutAt8191Characters)
{
    // Well above the limit; the two lengths after it test the limit itself and one below, where
    // nothing is cut.
    const std::string longText (10000, 'x');
    EXPECT_EQ (VLogger::format ("%s", longText.c_str()).length(), 8191);
    EXPECT_EQ (VLogger::format ("%s", std::string (8191, 'y').c_str()).length(), 8191);
    EXPECT_EQ (VLogger::format ("%s", std::string (8190, 'y').c_str()).length(), 8190);

    CerrCapture capture;
    // The limit applies to the joined text: "A" and 8190 of the x characters remain.
    VLogger::logf ("%s%s", "A", longText.c_str());
    const auto line = capture.text().trimEnd();
    // The colons in the time have no space after them, so the first ": " is the end of the prefix.
    const auto text = line.fromFirstOccurrenceOf (": ", false, false);
    EXPECT_EQ (text.length(), 8191);
    EXPECT_TRUE (text.startsWith ("Ax"));
}
