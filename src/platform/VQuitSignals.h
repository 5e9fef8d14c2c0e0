#pragma once

#include <functional>

/** Turns SIGINT and SIGTERM into a call on the message thread, so that an interrupt or a polite
    kill goes through the program's own quit request (with its save question) instead of the
    framework's immediate quit (SIGINT) or the default termination (SIGTERM). The handlers only
    write a byte into a pipe; the message loop reads it. */
namespace VQuitSignals
{
/** Installs the handlers; onSignal runs on the message thread once per signal received.
    Call on the message thread after the framework's own initialisation. */
void install (std::function<void()> onSignal);

/** Restores the default actions and stops watching the pipe. */
void remove();
} // namespace VQuitSignals
