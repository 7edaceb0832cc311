#pragma once

#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "OdbcClientLib/OdbcEntryPoints.h"
#include "tools/bridge-server/BridgeHandleTable.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace Zentrova::BridgeServer {

// Serves a client's management channel: each request for a server thread opens the named
// per-thread channel and serves it on a thread of its own until the client's end goes.
class Server
{
public:
    // Opens the management channel (throws when it cannot) and removes its names. A driver manager that could
    // not be loaded is reported as the answer to every request.
    Server(const std::u16string& managementName, std::uint32_t threadChannelSize,
           std::unique_ptr<OdbcEntryPoints> odbc, std::string loadError);

    // Serves until the management channel or the lifeline says the client has gone, then
    // removes the names of any thread channel not yet served, which a client that was killed
    // leaves.
    void Run(Platform::WaitHandle lifeline);

private:
    void ServeThread(std::unique_ptr<SharedMemoryBufferServer> channel);

    std::u16string m_managementName;
    std::uint32_t m_threadChannelSize;
    std::unique_ptr<OdbcEntryPoints> m_odbc;
    std::string m_loadError;
    HandleTable m_handles;
    SharedMemoryBufferServer m_management;
    std::atomic<std::uint32_t> m_nextThreadId{1};
};

} // namespace Zentrova::BridgeServer
