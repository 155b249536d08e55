#pragma once

#include <csignal>
#include <sys/resource.h>

// Limits the size of every file this process writes, as a full volume would: a write beyond the
// limit fails with EFBIG instead of ending the process with SIGXFSZ. The limit is lifted when the
// object goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set && m_handler != SIG_ERR; }

private:
    void (*m_handler)(int);
    rlimit m_old{};
    bool m_set = false;
};
