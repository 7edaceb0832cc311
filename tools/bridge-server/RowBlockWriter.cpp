/*
 * Turns a statement's fetched rows into the row block's wire form, sizing each value by the bytes
 * the driver actually wrote rather than by its buffer's length. The constructor takes each bound
 * column's buffer address, length and indicator address from the statement state, and works out
 * per column the indicator above which the value counts as cut. WriteRow fetches only when the
 * state holds no row. It writes as many values as fit and keeps its progress in the state's
 * heldFrom, so a row split across blocks resumes at its first unwritten value.
 */
#include "tools/bridge-server/RowBlockWriter.h"

#include "OdbcBridgeCommonLib/ZnOdbcBridgeRecords.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

namespace Zentrova::BridgeServer {

std::uint64_t BytesWritten(std::int16_t cType, std::uint64_t length, SQLLEN indicator)
{
    // When the driver cannot tell the total, the whole buffer counts as written; a negative
    // indicator (a null value, for one) counts as no bytes.
    if (indicator == SQL_NO_TOTAL)
        return length;
    if (indicator < 0)
        return 0;
    // For example, a SQL_C_WCHAR buffer of 20 bytes with indicator 10 gives min(20, 10 + 2) = 12
    // bytes.
    const auto terminator = cType == SQL_C_WCHAR ? 2u : cType == SQL_C_CHAR ? 1u : 0u;
    return std::min(length, static_cast<std::uint64_t>(indicator) + terminator);
}

RowBlockWriter::RowBlockWriter(const OdbcEntryPoints& odbc, SQLHSTMT stmt, StatementState& state)
    : m_odbc(odbc), m_state(state), m_stmt(stmt)
{
    m_entries.reserve(state.columns.size());
    m_indicators.reserve(state.columns.size());
    for (const auto& [number, buffer] : state.columns) {
        const auto length = static_cast<std::uint64_t>(std::max(buffer->clientLength, 0));
        m_entries.push_back({number, buffer->cType, buffer->data.data(), length, 0});
        m_indicators.push_back(&buffer->indicator);
        // BytesWritten with indicator 0 and an unbounded length gives just the terminator, so the
        // limit is the length minus it: a 11-byte SQL_C_CHAR buffer gets 10.
        m_cutAbove.push_back(static_cast<std::int64_t>(length) -
                             static_cast<std::int64_t>(BytesWritten(buffer->cType, ~std::uint64_t{0}, 0)));
        // Each value costs 10 bytes of list overhead besides its data; the total starts from the 6
        // bytes of return code and count.
        m_maxRowSize += 10 + length;
    }
    SQLSMALLINT columns = 0;
    // When the column count cannot be read, no column is taken to be unbound.
    if (SQL_SUCCEEDED(m_odbc.SQLNumResultCols(m_stmt, &columns)))
        for (SQLSMALLINT column = 1; column <= columns && !m_hasUnboundColumn; ++column)
            m_hasUnboundColumn =
                state.columns.find(static_cast<std::uint16_t>(column)) == state.columns.end();
}

RowBlockWriter::Row RowBlockWriter::WriteRow(BufferView& view, bool blockEmpty)
{
    // A held row is not fetched again: its values are still in the bound buffers.
    if (!m_state.rowHeld) {
        const auto rc = m_odbc.SQLFetch(m_stmt);
        if (!SQL_SUCCEEDED(rc)) {
            // A failed fetch, SQL_NO_DATA among them, is written as its code with an empty list
            // and ends the result.
            view.Write(static_cast<std::int16_t>(rc));
            view.Write(std::uint32_t{0});
            return Row::Last;
        }
        m_state.rowHeld = true;
        m_state.heldCode = static_cast<std::int16_t>(rc);
        m_state.heldFrom = 0;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].indicator = *m_indicators[i];
    const auto rest = std::span<const BoundBufferEntry>(m_entries).subspan(m_state.heldFrom);
    // The values that fit behind the return code and the count, as the list writes them.
    std::uint64_t size = 2 + 4;
    std::size_t fitting = 0;
    if (size <= view.Remaining()) {
        for (const auto& entry : rest) {
            size += 10 + BytesWritten(entry.cType, entry.bufferLength, entry.indicator);
            if (size > view.Remaining())
                break;
            ++fitting;
        }
    }
    if (fitting < rest.size() || 2 + 4 > view.Remaining()) {
        if (!blockEmpty)
            return Row::Held;
        // With the block empty and no value fitting, the first value alone is larger than the
        // channel, so waiting for another block cannot help.
        if (fitting == 0)
            throw std::runtime_error(
                "a value of " +
                std::to_string(BytesWritten(rest[0].cType, rest[0].bufferLength, rest[0].indicator)) +
                " bytes does not fit the channel");
        view.Write(Bridge::kRowGoesOn);
        WriteBoundBuffers(view, rest.first(fitting));
        m_state.heldFrom += fitting;
        return Row::Part;
    }
    m_state.rowHeld = false;
    view.Write(m_state.heldCode);
    WriteBoundBuffers(view, rest);
    return m_state.endBlockAtCutRow && HasCutValue() ? Row::CutRow : Row::Written;
}

bool RowBlockWriter::HasCutValue() const
{
    if (m_hasUnboundColumn)
        return true;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto indicator = m_entries[i].indicator;
        // A negative indicator other than SQL_NO_TOTAL, such as a null, is never cut.
        if (indicator == SQL_NO_TOTAL || (indicator >= 0 && indicator > m_cutAbove[i]))
            return true;
    }
    return false;
}

} // namespace Zentrova::BridgeServer
