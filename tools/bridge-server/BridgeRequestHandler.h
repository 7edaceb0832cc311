#pragma once

#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "OdbcClientLib/OdbcEntryPoints.h"
#include "tools/bridge-server/BridgeHandleTable.h"

namespace Zentrova::BridgeServer {

// Answers the per-thread channel's requests by calling the driver manager. Every failure to
// read a request or to write its response is answered with a server error (type 1).
class RequestHandler
{
public:
    RequestHandler(const OdbcEntryPoints& odbc, HandleTable& handles) : m_odbc(odbc), m_handles(handles) {}

    // Answers the request that is in the channel.
    void Answer(SharedMemoryBufferServer& channel);

private:
    void Dispatch(std::uint32_t kind, BufferView& request, SharedMemoryBufferServer& channel);

    const OdbcEntryPoints& m_odbc;
    HandleTable& m_handles;
};

} // namespace Zentrova::BridgeServer
