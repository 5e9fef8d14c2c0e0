#pragma once

namespace klangorn::test
{
/** Counts the heap allocations of the calling thread while it lives: operator new in all its
    forms and, outside sanitizer builds (whose runtimes own malloc), malloc, calloc and realloc,
    which C libraries such as kissfft call directly. Every test program links the replacements;
    outside a counting scope they only forward to the C library. Scopes do not nest. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    /** Allocations seen so far in this scope. */
    int count() const noexcept;

    /** False in builds where only operator new is counted. */
    static bool countsMalloc() noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace klangorn::test
