/*
 * Names threads on each platform and runs a small pool whose threads start with the first post.
 * post and work share m_tasks, m_started and m_stopping under m_mutex, and m_work wakes one thread
 * for each task posted. The destructor sets m_stopping, wakes every thread and joins them.
 */
#include "threads.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <pthread.h>
#endif

namespace platform
{

void NameThisThread(const char *name)
{
#ifdef _WIN32
    // SetThreadDescription came with Windows 10 1607: looked up, so that older systems start.
    using Describe = HRESULT(WINAPI *)(HANDLE, PCWSTR);
    // Looked up once, on the first call; a null result leaves the thread unnamed.
    static const auto describe = reinterpret_cast<Describe>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (describe) {
        const std::string narrow(name);
        // Widens each char to one wide char, which keeps an ASCII name as it is.
        const std::wstring wide(narrow.begin(), narrow.end());
        describe(::GetCurrentThread(), wide.c_str());
    }
#elif defined(__APPLE__)
    ::pthread_setname_np(name);
#else
    ::pthread_setname_np(::pthread_self(), name);
#endif
}

ThreadPool::ThreadPool(int threads, const char *name) : m_wanted(threads), m_name(name) {}

ThreadPool::~ThreadPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

bool ThreadPool::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started) {
            m_started = true;
            // Only the first post tries to start threads, so a pool refused every thread goes on
            // returning false.
            StartThreads(m_threads, m_wanted, m_name, [this] { work(); });
        }
        if (m_threads.empty())
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_work.notify_one();
    return true;
}

void ThreadPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_stopping)
            return;
        const std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Unlocked while the task runs, so that posts and the other threads are not held up.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace platform
