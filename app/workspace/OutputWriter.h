#pragma once

#include "app/workspace/OutputDestination.h"
#include "app/workspace/OutputFormat.h"
#include "app/workspace/OutputListModel.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// Writes what a run shows: rows of the output list, each new one after the last added, and
// lines of the pending text, which the file modes write to the output file.
class OutputWriter
{
public:
    OutputWriter(OutputListModel& list, OutputDestination& output, const OutputFormat& format) noexcept
        : m_list(list), m_output(output), m_format(format)
    {}

    OutputListModel& List() noexcept { return m_list; }

    // The index of the last row added in this run; -1 at a run's start.
    int RowIndex() const noexcept { return m_rowIndex; }
    void SetRowIndex(int index) noexcept { m_rowIndex = index; }
    // Counts one more row and returns its index.
    int NextRowIndex() noexcept { return ++m_rowIndex; }

    // Adds a row with the text as its first cell after the last added.
    void AddRow(std::u16string text);
    // A message as rows: while longer than 128 characters, a row takes the first 128
    // extended up to the next blank, and the text goes on from that blank.
    void AddMessageRows(const std::u16string& text);
    // Inserts column 0 with the heading and sizes it to the heading.
    void InsertHeading(const std::u16string& heading, int width);
    // Adds a message line to the pending text, ended as result lines are.
    void AddPendingLine(std::u16string_view text);

    // Takes the output format for the rows of a result that follow.
    void BeginResult(bool batch)
    {
        m_line = ResultLine(m_format, batch, m_output.DefaultLineEnd());
        m_boundRoom = 0;
    }
    // File Only into a narrow file: writes the fetched row straight from its bound columns
    // when each holds its value whole and not longer than a share of the file's buffer; false,
    // with nothing written, when the row is to go through WriteResultRow.
    bool WriteBoundRow(const std::vector<BoundColumn>& columns);
    // The values of the fetched row at RowIndex(): its cells in the list (the first 256
    // characters of each; not in File Only) and, outside List Only, its line in the pending
    // text; the file modes then write the line and count it.
    void WriteResultRow(const std::vector<FetchedValue>& values);

private:
    // Encodes a line into a narrow file's room of that many bytes (encode(out) gives the line's
    // end, or null to write nothing) and counts it; false when nothing was written.
    template <typename Encode> bool WriteNarrowLine(std::size_t room, Encode encode);

    OutputListModel& m_list;
    OutputDestination& m_output;
    const OutputFormat& m_format;
    int m_rowIndex = -1;
    ResultLine m_line;
    // WriteBoundRow: the longest indicator of each column's value written straight from its
    // buffer, and the room for a line of such values; set at the result's first row (the room
    // is 0 until then).
    std::vector<SQLLEN> m_boundLimits;
    std::size_t m_boundRoom = 0;
};

} // namespace Zentrova
