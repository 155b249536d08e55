#pragma once

// Helper threads that a process may be refused.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform
{

// Names the calling thread for what it does, as debuggers and profilers show it (at most 15
// characters).
void NameThisThread(const char *name);

// Adds up to count threads running body to threads, each named name, stopping at the first one
// the system refuses (the user's limit on processes): the caller then does without the others.
template <typename Body>
void StartThreads(std::vector<std::thread> &threads, int count, const char *name, const Body &body)
{
    try {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([name, body] {
                NameThisThread(name);
                body();
            });
    } catch (const std::system_error &) {
    }
}

// A few threads that run the tasks posted to them, in the order posted. The threads start with
// the first task, as many as the system gives (StartThreads). A task posted is a promise of work,
// not the work itself: it takes the next item of its owner's own queue, where the owner may have
// taken it first, so that the owner can always do the work itself instead of waiting.
class ThreadPool
{
public:
    // threads: how many at most; name: what they are named (NameThisThread).
    ThreadPool(int threads, const char *name);
    // Waits for the tasks under way; the tasks not begun are dropped.
    ~ThreadPool();

    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // False when the pool has no thread (none asked, or none given): the task is not kept and the
    // caller does the work itself.
    bool post(std::function<void()> task);

private:
    void work();

    const int m_wanted;
    const char *const m_name;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_started = false;
    bool m_stopping = false;
};

} // namespace platform
