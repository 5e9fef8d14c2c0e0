// Starting this test executable again as a child process. Where the kernel cannot run 32-bit
// programs, the 32-bit build's tests run through an emulator (qemu-i386); ctest names it in
// KLANGORN_TEST_EMULATOR, and the child must be started through it as well.
#pragma once

#include <juce_core/juce_core.h>

namespace klangorn::test
{
/** The arguments that start this executable again, with the emulator first when there is one. */
inline juce::StringArray commandForThisExecutable()
{
    juce::StringArray command;
    const auto emulator = juce::SystemStats::getEnvironmentVariable ("KLANGORN_TEST_EMULATOR", {});
    if (emulator.isNotEmpty())
        command.add (emulator);
    command.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    return command;
}
} // namespace klangorn::test
