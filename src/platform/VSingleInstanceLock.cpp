/*
 * Takes an exclusive flock on a file named after the application and keeps its descriptor open for
 * as long as the lock is held. The constructor gets the place from getLockFolder, which falls back
 * to the settings folder when the runtime folder is missing or not private.
 */
#include "VSingleInstanceLock.h"

#include "platform/VPlatform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* runtimeFolderName = "klangorn";

/** A folder of this user's that no one else can enter or write: created 0700 when missing. */
bool isPrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat status {};
    // lstat does not follow links, so a symbolic link under this name fails the directory test.
    if (::lstat (path.toRawUTF8(), &status) != 0 || ! S_ISDIR (status.st_mode) || status.st_uid != ::getuid())
        return false;
    // Mode 0755 leaves 055 after the mask, so the folder is narrowed to 0700, or refused if that
    // fails.
    if ((status.st_mode & 077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return false;
    return true;
}
} // namespace

juce::File VSingleInstanceLock::getLockFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
    {
        const auto folder = juce::File (runtime).getChildFile (runtimeFolderName);
        if (isPrivateFolder (folder))
            return folder;
    }
    return VPlatform::getSettingsFolder();
}

VSingleInstanceLock::VSingleInstanceLock (const juce::String& name)
{
    const auto file = getLockFolder().getChildFile (juce::File::createLegalFileName (name) + ".lock");
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Read before close, which may overwrite errno.
        heldElsewhere = errno == EWOULDBLOCK;
        ::close (fd);
        fd = -1;
    }
}

VSingleInstanceLock::~VSingleInstanceLock()
{
    if (fd >= 0)
        ::close (fd);
}
