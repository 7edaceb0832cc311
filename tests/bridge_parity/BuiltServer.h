/*
 * Lets a test start the server under test on demand and see which processes were started.
 * BuiltServerFactory launches one process per Create call, for whatever architecture is asked.
 * When it is given a StartedServers, it records each process id there under a mutex, so another
 * thread can read the ids in order or just the latest one.
 */
#pragma once

#include "OdbcBridgeCommonLib/Process.h"
#include "tests/support/BridgeServer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace Dorvex::Test {

// The process ids of the servers a factory started, in order.
class StartedServers
{
public:
    void Add(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        m_pids.push_back(pid);
    }
    std::vector<pid_t> Pids() const
    {
        std::lock_guard lock(m_mutex);
        return m_pids;
    }
    pid_t Latest() const
    {
        std::lock_guard lock(m_mutex);
        // -1 when no server has been started yet.
        return m_pids.empty() ? -1 : m_pids.back();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<pid_t> m_pids;
};

// Starts the server under test (BridgeServerUnderTest) whatever the architecture asked for.
class BuiltServerFactory : public Zentrova::IShmServerFactory
{
public:
    explicit BuiltServerFactory(std::shared_ptr<StartedServers> started = nullptr)
        : m_started(std::move(started))
    {}

    bool IsAvailable(Zentrova::Architecture) const override { return true; }
    std::unique_ptr<Zentrova::IShmServer> Create(Zentrova::Architecture, const std::u16string& name) override
    {
        auto process = std::make_unique<Zentrova::Process>(BridgeServerUnderTest(DORVEX_BRIDGE_SERVER), name);
        if (m_started)
            m_started->Add(process->ProcessId());
        return process;
    }

private:
    std::shared_ptr<StartedServers> m_started;
};

} // namespace Dorvex::Test
