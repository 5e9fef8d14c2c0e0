#pragma once

#include <juce_core/juce_core.h>

/** Starting another program from ours, never through a shell: the argument vector goes to it as
    given, so no character of an argument can change what runs. */
namespace VProcessSpawn
{
/** Starts arguments[0] (a full path) with the arguments. The child gets standard input from
    /dev/null (standard output too when discardOutput), no descriptor of ours beyond the standard
    three (a lock or pipe must not outlive us in it), default signal handling, an empty signal
    mask and a process group of its own. Returns its process id, or 0 when it could not be
    started. The caller reaps it. */
int start (const juce::StringArray& arguments, bool discardOutput);
} // namespace VProcessSpawn
