// Which device types the engine of a test process creates. Each case runs in a fresh child
// process: libjack, once loaded by any earlier test in the same process, stays mapped.

#include "KlangornChildProcess.h"
#include "KlangornTestSupport.h"

#include "document/engine/VAudioEngine.h"
#include "platform/VTestAudioDeviceType.h"

#include <cstdlib>
#include <iostream>

using namespace klangorn::test;

namespace
{
constexpr const char* childVariable = "KLANGORN_TEST_REPORT_DEVICE_TYPES";
constexpr const char* typesPrefix = "DEVICE TYPES: ";
constexpr const char* jackPrefix = "LIBJACK MAPPED: ";
constexpr const char* ownMappingsPrefix = "OWN MAPPINGS: ";

juce::String lineAfter (const juce::String& output, const juce::String& prefix)
{
    return output.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
}
} // namespace

// Runs only as the child of TheTestDeviceKeepsTheEngineOffJackAndAlsa.
TEST (VAudioEngineDeviceTypesChild, DISABLED_ReportsTypesAndLoadedLibraries)
{
    if (juce::SystemStats::getEnvironmentVariable (childVariable, {}).isEmpty())
        GTEST_SKIP() << "started by another test only";

    juce::StringArray types;
    for (auto* type : VAudioEngine::getInstance()->getDeviceManager().getAvailableDeviceTypes())
        types.add (type->getTypeName());

    juce::StringArray maps;
    juce::File ("/proc/self/maps").readLines (maps);
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    int jack = 0, own = 0;
    for (const auto& line : maps)
    {
        jack += line.contains ("libjack") ? 1 : 0;
        own += line.contains (executable) ? 1 : 0;
    }
    std::cout << typesPrefix << types.joinIntoString (",") << "\n"
              << jackPrefix << jack << "\n"
              << ownMappingsPrefix << own << std::endl;
    VAudioEngine::deleteInstance();
}

// A test process that was given no device, or asked for the test device, must never create the
// JACK or ALSA types: creating them scans JACK through libjack, whose jack_client_close can
// deadlock when many test processes open and close clients at once.
TEST (VAudioEngineDeviceTypes, TheTestDeviceKeepsTheEngineOffJackAndAlsa)
{
    const char* settings[] = { nullptr, "1", "44100" };
    for (const char* value : settings)
    {
        SCOPED_TRACE (value == nullptr ? "variable not set" : value);
        juce::ChildProcess child;
        {
            ScopedEnv device (VTestAudioDeviceType::environmentVariable, value);
            ScopedEnv marker (childVariable, "1");
            auto command = commandForThisExecutable();
            command.addArray ({ "--gtest_also_run_disabled_tests",
                                "--gtest_filter=VAudioEngineDeviceTypesChild.DISABLED_ReportsTypesAndLoadedLibraries" });
            ASSERT_TRUE (child.start (command));
        }
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (120000)) << output;
        EXPECT_EQ (child.getExitCode(), 0u) << output;

        EXPECT_EQ (lineAfter (output, typesPrefix), VTestAudioDeviceType::typeName) << output;
        EXPECT_EQ (lineAfter (output, jackPrefix), "0") << output;
        EXPECT_GT (lineAfter (output, ownMappingsPrefix).getIntValue(), 0) << "the child read no mappings: " << output;
    }
}
