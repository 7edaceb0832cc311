// Block requests: rows written straight into the channel, and the next block's rows fetched
// ahead while the client reads.
#include "tools/bridge-server/BridgeRequestHandler.h"

#include "tools/bridge-server/RowBlockWriter.h"

#include <stdexcept>
#include <string>

namespace Zentrova::BridgeServer {

void RequestHandler::LeaveResult(StatementState& state)
{
    ++state.epoch;
    state.readAhead.Clear(false);
    state.NewResult();
}

void RequestHandler::AnswerFetchBlock(std::int32_t number, SharedMemoryBufferServer& channel)
{
    const auto stmt = m_handles.Find(number, SQL_HANDLE_STMT);
    if (!stmt)
        return channel.Respond(0, [](BufferView& view) {
            view.Write(static_cast<std::int16_t>(SQL_INVALID_HANDLE));
            view.Write(std::uint32_t{0});
        });
    auto& state = *stmt->statement;
    StatementLock lock(state);
    if (state.blockEndedAtCutRow.exchange(false))
        state.endBlockAtCutRow = false;
    auto& ahead = state.readAhead;
    if (ahead.Held() && ahead.epoch != state.epoch)
        ahead.Clear(true);
    if (!ahead.failure.empty()) {
        const auto failure = std::move(ahead.failure);
        ahead.Clear(false);
        throw std::runtime_error(failure);
    }
    RowBlockWriter writer(m_odbc, stmt->handle, state);
    auto end = RowBlockWriter::End::Full;
    channel.Respond(0, [&](BufferView& view) {
        // Rows fetched ahead go out at once, however few: the next ones are fetched meanwhile.
        if (ahead.size != 0) {
            view.WriteBytes(ahead.buffer.get(), ahead.size);
            end = ahead.endsAtCutRow ? RowBlockWriter::End::CutRow
                  : ahead.more       ? RowBlockWriter::End::Full
                                     : RowBlockWriter::End::Last;
            ahead.Clear(true);
            return;
        }
        end = writer.Fill(view, [] { return false; });
    });
    if (++state.blocksSent > 1)
        state.largeResult = true;
    if (end == RowBlockWriter::End::Full || end == RowBlockWriter::End::Part) {
        // The client reads this block while the server fetches the next one.
        m_readAheadFor = ReadAheadTarget{number, stmt->statement, state.epoch};
        return;
    }
    ahead.Clear(false);
    if (end == RowBlockWriter::End::CutRow)
        state.blockEndedAtCutRow = true;
}

void RequestHandler::ReadAhead(const ReadAheadTarget& target, SharedMemoryBufferServer& channel)
{
    auto& state = *target.state;
    StatementLock lock(state);
    const auto epoch = target.epoch;
    // The statement may have been freed, or have left the result, meanwhile.
    const auto stmt = m_handles.Find(target.number, SQL_HANDLE_STMT);
    if (!stmt || stmt->statement != target.state || state.epoch != epoch || channel.WakePending())
        return;
    auto& ahead = state.readAhead;
    ahead.Clear(true);
    RowBlockWriter writer(m_odbc, stmt->handle, state);
    // A block and one more row at most, within a response frame in the channel.
    const std::uint64_t capacity =
        std::min<std::uint64_t>(channel.Size() - 8, RowBlockWriter::kBlockBytes + writer.MaxRowSize());
    if (ahead.capacity != capacity) {
        ahead.buffer.reset();
        ahead.capacity = 0;
        ahead.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        ahead.capacity = capacity;
    }
    ahead.epoch = epoch;
    BufferView view(ahead.buffer.get(), capacity);
    try {
        // A cancel or the client's end stops it at the block's end at the latest.
        const auto end = writer.Fill(
            view, [&] { return state.waiting > 0 || state.epoch != epoch || channel.RequestPending(); });
        ahead.more = end == RowBlockWriter::End::Full || end == RowBlockWriter::End::Stopped ||
                     end == RowBlockWriter::End::Part;
        ahead.endsAtCutRow = end == RowBlockWriter::End::CutRow;
    } catch (const std::exception& e) {
        // The rows fetched so far go with the failure, as they would with a block request.
        ahead.failure = e.what();
    }
    ahead.size = view.Cursor() - view.Base();
}

} // namespace Zentrova::BridgeServer
