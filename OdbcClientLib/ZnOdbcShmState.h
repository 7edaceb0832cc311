#pragma once

#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcBridgeCommonLib/ShmChannelManager.h"
#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "OdbcClientLib/ZnOdbcShmDiagnostics.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Zentrova {

struct ShmParameterBinding
{
    std::int16_t ioType = 0;
    BoundBufferBinding binding;
};

// Answers the server gave with an execution, each under the request it answers (kind and
// record as they travel), for calls that read the result's description.
using ShmAnswers = std::map<std::vector<std::uint8_t>, std::vector<std::uint8_t>>;

// What the client keeps of one statement: its bindings, the block of rows of the last block
// fetch, read row by row, and the answers that came with its execution. The answers are kept
// only while each call on the statement since the execution returned SQL_SUCCESS, so the
// server's diagnostics for it are empty, as they would be after the answered call.
struct ShmStatementState
{
    std::int32_t connection = 0;
    std::vector<BoundBufferBinding> columns;
    std::vector<ShmParameterBinding> parameters;
    std::vector<std::uint8_t> block;
    BufferView readView;
    // The row read last is the one the server's cursor is on: the last row of its block.
    bool atServerRow = false;
    ShmAnswers answers;

    // The statement leaves its result: its rows and the answers about it go.
    void LeaveResult()
    {
        block.clear();
        readView = {};
        atServerRow = false;
        answers.clear();
    }
};

// The handles of this back end's own (bit 62 set) are never server numbers, which are
// sign-extended int32 values.
bool IsLocalHandle(ZnOdbcHandle handle);
// The server number of a handle; 0 for a handle of the back end's own. A value outside the
// int32 range throws std::runtime_error.
std::int32_t ServerNumber(ZnOdbcHandle handle);
ZnOdbcHandle FromServerNumber(std::int32_t number);

// The return code of a payload that carries no more than the code of a failure: the server's
// answer to a request it refused before the call (a handle it does not know), whatever the kind.
std::optional<SQLRETURN> BareFailureCode(const std::vector<std::uint8_t>& payload);

struct ZnOdbcShmBackEnd::ShmState
{
    // The outcome of one request: the result payload, or the failure that kept it from coming.
    struct Reply
    {
        std::optional<std::vector<std::uint8_t>> payload;
        std::optional<ShmDiagnostic> failure;
        // The server or its thread is gone (or never came): its handles are gone too.
        bool linkLost = false;
        // Whose diagnostic a failure becomes.
        ZnOdbcHandle owner;
    };

    ShmState(Architecture architecture, std::unique_ptr<IShmServerFactory> factory,
             std::uint32_t channelSize);

    // Sends on the calling thread's channel. A failure to reach the server is left as the
    // owner's diagnostic; a handle of the back end's own is refused without sending. The payload
    // comes in the storage given, whose memory is reused.
    template <typename Writer>
    Reply Send(ZnOdbcHandle owner, Bridge::Kind kind, Writer&& writer,
               std::vector<std::uint8_t> storage = {});
    template <typename Record>
    Reply Request(ZnOdbcHandle owner, Bridge::Kind kind, const Record& record,
                  std::vector<std::uint8_t> storage = {})
    {
        return Send(
            owner, kind, [&](BufferView& view) { record.Write(view); }, std::move(storage));
    }

    // The response record of a reply with a payload. A bare failure code gives that code with
    // the other fields empty; any other payload that does not hold the record is refused: the
    // owner gets the diagnostic and the code is SQL_ERROR.
    template <typename Response> Response Parse(Reply& reply);
    // Refuses a response that could not be read, as Parse does: SQL_ERROR.
    SQLRETURN RefuseResponse(ZnOdbcHandle owner, const std::exception& error);
    // A call that reads a statement's result: answered from what came with the execution when
    // it is there, else sent.
    template <typename Record> Reply Ask(ZnOdbcHandle stmt, Bridge::Kind kind, const Record& record);
    // The answers of a statement stay after a call only when it returned SQL_SUCCESS.
    void KeepAnswersAfter(ZnOdbcHandle stmt, const Reply& reply);
    // Drops the answers a request of the kind may change, before it goes.
    void ForgetAnswersBefore(ZnOdbcHandle owner, Bridge::Kind kind);
    // Notes what the program asks of a result's columns, to be asked with the next execution.
    void NoteDescribed(std::uint8_t what, std::int16_t length, std::uint16_t attribute = 0);

    // Sends the statement's input parameters with the text and stores the values returned.
    template <typename Units> SQLRETURN ExecDirect(ZnOdbcHandle stmt, Bridge::Kind kind, Units text);

    // Whether a failed request's handle went with the server, which frees it; its diagnostic goes.
    bool GoneWithTheServer(ZnOdbcHandle handle, const Reply& reply);
    SQLRETURN Refuse(ZnOdbcHandle handle, std::u16string state, const std::string& message);
    ZnOdbcHandle IssueLocalHandle(ShmDiagnostic reason);
    ShmDiagnostic LinkDiagnostic(const std::exception& error) const;
    static ShmDiagnostic UnreadableResponse(const std::exception& error);
    ShmDiagnostic EndedServerDiagnostic() const;
    // A handle of the back end's own, or one of a server that has ended.
    bool HoldsNoServerHandle(ZnOdbcHandle handle) const;
    // Keeps the numbers of a server started later above the new handle's.
    void NoteServerNumber(const Bridge::NewHandleResponse& response);

