#pragma once

#include <juce_core/juce_core.h>

/** The lock that makes one running copy of the program the one that later starts without
    arguments hand over to. It is per user: an flock on a file in $XDG_RUNTIME_DIR/klangorn
    (created with mode 0700 and used only when it is a folder of this user's that nobody else can
    write), else in the settings folder. The framework's own lock is one file for every user of
    the machine, so a second user could never start the program. Released when destroyed or when
    the process ends. */
class VSingleInstanceLock
{
public:
    /** Tries to take the lock named after the application; isHeld tells whether it succeeded. */
    explicit VSingleInstanceLock (const juce::String& name);
    ~VSingleInstanceLock();

    bool isHeld() const noexcept { return fd >= 0; }
    /** True only when another process holds the lock; false when this one does, or when the lock
        file could not be opened at all (then nobody can be handed over to). */
    bool isHeldElsewhere() const noexcept { return heldElsewhere; }

    /** The folder of the lock files: the private runtime folder when usable, else the settings folder. */
    static juce::File getLockFolder();

private:
    int fd = -1;
    bool heldElsewhere = false;

    JUCE_DECLARE_NON_COPYABLE (VSingleInstanceLock)
};
