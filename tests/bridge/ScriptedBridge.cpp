/*
 * Builds a back end whose servers are in-process fakes driven by the shared script. Each fake
 * server thread runs the handler. The handler records the request payload, then answers in this
 * order of priority: a pending server error, the next scripted answer, or two zero bytes (return
 * code 0) when nothing is scripted. An empty scripted answer ends the thread instead. Statement
 * scripts an allocation answer and then allocates through the back end, so tests get statements
 * with chosen server numbers.
 */
#include "tests/bridge/ScriptedBridge.h"

#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"

using namespace Zentrova;

namespace Dorvex::Test {

ScriptedBridge::ScriptedBridge(Architecture architecture)
{
    // The init-capture copies the shared_ptr, so the script stays alive for as long as any server
    // thread still holds the handler.
    auto handler = [script = script](SharedMemoryBufferServer& server) {
        auto request = server.RequestPayload();
        const auto bytes = request.Take(request.Remaining());
        // The default when nothing is scripted: two zero bytes, which read as return code 0.
        std::optional<Bytes> answer = Bytes{0, 0};
        std::optional<std::string> error;
        {
            std::lock_guard lock(script->mutex);
            script->requests.emplace_back(bytes.begin(), bytes.end());
            if (!script->answers.empty()) {
                answer = std::move(script->answers.front());
                script->answers.pop_front();
            }
            // The error is taken and cleared under the lock, so it answers exactly one request. It
            // takes precedence over the scripted answer, which has still been consumed above.
            error = std::exchange(script->serverError, std::nullopt);
        }
        if (error) {
            server.RespondError(*error);
            return true;
        }
        // Returning false without a response ends the serving thread, as a server thread that dies
        // would.
        if (!answer)
            return false;
        server.Respond(0, [&](BufferView& view) { view.WriteBytes(answer->data(), answer->size()); });
        return true;
    };
    backEnd = std::make_unique<ZnOdbcShmBackEnd>(
        architecture, std::make_unique<FakeShmServerFactory>(servers, kChannelSize, handler), kChannelSize);
}

ZnOdbcHandle ScriptedBridge::Statement(std::int32_t number, std::int32_t dbc)
{
    // The answer is queued before the call, so the handler finds it when the allocation request
    // arrives. The handle's value is the number in that answer.
    script->Answer(Wire(Bridge::NewHandleResponse{0, number}));
    ZnOdbcHandle stmt{};
    backEnd->AllocStmt(ZnOdbcHandle{static_cast<std::uint64_t>(dbc)}, &stmt);
    return stmt;
}

} // namespace Dorvex::Test
