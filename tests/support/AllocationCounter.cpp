// Replaces the global operator new (and, where the C library allows it, malloc) of every test
// program with versions that count the allocations of the calling thread while an
// AllocationCounter is open; everywhere else they only forward to the C library.

#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define KLANGORN_COUNT_MALLOC 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define KLANGORN_COUNT_MALLOC 0
 #endif
#endif
#if ! defined(KLANGORN_COUNT_MALLOC) && defined(__GLIBC__)
 #define KLANGORN_COUNT_MALLOC 1
#endif
#ifndef KLANGORN_COUNT_MALLOC
 #define KLANGORN_COUNT_MALLOC 0
#endif

namespace
{
// Plain thread-locals of the executable itself: reading them allocates nothing.
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;

inline void noteAllocation() noexcept
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

namespace klangorn::test
{
AllocationCounter::AllocationCounter() noexcept
{
    allocationCount = 0;
    countingAllocations = true;
}

AllocationCounter::~AllocationCounter()
{
    countingAllocations = false;
}

int AllocationCounter::count() const noexcept
{
    return allocationCount;
}

bool AllocationCounter::countsMalloc() noexcept
{
    return KLANGORN_COUNT_MALLOC != 0;
}
} // namespace klangorn::test

#if KLANGORN_COUNT_MALLOC
// glibc lets a program replace its allocator by defining these; forwarding to glibc's own entry
// points keeps one heap, so memory from memalign or posix_memalign is freed correctly too.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    __libc_free (p);
}
}

namespace
{
void* allocate (std::size_t size)
{
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace
#else
namespace
{
void* allocate (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace
#endif

namespace
{
void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                                   { noteAllocation(); return allocate (size); }
void* operator new[] (std::size_t size)                                 { noteAllocation(); return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment)      { noteAllocation(); return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)    { noteAllocation(); return allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    try { return allocate (size); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept               { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept             { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept  { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
