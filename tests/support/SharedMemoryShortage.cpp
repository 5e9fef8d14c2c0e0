// Preloaded into a program (LD_PRELOAD): the system's shared memory runs out once the program has
// started. The first segment is granted, as a check for shared memory at the start gets it; every
// later request fails as on a system whose table of segments is full. Each refusal is counted in
// the file KLANGORN_TEST_SHM_REFUSALS names.
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/shm.h>

extern "C" int shmget (key_t key, size_t size, int flags)
{
    using Function = int (*) (key_t, size_t, int);
    static const auto real = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, "shmget"));
    static std::atomic<int> calls { 0 };
    if (++calls == 1)
        return real (key, size, flags);

    if (const char* path = std::getenv ("KLANGORN_TEST_SHM_REFUSALS"))
        if (auto* file = std::fopen (path, "a"))
        {
            std::fprintf (file, "refused %zu bytes\n", size);
            std::fclose (file);
        }
    errno = ENOSPC;
    return -1;
}
