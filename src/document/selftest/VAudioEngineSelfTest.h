#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class VAudioEngine;

/** The developer's self test "Audio Engine Test": writes a generated stereo 16-bit WAV into the
    temporary folder, opens it through the engine, removes a range, undoes the removal and checks
    that the document's samples equal the loaded ones bit for bit; then closes the document
    without saving and deletes the file. Runs on the message thread; the program offers it among
    its self tests. It opens the file through the engine that registered it and fails without one. */
class VAudioEngineSelfTest : public juce::UnitTest
{
public:
    static constexpr const char* testName = "Audio Engine Test";
    static constexpr int numFrames = 44100;
    /** How long a background load or edit may take before the test gives up. */
    static constexpr int actionTimeoutMs = 10000;

    VAudioEngineSelfTest();

    /** The one test object, created and added to the framework's list of all tests on first use. */
    static VAudioEngineSelfTest& getInstance();

    /** Set by the engine when it is created, cleared when it goes. */
    void setEngine (VAudioEngine* newEngine) noexcept { engine = newEngine; }

    void runTest() override;

private:
    std::atomic<VAudioEngine*> engine { nullptr };
};
