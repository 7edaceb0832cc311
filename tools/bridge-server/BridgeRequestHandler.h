#pragma once

#include "OdbcBridgeCommonLib/SharedMemoryBufferServer.h"
#include "OdbcClientLib/OdbcEntryPoints.h"
#include "tools/bridge-server/BridgeHandleTable.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Zentrova::BridgeServer {

// Answers the per-thread channel's requests by calling the driver manager. Every failure to
// read a request or to write its response is answered with a server error (type 1). After
// answering a block request whose result goes on, it fetches the next block's rows while the
// client reads, and hands them out with the next block request.
class RequestHandler
{
public:
    RequestHandler(const OdbcEntryPoints& odbc, HandleTable& handles) : m_odbc(odbc), m_handles(handles) {}

    // Answers the request that is in the channel.
    void Answer(SharedMemoryBufferServer& channel);

private:
    // A statement whose next rows the server fetches after answering a block request.
    struct ReadAheadTarget
    {
        std::int32_t number;
        std::shared_ptr<StatementState> state;
        std::uint64_t epoch;
    };

    void Dispatch(std::uint32_t kind, BufferView& request, SharedMemoryBufferServer& channel);
    void AnswerFetchBlock(std::int32_t number, SharedMemoryBufferServer& channel);
    // Fetches the statement's next rows into its read-ahead rows until they would not fit one
    // response, the result ends, or a request (of this channel, or of another thread for the
    // statement) comes.
    void ReadAhead(const ReadAheadTarget& target, SharedMemoryBufferServer& channel);
    // The statement leaves its result: rows fetched ahead are dropped. With its mutex held.
    static void LeaveResult(StatementState& state);

    const OdbcEntryPoints& m_odbc;
    HandleTable& m_handles;
    std::optional<ReadAheadTarget> m_readAheadFor;
};

} // namespace Zentrova::BridgeServer
