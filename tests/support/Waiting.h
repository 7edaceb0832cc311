#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace Dorvex::Test {

// Polls the condition for up to twenty seconds, so a fault fails the test instead of hanging it.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Gone or a zombie: nothing of the process runs any more.
inline bool ProcessEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' ||
           text[close + 2] == 'X';
}

// Whether a thread of the process blocks in the kernel where its wait channel names:
// "wait_for_partner" (opening a FIFO that has no reader), "pipe_write" (a full pipe),
// "pipe_read" (an empty pipe).
inline bool ThreadWaitsIn(pid_t pid, const std::string& channel)
{
    std::error_code error;
    for (auto task = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
        std::ifstream wchanFile(task->path() / "wchan");
        std::string wchan;
        std::getline(wchanFile, wchan);
        if (wchan.find(channel) != std::string::npos)
            return true;
    }
    return false;
}

// Whether every thread of the process sleeps in a wait for an event (a futex or a poll): a
// server in that state has done all it does between two requests.
inline bool AllThreadsWaiting(pid_t pid)
{
    std::error_code error;
    bool any = false;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::ifstream stat(it->path() / "stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'S')
            return false;
        std::ifstream wchanFile(it->path() / "wchan");
        std::string wchan;
        std::getline(wchanFile, wchan);
        if (wchan.find("futex") == std::string::npos && wchan.find("poll") == std::string::npos)
            return false;
        any = true;
    }
    return any && !error;
}

// Runs the call on a thread of its own and tells whether it returned within ten seconds while
// nobody wrote to the FIFO. A call that waits in the FIFO's open or read instead is then freed
// by writers that close at once, so the test goes on either way.
inline bool ReturnsWithoutFifoWriter(const std::filesystem::path& fifo, const std::function<void()>& call)
{
    std::atomic<bool> returned = false;
    std::thread caller([&] {
        call();
        returned = true;
    });
    const bool inTime = Eventually([&] { return returned.load(); }, std::chrono::seconds(10));
    // Without a reader waiting the open fails at once.
    Eventually([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return returned.load();
    });
    caller.join();
    return inTime;
}

// While it lives, frees every reader that waits in the FIFO's open or read: a writer waits in
// its own open for a reader to come and closes at once. So a fault that waits for a writer fails
// a test instead of hanging it.
class FifoWriterStandIn
{
public:
    explicit FifoWriterStandIn(std::filesystem::path fifo)
        : m_fifo(std::move(fifo)), m_thread([fifo = m_fifo](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  // Returns once a reader has the FIFO open.
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                  if (fd < 0)
                      return;
                  ::close(fd);
              }
          })
    {}

    ~FifoWriterStandIn()
    {
        // A reader of our own lets the writer's open return, so it sees the stop.
        const int reader = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.request_stop();
        m_thread.join();
        if (reader >= 0)
            ::close(reader);
    }

    FifoWriterStandIn(const FifoWriterStandIn&) = delete;
    FifoWriterStandIn& operator=(const FifoWriterStandIn&) = delete;

private:
    std::filesystem::path m_fifo;
    std::jthread m_thread;
};

} // namespace Dorvex::Test
