#include "platform/VDesktopOpener.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
/** The opener's full path from the first PATH entry holding an executable file of its name, or
    an empty string. Looked up here rather than left to posix_spawnp: an opener that is missing
    must be reported, and where the spawn runs as a plain fork (under an emulator) a failed exec
    in the child is not. */
std::string findOpener (const std::string& program)
{
    const char* path = std::getenv ("PATH");
    if (path == nullptr)
        return {};
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (folder.isEmpty())
            continue;
        const juce::File candidate (juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile (program)
                                                                       : juce::File());
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }
    return {};
}

/** Starts `xdg-open path` and reaps it in the background. The child gets no descriptor of ours
    beyond the standard three (a lock or pipe must not outlive us in a file browser), default
    signal handling, an empty signal mask and its own process group. */
bool spawnOpener (const juce::String& path)
{
    const std::string program = findOpener (VDesktopOpener::openerProgram);
    if (program.empty())
        return false;
    const std::string argument (path.toStdString());
    char* const argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;
    if (posix_spawnattr_init (&attributes) != 0)
    {
        posix_spawn_file_actions_destroy (&actions);
        return false;
    }

    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    const int result = posix_spawn (&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return false;

    // xdg-open may stay as long as the application it started: wait for it off this thread.
    std::thread ([pid]
    {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}
} // namespace

bool VDesktopOpener::openFolder (const juce::File& folder)
{
    return folder.isDirectory() && spawnOpener (folder.getFullPathName());
}

bool VDesktopOpener::openFile (const juce::File& file)
{
    return file.existsAsFile() && spawnOpener (file.getFullPathName());
}
