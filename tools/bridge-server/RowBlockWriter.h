#pragma once

#include "OdbcBridgeCommonLib/BufferView.h"
#include "OdbcBridgeCommonLib/ZnOdbcTypes.h"
#include "OdbcClientLib/OdbcEntryPoints.h"
#include "tools/bridge-server/BridgeHandleTable.h"

#include <cstdint>
#include <vector>

namespace Zentrova::BridgeServer {

// The bytes the driver wrote for a value of the C type into a buffer of the length: a text
// with its terminator, the whole buffer when the driver cannot tell the total.
std::uint64_t BytesWritten(std::int16_t cType, std::uint64_t length, SQLLEN indicator);

// Fetches a statement's rows into its bound columns and writes them in the row block's wire
// form: each row's return code, then the bound-buffer list of its values. Made with the
// statement's mutex held, and used while it is held.
class RowBlockWriter
{
public:
    // The bytes of rows a block holds, about: small blocks let the client start early and
    // write one block while the server fetches the next.
    static constexpr std::uint64_t kBlockBytes = 1 << 20;

    enum class End
    {
        Full,    // no room for another row; the result goes on
        Last,    // a row whose return code ends the result was written
        CutRow,  // a row with a cut value was written, which ends the block while the client
                 // reads such values (the driver stays on it for the rest of the value)
        Stopped, // asked to stop; the result goes on
    };

    RowBlockWriter(const OdbcEntryPoints& odbc, SQLHSTMT stmt, const StatementState& state);

    // The most bytes one row takes.
    std::uint64_t RowSize() const { return m_rowSize; }

    // Fetches rows into the view while a row of RowSize bytes fits and fewer than kBlockBytes
    // have been written. Every few rows, before the next fetch, it asks stop() whether to end early.
    template <typename Stop> End Fill(BufferView& view, Stop&& stop)
    {
        const auto* start = view.Cursor();
        for (unsigned rows = 0;; ++rows) {
            if (view.Remaining() < m_rowSize ||
                static_cast<std::uint64_t>(view.Cursor() - start) >= kBlockBytes)
                return End::Full;
            if (rows % kRowsBetweenStopChecks == kRowsBetweenStopChecks - 1 && stop())
                return End::Stopped;
            const auto end = WriteRow(view);
            if (end != End::Full)
                return end;
        }
    }

private:
    static constexpr unsigned kRowsBetweenStopChecks = 32;

    // Fetches one row and writes it; Full when the block goes on.
    End WriteRow(BufferView& view);
    // Whether a bound column of the row just fetched holds less than its whole value: the
    // client's buffer has no room for all of it and its terminator.
    bool HasCutValue() const;

    const OdbcEntryPoints& m_odbc;
    const StatementState& m_state;
    SQLHSTMT m_stmt;
    std::vector<BoundBufferEntry> m_entries;
    std::vector<const SQLLEN*> m_indicators;
    // A value is cut when its indicator is above its column's limit: the most bytes of text
    // the client's buffer holds with the terminator.
    std::vector<std::int64_t> m_cutAbove;
    std::uint64_t m_rowSize = 2 + 4;
};

} // namespace Zentrova::BridgeServer
