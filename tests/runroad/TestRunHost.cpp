/*
 * Calls posted from any thread wait in a mutex-guarded queue, and RunUntil runs them one at a time
 * on its own caller's thread. It waits on a condition variable until a call arrives or the time
 * limit passes. The dialog and choice hooks only record their arguments and count their uses.
 */
#include "tests/runroad/TestRunHost.h"

namespace Dorvex::Test {

void TestRunHost::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(call));
    }
    m_posted.notify_one();
}

bool TestRunHost::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        std::function<void()> call;
        {
            std::unique_lock lock(m_mutex);
            // On timeout the result is whatever the predicate says now, so a call that made it
            // true just before the limit still counts.
            if (!m_posted.wait_until(lock, end, [this] { return !m_queue.empty(); }))
                return done();
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The call runs after the lock is released, so it may Post further calls without blocking
        // on the mutex.
        call();
    }
    return true;
}

std::size_t TestRunHost::PendingCalls()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void TestRunHost::ShowRunningDialog(const std::u16string& text)
{
    runningText = text;
    runningShown = true;
    ++runningShows;
}

int TestRunHost::AskLargeResultChoice()
{
    ++largeResultAsked;
    return largeResultAnswer;
}

} // namespace Dorvex::Test
