#pragma once

#include <csignal>
#include <sys/resource.h>

namespace klangorn::test
{
/** While it lives, files this process writes cannot grow beyond maxBytes: writes past the limit
    fail as on a full disk (SIGXFSZ is ignored meanwhile). The previous limit and handler come back
    when it goes, even when an assertion returns from the test early. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t maxBytes)
    {
        saved = getrlimit (RLIMIT_FSIZE, &previous) == 0;
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        if (saved)
        {
            rlimit limited = previous;
            limited.rlim_cur = maxBytes;
            active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
        }
    }

    ~FileSizeLimit()
    {
        if (saved)
            setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    /** False when the limit could not be set; the test cannot show anything then. */
    bool isActive() const noexcept { return active; }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
    bool saved = false, active = false;
};
} // namespace klangorn::test
