#include "threads.h"

namespace platform
{

ThreadPool::ThreadPool(int threads) : m_wanted(threads) {}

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
            StartThreads(m_threads, m_wanted, [this] { work(); });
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
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace platform
