#pragma once

#include "OdbcBridgeCommonLib/IShmServer.h"
#include "tests/bridge/TestBridgeServer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Dorvex::Test {

// An in-process stand-in for the server process: a TestBridgeServer and a pipe whose read end
// is the wait handle that tells the server has ended.
class FakeShmServer : public Zentrova::IShmServer
{
public:
    FakeShmServer(const std::u16string& managementName, std::uint32_t threadChannelSize,
                  TestBridgeServer::Handler handler, std::optional<std::shared_future<void>> gate);
    ~FakeShmServer() override;

    std::vector<Zentrova::Platform::WaitHandle> GetWaitHandles() const override { return {m_ended.Get()}; }
    TestBridgeServer& Server() { return *m_server; }
    // Ends the server as a process ends: every thread of it goes, then its handle is signalled.
    void Kill();

private:
    std::unique_ptr<TestBridgeServer> m_server;
    Zentrova::Platform::FileDescriptor m_ended;
    Zentrova::Platform::FileDescriptor m_alive;
};

// What the tests see of the fake servers a factory made; shared with the factory.
struct FakeServers
{
    std::mutex mutex;
    std::vector<FakeShmServer*> started;
    // Set: Create throws this text instead of starting a server.
    std::string failure;
    // Set: the servers made from now on serve once it opens.
    std::optional<std::shared_future<void>> gate;
    // Set: the servers made from now on run but never open their channel nor answer.
    bool silent = false;

    FakeShmServer* Latest()
    {
        std::lock_guard lock(mutex);
        return started.empty() ? nullptr : started.back();
    }
    std::size_t Count()
    {
        std::lock_guard lock(mutex);
        return started.size();
    }
};

class FakeShmServerFactory : public Zentrova::IShmServerFactory
{
public:
    FakeShmServerFactory(std::shared_ptr<FakeServers> servers, std::uint32_t threadChannelSize,
                         TestBridgeServer::Handler handler = TestBridgeServer::Echo)
        : m_servers(std::move(servers)), m_threadChannelSize(threadChannelSize), m_handler(std::move(handler))
    {}

    bool IsAvailable(Zentrova::Architecture) const override { return true; }
    std::unique_ptr<Zentrova::IShmServer> Create(Zentrova::Architecture,
                                                 const std::u16string& managementName) override;

private:
    std::shared_ptr<FakeServers> m_servers;
    std::uint32_t m_threadChannelSize;
    TestBridgeServer::Handler m_handler;
};

} // namespace Dorvex::Test
