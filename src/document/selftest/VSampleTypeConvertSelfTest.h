#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class VAudioEngine;

/** The developer's self test "Sample Type Convert Test": converts the resource folder's
    "Swept_float.wav" to 44100 Hz at quality 3 with VSincRateConverter, writes the result as a 32-bit
    float WAV "VTestSinc96kTo441_Quality3-temp.wav" to the desktop, opens it, and writes a second
    copy "VTestSinc96kTo441_Quality3.wav" scaled so that its peak equals the source's. Both the
    source and the first output stay open in the editor. Runs on the message thread. Product code:
    the program offers it among its self tests; the unit tests only run it. It opens the files
    through the engine that registered it and fails without one. */
class VSampleTypeConvertSelfTest : public juce::UnitTest
{
public:
    static constexpr const char* testName = "Sample Type Convert Test";
    static constexpr double targetRate = 44100.0;
    static constexpr int quality = 3;
    /** How long a background load may take before the test gives up. */
    static constexpr int loadTimeoutMs = 10000;

    VSampleTypeConvertSelfTest();

    /** The one test object, created and added to the framework's list of all tests on first use. */
    static VSampleTypeConvertSelfTest& getInstance();

    /** The engine that opens the test's documents: set by the engine when it is created, cleared
        when it goes. */
    void setEngine (VAudioEngine* newEngine) noexcept { engine = newEngine; }

    /** The two output files on the desktop. */
    static juce::File getFirstOutputFile();
    static juce::File getSecondOutputFile();

    void runTest() override;

private:
    std::atomic<VAudioEngine*> engine { nullptr };
};
