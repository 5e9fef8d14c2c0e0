#include "platform/VWriteBehind.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <unistd.h>
#endif

VWriteBehind::VWriteBehind (Limits limitsToUse) noexcept
{
    setLimits (limitsToUse);
}

void VWriteBehind::setLimits (Limits newLimits) noexcept
{
    limits = newLimits;
    limits.chunkBytes = juce::jmax ((juce::int64) 4096, limits.chunkBytes);
    limits.lagBytes = juce::jmax (limits.chunkBytes, limits.lagBytes);
}

VWriteBehind::~VWriteBehind()
{
    stop();
}

bool VWriteBehind::follow (const juce::File& file)
{
    stop();
#if JUCE_LINUX
    // A descriptor of its own: write-back and page-cache advice act on the file, whoever wrote it.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const auto size = (juce::int64) ::lseek (descriptor, 0, SEEK_END);
    // Whole chunks from a chunk boundary, so no page is shared with what came before.
    start = front = handedOver = dropped = juce::jmax ((juce::int64) 0, size) / limits.chunkBytes * limits.chunkBytes;
    active = false;
    runStartBytes = limits.startBytes;
    if (limits.startAtDirtyHeadroom)
    {
        const auto setting = [] (const char* name)
        {
            return juce::File (juce::String ("/proc/sys/vm/") + name).loadFileAsString().trim().getLargeIntValue();
        };
        runStartBytes = juce::jmax (runStartBytes,
                                    dirtyHeadroom (juce::File ("/proc/meminfo").loadFileAsString(),
                                                   { setting ("dirty_background_bytes"), (int) setting ("dirty_background_ratio"),
                                                     setting ("dirty_bytes"), (int) setting ("dirty_ratio") }));
    }
    return true;
#else
    juce::ignoreUnused (file);
    return false;
#endif
}

void VWriteBehind::stop() noexcept
{
#if JUCE_LINUX
    if (descriptor >= 0)
        ::close (descriptor);
#endif
    descriptor = -1;
}

void VWriteBehind::written (juce::int64 end) noexcept
{
    if (descriptor < 0 || end <= front)
        return;
    front = end;
    if (! active && front - start <= runStartBytes)
        return;
    active = true;

#if JUCE_LINUX
    // Finished chunks go to the disk now, asynchronously.
    int handed = 0;
    while (front - handedOver >= limits.chunkBytes)
    {
        ::sync_file_range (descriptor, handedOver, limits.chunkBytes, SYNC_FILE_RANGE_WRITE);
        handedOver += limits.chunkBytes;
        ++handed;
    }
    // Chunks well behind: wait until each is on the disk (long since, as a rule), then drop its
    // clean pages. One more per call than were handed over, so the backlog of the run's first
    // startBytes is caught up piece by piece rather than in one long wait.
    for (int i = 0; i <= handed && handedOver - dropped > limits.lagBytes; ++i)
    {
        ::sync_file_range (descriptor, dropped, limits.chunkBytes,
                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        ::posix_fadvise (descriptor, dropped, limits.chunkBytes, POSIX_FADV_DONTNEED);
        dropped += limits.chunkBytes;
    }
#endif
}

juce::int64 VWriteBehind::dirtyHeadroom (const juce::String& meminfo, DirtySettings settings)
{
    const auto kib = [&meminfo] (const char* key) -> juce::int64
    {
        for (const auto& line : juce::StringArray::fromLines (meminfo))
            if (line.startsWith (juce::String (key) + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return 0;
    };
    // The kernel counts free pages and the page cache's file pages as able to hold dirty data.
    const auto dirtyable = (kib ("MemFree") + kib ("Active(file)") + kib ("Inactive(file)")) * 1024;
    const auto threshold = [dirtyable] (juce::int64 bytes, int ratio)
    {
        return bytes > 0 ? bytes : dirtyable / 100 * juce::jlimit (0, 100, ratio);
    };
    const auto background = threshold (settings.backgroundBytes, settings.backgroundRatio);
    const auto limit = threshold (settings.limitBytes, settings.limitRatio);
    // Writers run free until half way from the background threshold to the limit.
    const auto freeRun = (background + juce::jmax (background, limit)) / 2;
    const auto dirty = (kib ("Dirty") + kib ("Writeback")) * 1024;
    return juce::jmax ((juce::int64) 0, freeRun - dirty);
}
