/*
 * Runs the bridge server: a loop answers requests on the management channel, and for each request
 * to create a server thread it opens a per-thread shared-memory channel and serves it on a
 * detached thread. Every thread answers through its own RequestHandler over one shared handle
 * table, or replies with the load error when the driver manager entry points were not loaded. Both
 * loops end once a wait wakes for anything but a request.
 */
#include "tools/bridge-server/BridgeServer.h"

#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "tools/bridge-server/BridgeRequestHandler.h"

#include <thread>

namespace Zentrova::BridgeServer {

Server::Server(const std::u16string& managementName, std::uint32_t threadChannelSize,
               std::unique_ptr<OdbcEntryPoints> odbc, std::string loadError)
    : m_managementName(managementName), m_threadChannelSize(threadChannelSize), m_odbc(std::move(odbc)),
      m_loadError(std::move(loadError)), m_management(managementName, kManagementChannelSize, false)
{
    // Both ends hold the management channel now: its names would only outlive them both.
    SharedMemoryBuffer::RemoveNames(m_managementName);
}

void Server::Run(Platform::WaitHandle lifeline)
{
    m_management.SetFurtherHandles({&lifeline, 1});
    while (m_management.WaitForRequest() == SharedMemoryBufferServer::Wake::Request) {
        // Both stay at these defaults for an unknown kind; a created thread sets them to
        // alternative 0 and the new thread's id.
        std::uint32_t alternative = 1;
        std::uint32_t value = 87; // a request the server does not know
        try {
            auto request = m_management.RequestPayload();
            const auto kind = request.Read<std::uint32_t>();
            request.Read<std::int32_t>(); // the client thread's id
            const auto name = ReadWideString(request);
            // An optional trailing number raises the handle table's floor.
            if (request.Remaining() >= sizeof(std::int32_t))
                m_handles.RaiseFloor(request.Read<std::int32_t>());
            if (kind == kCreateServerThreadRequest) {
                auto channel = std::make_unique<SharedMemoryBufferServer>(name, m_threadChannelSize, true);
                channel->SetFurtherHandles({&lifeline, 1});
                // The detached thread owns its channel and serves until that channel's wait ends.
                std::thread([this, c = std::move(channel)]() mutable { ServeThread(std::move(c)); }).detach();
                alternative = 0;
                value = m_nextThreadId++;
            }
        } catch (const std::exception&) {
            // A failure to read the request keeps alternative 1 with value 1.
            value = 1;
        }
        m_management.Respond(0, [&](BufferView& view) {
            view.Write(alternative);
            view.Write(value);
        });
    }
    // A client killed while it asked for a server thread leaves that thread's channel.
    SharedMemoryBuffer::RemoveNamesStartingWith(ThreadChannelPrefix(m_managementName));
}

void Server::ServeThread(std::unique_ptr<SharedMemoryBufferServer> channel)
{
    // Each thread builds its own handler, so the channel size and read-ahead target it keeps are
    // never shared between threads.
    std::optional<RequestHandler> handler;
    if (m_odbc)
        handler.emplace(*m_odbc, m_handles);
    while (channel->WaitForRequest() == SharedMemoryBufferServer::Wake::Request) {
        if (handler)
            handler->Answer(*channel);
        else
            channel->RespondError(m_loadError);
    }
}

} // namespace Zentrova::BridgeServer
