#pragma once

#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "platform/FileDescriptor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Dorvex::Test {

// Serves a management channel as the bridge server does: each request of kind 0 opens the named
// per-thread channel and starts a thread that hands every request on it to the handler. The
// handler writes the response (or not) and returns whether the thread goes on serving.
class TestBridgeServer
{
public:
    using Handler = std::function<bool(Zentrova::SharedMemoryBufferServer&)>;

    // Answers a request with its own payload after the kind.
    static bool Echo(Zentrova::SharedMemoryBufferServer& server);

    // Opens the management channel (throws when it cannot) and starts serving it once the gate,
    // if any, opens.
    TestBridgeServer(const std::u16string& managementName, std::uint32_t threadChannelSize, Handler handler,
                     std::optional<std::shared_future<void>> gate = std::nullopt);
    TestBridgeServer(const TestBridgeServer&) = delete;
    TestBridgeServer& operator=(const TestBridgeServer&) = delete;
    ~TestBridgeServer();

    // Ends the management thread and every server thread, and waits for them.
    void Stop();
    // Answers the following management requests with alternative 1 and the code; 0 ends that.
    void FailThreadCreation(std::uint32_t code) { m_failCode = code; }

    int ManagementRequests() const { return m_managementRequests; }
    // Client thread ids and channel names of the management requests, in order.
    std::vector<std::pair<std::int32_t, std::u16string>> Requests() const;
    // Waits (up to a bound, so a fault fails instead of hanging) until at least count
    // server threads have seen their client's channel go.
    bool WaitForClientsGone(int count);

private:
    void ServeManagement();
    void ServeThread(std::unique_ptr<Zentrova::SharedMemoryBufferServer> server);

    std::uint32_t m_threadChannelSize;
    Handler m_handler;
    std::optional<std::shared_future<void>> m_gate;
    Zentrova::Platform::FileDescriptor m_stop;
    std::unique_ptr<Zentrova::SharedMemoryBufferServer> m_management;
    std::atomic<std::uint32_t> m_failCode{0};
    std::atomic<int> m_managementRequests{0};
    std::atomic<std::uint32_t> m_nextThreadId{1000};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<std::int32_t, std::u16string>> m_requests;
    int m_clientsGone = 0;
    std::vector<std::thread> m_threads;
    std::thread m_managementThread;
};

} // namespace Dorvex::Test
