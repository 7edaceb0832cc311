#include "tools/bridge-server/RowBlockWriter.h"

#include <algorithm>

namespace Zentrova::BridgeServer {

std::uint64_t BytesWritten(std::int16_t cType, std::uint64_t length, SQLLEN indicator)
{
    if (indicator == SQL_NO_TOTAL)
        return length;
    if (indicator < 0)
        return 0;
    const auto terminator = cType == SQL_C_WCHAR ? 2u : cType == SQL_C_CHAR ? 1u : 0u;
    return std::min(length, static_cast<std::uint64_t>(indicator) + terminator);
}

RowBlockWriter::RowBlockWriter(const OdbcEntryPoints& odbc, SQLHSTMT stmt, const StatementState& state)
    : m_odbc(odbc), m_state(state), m_stmt(stmt)
{
    m_entries.reserve(state.columns.size());
    m_indicators.reserve(state.columns.size());
    for (const auto& [number, buffer] : state.columns) {
        const auto length = static_cast<std::uint64_t>(std::max(buffer->clientLength, 0));
        m_entries.push_back({number, buffer->cType, buffer->data.data(), length, 0});
        m_indicators.push_back(&buffer->indicator);
        m_cutAbove.push_back(static_cast<std::int64_t>(length) -
                             static_cast<std::int64_t>(BytesWritten(buffer->cType, ~std::uint64_t{0}, 0)));
        m_rowSize += 10 + length;
    }
}

RowBlockWriter::End RowBlockWriter::WriteRow(BufferView& view)
{
    const auto rc = m_odbc.SQLFetch(m_stmt);
    view.Write(static_cast<std::int16_t>(rc));
    if (!SQL_SUCCEEDED(rc)) {
        view.Write(std::uint32_t{0});
        return End::Last;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].indicator = *m_indicators[i];
    WriteBoundBuffers(view, m_entries);
    return m_state.endBlockAtCutRow && HasCutValue() ? End::CutRow : End::Full;
}

bool RowBlockWriter::HasCutValue() const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto indicator = m_entries[i].indicator;
        if (indicator == SQL_NO_TOTAL || (indicator >= 0 && indicator > m_cutAbove[i]))
            return true;
    }
    return false;
}

} // namespace Zentrova::BridgeServer
