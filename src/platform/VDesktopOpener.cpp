#include "platform/VDesktopOpener.h"
#include "platform/VProcessSpawn.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

/** Starts `xdg-open path` (see VProcessSpawn) and reaps it in the background. */
bool spawnOpener (const juce::String& path, VDesktopOpener::Failed onFailed)
{
    const std::string program = findOpener (VDesktopOpener::openerProgram);
    if (program.empty())
        return false;
    const pid_t pid = (pid_t) VProcessSpawn::start ({ juce::String (program), path }, false);
    if (pid <= 0)
        return false;

    // xdg-open may stay as long as the application it started: wait for it off this thread.
    std::thread ([pid, onFailed = std::move (onFailed)]
    {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        if (onFailed != nullptr && ! (WIFEXITED (status) && WEXITSTATUS (status) == 0))
            juce::MessageManager::callAsync (onFailed);
    }).detach();
    return true;
}
} // namespace

bool VDesktopOpener::openFolder (const juce::File& folder, Failed onFailed)
{
    return folder.isDirectory() && spawnOpener (folder.getFullPathName(), std::move (onFailed));
}

bool VDesktopOpener::openFile (const juce::File& file, Failed onFailed)
{
    return file.existsAsFile() && spawnOpener (file.getFullPathName(), std::move (onFailed));
}
