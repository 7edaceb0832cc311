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
// form: each row's return code, then the bound-buffer list of its values. A row is written
// with its actual data, not its buffers' lengths; a row that does not fit the rest of a block
// waits in the statement for the next one, and a row that does not fit an empty block goes in
// parts. Made with the statement's mutex held, and used while it is held.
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
        Part,    // a part of a row was written; the rest goes with the next block
    };

    RowBlockWriter(const OdbcEntryPoints& odbc, SQLHSTMT stmt, StatementState& state);

    // The most bytes one row takes, its buffers full.
    std::uint64_t MaxRowSize() const { return m_maxRowSize; }

    // Writes rows into the view, fetching them, until fewer than kBlockBytes have been
    // written. Every few rows, before the next fetch, it asks stop() whether to end early.
    template <typename Stop> End Fill(BufferView& view, Stop&& stop)
    {
        const auto* start = view.Cursor();
        for (unsigned rows = 0;; ++rows) {
            if (static_cast<std::uint64_t>(view.Cursor() - start) >= kBlockBytes)
                return End::Full;
            if (rows % kRowsBetweenStopChecks == kRowsBetweenStopChecks - 1 && stop())
                return End::Stopped;
            switch (WriteRow(view, view.Cursor() == start)) {
            case Row::Written:
                break;
            case Row::Held:
                return End::Full;
            case Row::Part:
                return End::Part;
            case Row::Last:
                return End::Last;
            case Row::CutRow:
                return End::CutRow;
            }
        }
    }

private:
    static constexpr unsigned kRowsBetweenStopChecks = 32;

    enum class Row
    {
        Written, // whole
        Held,    // not written: it does not fit the rest of the block
        Part,    // the part that fits an empty block
        Last,    // its return code ends the result
        CutRow,  // whole, with a cut value
    };

    // Writes the held row, fetching one first when none is held.
    Row WriteRow(BufferView& view, bool blockEmpty);
    // Whether a bound column of the row just fetched holds less than its whole value (the
    // client's buffer has no room for all of it and its terminator), or the result has a column
    // the client did not bind, whose value it reads after the fetch.
    bool HasCutValue() const;

    const OdbcEntryPoints& m_odbc;
    StatementState& m_state;
    SQLHSTMT m_stmt;
    std::vector<BoundBufferEntry> m_entries;
    std::vector<const SQLLEN*> m_indicators;
    // A value is cut when its indicator is above its column's limit: the most bytes of text
    // the client's buffer holds with the terminator.
    std::vector<std::int64_t> m_cutAbove;
    std::uint64_t m_maxRowSize = 2 + 4;
    bool m_hasUnboundColumn = false;
};

} // namespace Zentrova::BridgeServer
