#pragma once

#include "app/workspace/OutputDestination.h"
#include "app/workspace/OutputFormat.h"
#include "app/workspace/OutputListModel.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// A result column bound as wide text: its buffer (one more UTF-16 unit than it may hold, and
// FetchedValue::kPadding readable units after that) and its length/indicator; for a value
// longer than the buffer, the whole value when it was read.
struct BoundColumn
{
    std::vector<char16_t> text;
    std::size_t capacity = 0; // the units the buffer holds, without the terminator
    SQLLEN indicator = 0;
    std::u16string whole;
    bool isWhole = false;    // whole holds the value of the current row
    SQLLEN fittingBytes = 0; // the longest indicator of a value the buffer holds whole

    // A buffer for that many units and the terminator.
    void Allocate(std::size_t units)
    {
        text.assign(units + 1 + FetchedValue::kPadding, u'\0');
        capacity = units;
        fittingBytes = static_cast<SQLLEN>(units * 2 + 1);
    }
    // The buffer's length to bind, in bytes.
    SQLLEN BufferBytes() const noexcept { return static_cast<SQLLEN>((capacity + 1) * 2); }

    // The value of the current row as fetched: whole, or what the buffer holds of it.
    std::u16string_view Value() const noexcept
    {
        if (isWhole)
            return whole;
        // The indicator tells the length in bytes; a value longer than the buffer was cut.
        const std::size_t length = indicator > 0 ? std::min(static_cast<std::size_t>(indicator) / 2, capacity)
                                                 : std::char_traits<char16_t>::length(text.data());
        return {text.data(), length};
    }
    // The fetch cut the value to the buffer (only in the buffer, not in whole).
    bool IsCut() const noexcept
    {
        return indicator == SQL_NO_TOTAL ||
               (indicator > 0 && static_cast<std::size_t>(indicator) / 2 > capacity);
    }
};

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
    // Adds a message line to the pending text.
    void AddPendingLine(std::u16string_view text);

    // Takes the output format for the rows of a result that follow.
    void BeginResult(bool batch) { m_line = ResultLine(m_format, batch); }
    // The values of the fetched row at RowIndex(): its cells in the list (the first 256
    // characters of each; not in File Only) and, outside List Only, its line in the pending
    // text; the file modes then write the line and count it.
    void WriteResultRow(const std::vector<FetchedValue>& values);

private:
    OutputListModel& m_list;
    OutputDestination& m_output;
    const OutputFormat& m_format;
    int m_rowIndex = -1;
    ResultLine m_line;
};

} // namespace Zentrova
