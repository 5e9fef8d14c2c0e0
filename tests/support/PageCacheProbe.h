#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <vector>

namespace klangorn::test
{
/** The share (0 to 1) of the pages holding bytes from .. to of a file that sit in the page cache,
    by mincore on a fresh mapping (which faults nothing in); -1 when the file cannot be mapped. */
inline double residentShare (const juce::File& file, juce::int64 from, juce::int64 to)
{
    const auto page = (juce::int64) ::sysconf (_SC_PAGESIZE);
    from = from / page * page;
    if (to <= from)
        return -1.0;
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -1.0;
    void* mapping = ::mmap (nullptr, (size_t) (to - from), PROT_READ, MAP_SHARED, descriptor, (off_t) from);
    ::close (descriptor);
    if (mapping == MAP_FAILED)
        return -1.0;
    std::vector<unsigned char> pages ((size_t) ((to - from + page - 1) / page));
    const bool told = ::mincore (mapping, (size_t) (to - from), pages.data()) == 0;
    ::munmap (mapping, (size_t) (to - from));
    if (! told)
        return -1.0;
    size_t resident = 0;
    for (const auto p : pages)
        resident += (p & 1u);
    return (double) resident / (double) pages.size();
}

/** Whether pages of files in folder can leave the page cache once written back: not on tmpfs,
    which holds every page in memory. */
inline bool canDropCachedPages (const juce::File& folder)
{
    struct statfs status {};
    constexpr long tmpfsMagic = 0x01021994;
    return ::statfs (folder.getFullPathName().toRawUTF8(), &status) == 0 && (long) status.f_type != tmpfsMagic;
}
} // namespace klangorn::test
