#include "app/workspace/OutputWriter.h"

#include "app/workspace/ProcedureText.h"

#include <algorithm>

namespace Zentrova {

namespace {

// About the most bytes of the values of a line that WriteBoundRow writes, so that the room it
// asks for is a small part of the file's buffer and the buffer is written nearly full.
constexpr std::size_t kBoundLineBytes = std::size_t{32} << 10;

constexpr std::size_t kListCellChars = 256;
// The first characters of the text: a character outside the BMP counts once.
std::u16string_view FirstCharacters(std::u16string_view text, std::size_t characters) noexcept
{
    std::size_t at = 0;
    for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
        const bool pair = text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() &&
                          text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
        at += pair ? 2 : 1;
    }
    return text.substr(0, at);
}

} // namespace

void OutputWriter::AddRow(std::u16string text)
{
    ++m_rowIndex;
    m_list.InsertRow(m_rowIndex, std::move(text));
}

void OutputWriter::AddMessageRows(const std::u16string& text)
{
    for (auto& piece : SplitMessageRows(text))
        AddRow(std::move(piece));
}

void OutputWriter::InsertHeading(const std::u16string& heading, int width)
{
    m_list.InsertColumn(0, heading, width);
    m_list.SizeColumnToHeading(0);
}

void OutputWriter::AddPendingLine(std::u16string_view text)
{
    auto& pending = m_output.PendingText();
    pending += text;
    pending += LineEnd(m_format, m_output.DefaultLineEnd());
}

template <typename Encode> bool OutputWriter::WriteNarrowLine(std::size_t room, Encode encode)
{
    char* const start = m_output.NarrowLineSpace(room);
    if (!start)
        return false;
    const char* const end = encode(start);
    if (!end)
        return false;
    if (m_output.NarrowLineWritten(static_cast<std::size_t>(end - start)))
        ++m_output.m_nRowsWritten;
    return true;
}

bool OutputWriter::WriteBoundRow(const std::vector<BoundColumn>& columns)
{
    if (!m_line.CanEncodeNarrow() || m_output.GetMode() != OutputDestination::Mode::FileOnly)
        return false;
    if (m_boundRoom == 0) {
        // A line of values at their limits takes a small part of the file's buffer.
        const std::size_t most = kBoundLineBytes / 3 / std::max<std::size_t>(columns.size(), 1);
        std::size_t units = 0;
        m_boundLimits.clear();
        for (const auto& column : columns) {
            const std::size_t limit = std::min(column.capacity, most);
            units += limit;
            m_boundLimits.push_back(static_cast<SQLLEN>(limit * 2 + 1));
        }
        m_boundRoom = m_line.MaxNarrowBytes(columns.size(), units);
    }
    return WriteNarrowLine(m_boundRoom,
                           [&](char* out) { return m_line.EncodeNarrow(columns, m_boundLimits, out); });
}

void OutputWriter::WriteResultRow(const std::vector<FetchedValue>& values)
{
    const auto mode = m_output.GetMode();
    if (mode != OutputDestination::Mode::FileOnly) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& value = values[i];
            std::u16string_view cell;
            if (value.indicator > 0 || value.indicator == SQL_NO_TOTAL)
                cell = FirstCharacters(value.text, kListCellChars);
            if (i == 0)
                m_list.InsertRow(m_rowIndex, cell);
            else
                m_list.SetCell(m_rowIndex, static_cast<int>(i), cell);
        }
    }
    if (mode == OutputDestination::Mode::ListOnly)
        return;
    if (!m_output.IsFileMode()) {
        m_output.PendingText() += m_line.Line(values);
        return;
    }
    // A narrow file takes the line encoded straight into its buffer.
    if (m_line.CanEncodeNarrow() && WriteNarrowLine(m_line.MaxNarrowBytes(values), [&](char* out) {
            return m_line.EncodeNarrow(values, out);
        }))
        return;
    if (m_output.WriteLine(m_line.Line(values)))
        ++m_output.m_nRowsWritten;
}

} // namespace Zentrova
