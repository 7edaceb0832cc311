#include "tests/bridge/TestBridgeServer.h"

#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace Zentrova;

namespace Dorvex::Test {

bool TestBridgeServer::Echo(SharedMemoryBufferServer& server)
{
    // Reads past the leading kind field and copies everything after it, so the response is the
    // request without its first four bytes.
    auto request = server.RequestPayload();
    request.Read<std::uint32_t>();
    const auto record = request.Take(request.Remaining());
    server.Respond(0, [&](BufferView& view) { view.WriteBytes(record.data(), record.size()); });
    return true;
}

TestBridgeServer::TestBridgeServer(const std::u16string& managementName, std::uint32_t threadChannelSize,
                                   Handler handler, std::optional<std::shared_future<void>> gate)
    : m_threadChannelSize(threadChannelSize), m_handler(std::move(handler)), m_gate(std::move(gate))
{
    m_management = std::make_unique<SharedMemoryBufferServer>(managementName, 1024, false);
    // The eventfd starts at zero and is non-blocking. Stop adds one to it, which leaves it
    // readable for every wait that was given it as a further handle.
    m_stop.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const Platform::WaitHandle stop = m_stop.Get();
    m_management->SetFurtherHandles({&stop, 1});
    // The thread starts only after the stop handle is attached, because ServeManagement waits on
    // m_management with that handle at once.
    m_managementThread = std::thread([this] { ServeManagement(); });
}

TestBridgeServer::~TestBridgeServer()
{
    Stop();
}

void TestBridgeServer::Stop()
{
    const std::uint64_t one = 1;
    // The write must come before the join, or the management thread's wait would have nothing to
    // wake it.
    [[maybe_unused]] auto written = ::write(m_stop.Get(), &one, sizeof one);
    if (m_managementThread.joinable())
        m_managementThread.join();
    // The management thread is the only one that appends to m_threads, and it has ended, so the
    // list taken here is complete.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& thread : threads)
        thread.join();
    // A second call, such as the destructor's after an explicit Stop, finds nothing joinable or
    // queued and resets an empty pointer.
    m_management.reset();
}

std::vector<std::pair<std::int32_t, std::u16string>> TestBridgeServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool TestBridgeServer::WaitForClientsGone(int count)
{
    std::unique_lock lock(m_mutex);
    // Gives up after 20 seconds and returns false instead of blocking a failing test.
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_clientsGone >= count; });
}

void TestBridgeServer::ServeManagement()
{
    if (m_gate)
        m_gate->wait();
    // Any wake other than Request ends the loop and with it the management thread.
    while (m_management->WaitForRequest() == SharedMemoryBufferServer::Wake::Request) {
        ++m_managementRequests;
        auto request = m_management->RequestPayload();
        // The request is laid out as kind, then client thread id, then the channel name as a wide
        // string.
        const auto kind = request.Read<std::uint32_t>();
        const auto clientThread = request.Read<std::int32_t>();
        const auto name = ReadWideString(request);
        {
            std::lock_guard lock(m_mutex);
            m_requests.emplace_back(clientThread, name);
        }
        std::uint32_t alternative = 0;
        std::uint32_t value = 0;
        // A nonzero kind is always refused with 87. For kind 0, a code set through
        // FailThreadCreation is sent back instead. Example: after FailThreadCreation(5), a kind 0
        // request is answered with alternative 1 and value 5.
        if (kind != 0 || m_failCode != 0) {
            alternative = 1;
            value = kind != 0 ? 87 : m_failCode.load();
        } else {
            try {
                // If opening the per-thread channel throws, the catch answers alternative 1 with
                // value 1 and starts no thread.
                auto server = std::make_unique<SharedMemoryBufferServer>(name, m_threadChannelSize, true);
                const Platform::WaitHandle stop = m_stop.Get();
                server->SetFurtherHandles({&stop, 1});
                // The counter gives each successful request its own value, and that value is the
                // reply.
                value = m_nextThreadId++;
                std::lock_guard lock(m_mutex);
                // The channel moves into the thread's lambda, so it lives until ServeThread
                // returns.
                m_threads.emplace_back(
                    [this, s = std::move(server)]() mutable { ServeThread(std::move(s)); });
            } catch (const std::exception&) {
                alternative = 1;
                value = 1;
            }
        }
        m_management->Respond(0, [&](BufferView& view) {
            view.Write(alternative);
            view.Write(value);
        });
    }
}

void TestBridgeServer::ServeThread(std::unique_ptr<SharedMemoryBufferServer> server)
{
    for (;;) {
        const auto wake = server->WaitForRequest();
        if (wake == SharedMemoryBufferServer::Wake::Request) {
            // The handler decides whether the thread keeps serving. Returning false ends the
            // thread and closes its channel.
            if (m_handler(*server))
                continue;
            return;
        }
        // Only ClientGone is counted and announced to WaitForClientsGone. Any other wake ends the
        // thread without a count.
        if (wake == SharedMemoryBufferServer::Wake::ClientGone) {
            std::lock_guard lock(m_mutex);
            ++m_clientsGone;
            m_changed.notify_all();
        }
        return;
    }
}

} // namespace Dorvex::Test
