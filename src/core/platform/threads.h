#pragma once

// Helper threads that a process may be refused.

#include <system_error>
#include <thread>
#include <vector>

namespace platform
{

// Adds up to count threads running body to threads, stopping at the first one the system refuses
// (the user's limit on processes): the caller then does without the others.
template <typename Body>
void StartThreads(std::vector<std::thread> &threads, int count, const Body &body)
{
    try {
        for (int i = 0; i < count; ++i)
            threads.emplace_back(body);
    } catch (const std::system_error &) {
    }
}

} // namespace platform
