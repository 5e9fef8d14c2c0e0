#pragma once

#include <juce_core/juce_core.h>

/** Keeps a large file that is written front to back from filling the page cache with dirty
    pages. Once a write run has added more than startBytes, each finished stretch of chunkBytes is
    handed to the kernel for write-back at once, and stretches more than lagBytes behind are
    waited for and dropped from the page cache, so the writer never meets the kernel's dirty-page
    limit (which stalls it, and every other writer, far harder). Smaller runs are left alone.
    Linux only; elsewhere it does nothing. One thread at a time (the writer's). */
class VWriteBehind
{
public:
    struct Limits
    {
        juce::int64 startBytes, chunkBytes, lagBytes;
        /** Start no earlier than the run would take the system's dirty pages to the level at
            which the kernel begins to hold writers back: below it nobody waits for the disk. */
        bool startAtDirtyHeadroom = false;
    };
    static constexpr Limits defaultLimits { 256 << 20, 8 << 20, 64 << 20, true };

    /** How many more bytes may be dirtied before the kernel starts to hold writers back (half
        way from its background write-back threshold to its dirty limit), from the text of
        /proc/meminfo and the vm.dirty_background_* and vm.dirty_* settings: each a byte count
        when non-zero, else a percentage of the memory that can hold dirty pages. */
    struct DirtySettings
    {
        juce::int64 backgroundBytes;
        int backgroundRatio;
        juce::int64 limitBytes;
        int limitRatio;
    };
    static juce::int64 dirtyHeadroom (const juce::String& meminfo, DirtySettings settings);

    explicit VWriteBehind (Limits limits = defaultLimits) noexcept;
    ~VWriteBehind();

    /** For the next follow. */
    void setLimits (Limits newLimits) noexcept;

    /** Follows file from its present end on (what it already holds is not this run's). False
        when the file cannot be opened; the writer goes on without. */
    bool follow (const juce::File& file);
    void stop() noexcept;
    bool isFollowing() const noexcept { return descriptor >= 0; }

    /** The file now holds this run's bytes up to end (a file offset); hands over and drops
        what is due. */
    void written (juce::int64 end) noexcept;

    /** Where the stretches dropped from the page cache end (the run's start until then). */
    juce::int64 getDroppedEnd() const noexcept { return dropped; }

private:
    Limits limits;
    int descriptor = -1;
    juce::int64 runStartBytes = 0, start = 0, front = 0, handedOver = 0, dropped = 0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (VWriteBehind)
};