    // With the statements mutex held. A server restart empties the table first.
    ShmStatementState* FindStatement(std::int32_t stmt);
    void AddStatement(std::int32_t stmt, std::int32_t dbc);
    void PurgeConnection(std::int32_t dbc);

    ShmChannelManager channels;
    std::mutex statementsMutex;
    std::unordered_map<std::int32_t, ShmStatementState> statements;
    std::uint64_t statementsGeneration;
    // What each execution asks the server to describe of its result: what the program asked of
    // the columns of a result before. Guarded by the statements mutex.
    static constexpr std::uint16_t kDescribedColumns = 1024;
    Bridge::DescribedExecutionRequest described{kDescribedColumns};
    // Raised before every cancel is sent: an execution's answers that come back meanwhile go.
    std::atomic<std::uint64_t> cancels{0};
    ShmLocalDiagnostics diagnostics;
    // Why each handle of the back end's own could not be a server's.
    ShmLocalDiagnostics localHandles;
    std::atomic<std::uint64_t> nextLocalHandle{1};
};

template <typename Writer>
ZnOdbcShmBackEnd::ShmState::Reply ZnOdbcShmBackEnd::ShmState::Send(ZnOdbcHandle owner, Bridge::Kind kind,
                                                                   Writer&& writer,
                                                                   std::vector<std::uint8_t> storage)
{
    Reply reply;
    reply.owner = owner;
    if (IsLocalHandle(owner)) {
        reply.failure = localHandles.Find(owner.value);
        reply.linkLost = true;
    } else if (HoldsNoServerHandle(owner)) {
        // Never asked of the running server, which does not know it: the failure that told of
        // the end stays the handle's diagnostic.
        reply.failure = diagnostics.Find(owner.value);
        if (!reply.failure)
            reply.failure = EndedServerDiagnostic();
        reply.linkLost = true;
    } else {
        if (owner.value != 0)
            diagnostics.Clear(owner.value);
        ForgetAnswersBefore(owner, kind);
        try {
            reply.payload = channels.Send(static_cast<std::uint32_t>(kind), writer, std::move(storage));
            return reply;
        } catch (const SharedMemoryBufferClient::ServerException& e) {
            reply.failure =
                ShmDiagnostic{u"HY000", u"The bridge server failed: " + Utf8ToWideLenient(e.what())};
        } catch (const SharedMemoryFullException& e) {
            reply.failure = ShmDiagnostic{u"HY001", u"The request does not fit the bridge channel: " +
                                                        Utf8ToWideLenient(e.what())};
        } catch (const BufferViewOverflowException& e) {
            reply.failure = ShmDiagnostic{u"HY000", u"The request does not fit the bridge channel: " +
                                                        Utf8ToWideLenient(e.what())};
        } catch (const std::runtime_error& e) {
            // The server is missing, could not start, or its thread or the server has ended.
            reply.failure = LinkDiagnostic(e);
            reply.linkLost = true;
        } catch (const std::logic_error& e) {
            // A response frame that cannot be read.
            reply.failure = UnreadableResponse(e);
        }
    }
    if (!reply.failure)
        reply.failure = ShmDiagnostic{u"08003", u"Connection not open"};
    if (owner.value != 0)
        diagnostics.Set(owner.value, *reply.failure);
    return reply;
}

template <typename Response> Response ZnOdbcShmBackEnd::ShmState::Parse(Reply& reply)
{
    try {
        BufferView view(reply.payload->data(), reply.payload->size());
        return Response::Read(view);
    } catch (const std::exception& e) {
        Response response;
        if (const auto code = BareFailureCode(*reply.payload))
            response.rc = static_cast<std::int16_t>(*code);
        else
            response.rc = static_cast<std::int16_t>(RefuseResponse(reply.owner, e));
        return response;
    }
}

template <typename Record>
ZnOdbcShmBackEnd::ShmState::Reply ZnOdbcShmBackEnd::ShmState::Ask(ZnOdbcHandle stmt, Bridge::Kind kind,
                                                                  const Record& record)
{
    if (!IsLocalHandle(stmt) && !HoldsNoServerHandle(stmt)) {
        std::lock_guard lock(statementsMutex);
        if (auto* state = FindStatement(ServerNumber(stmt)); state && !state->answers.empty()) {
            const auto found = state->answers.find(Bridge::RequestBytes(kind, record));
            if (found != state->answers.end()) {
                diagnostics.Clear(stmt.value);
                Reply reply;
                reply.payload = found->second;
                reply.owner = stmt;
                return reply;
            }
        }
    }
    auto reply = Request(stmt, kind, record);
    KeepAnswersAfter(stmt, reply);
    return reply;
}

} // namespace Zentrova
