#pragma once

/** Ends the framework's message loop so that it cannot miss the end. JUCE 7.0.5's Linux loop
    looks at its quit flag only after a pass over the ready descriptors that it counts as having
    run something, and it counts with a list that any nested loop run inside that pass (a save
    question, a chooser) empties. A quit received in such a pass went unnoticed, and as nothing is
    posted once quitting, the loop slept until the next X event. request() also keeps a descriptor
    ready that nobody reads, so every later pass counts and the flag is seen at once. */
namespace VMessageLoopQuit
{
/** Asks the framework to quit. Message thread only. */
void request();

/** Stops watching the descriptor; call after the loop has ended (the application's shutdown). */
void release();
} // namespace VMessageLoopQuit
