/*
 * Fake server processes: each holds both ends of a close-on-exec pipe and reports the read end as
 * its wait handle, which shows a hang-up once the write end closes, as a process's end would. Kill
 * stops the TestBridgeServer before closing the write end. The factory throws the failure text,
 * returns a silent server, or records a new FakeShmServer under the shared mutex.
 */
#include "tests/bridge/FakeShmServer.h"

#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

using namespace Zentrova;

namespace Dorvex::Test {
namespace {

// A server that runs and never answers: alive until it is destroyed.
class SilentShmServer : public IShmServer
{
public:
    SilentShmServer()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        m_ended.Reset(ends[0]);
        m_alive.Reset(ends[1]);
    }
    std::vector<Platform::WaitHandle> GetWaitHandles() const override { return {m_ended.Get()}; }

private:
    Platform::FileDescriptor m_ended;
    Platform::FileDescriptor m_alive;
};

} // namespace

FakeShmServer::FakeShmServer(const std::u16string& managementName, std::uint32_t threadChannelSize,
                             TestBridgeServer::Handler handler, std::optional<std::shared_future<void>> gate)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2");
    m_ended.Reset(ends[0]);
    m_alive.Reset(ends[1]);
    m_server = std::make_unique<TestBridgeServer>(managementName, threadChannelSize, std::move(handler),
                                                  std::move(gate));
}

FakeShmServer::~FakeShmServer()
{
    Kill();
}

// Stops first, so by the time the handle signals, no server thread is still running.
void FakeShmServer::Kill()
{
    m_server->Stop();
    m_alive.Reset();
}

std::unique_ptr<IShmServer> FakeShmServerFactory::Create(Architecture, const std::u16string& managementName)
{
    // A failed Create records nothing, so Count does not change.
    if (!m_servers->failure.empty())
        throw std::runtime_error(m_servers->failure);
    if (m_servers->silent)
        return std::make_unique<SilentShmServer>();
    auto server =
        std::make_unique<FakeShmServer>(managementName, m_threadChannelSize, m_handler, m_servers->gate);
    std::lock_guard lock(m_servers->mutex);
    m_servers->started.push_back(server.get());
    return server;
}

} // namespace Dorvex::Test
