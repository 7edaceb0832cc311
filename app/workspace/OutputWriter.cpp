#include "app/workspace/OutputWriter.h"

#include "app/workspace/ProcedureText.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr std::size_t kListCellChars = 256;
// Message lines in the pending text end like result lines: a narrow file turns "\n" into
// "\r\n" itself, so "\r\n" here would come out as "\r\r\n".
constexpr std::u16string_view kMessageLineEnd = u"\n";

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
    pending += kMessageLineEnd;
}

void OutputWriter::WriteResultRow(const std::vector<BoundColumn>& columns, bool batch)
{
    const auto mode = m_output.GetMode();
    if (mode != OutputDestination::Mode::FileOnly) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto& buffer = columns[i];
            std::u16string cell;
            if (buffer.indicator > 0 || buffer.indicator == SQL_NO_TOTAL) {
                const std::size_t length = std::char_traits<char16_t>::length(buffer.text.data());
                cell.assign(buffer.text.data(), std::min(length, kListCellChars));
            }
            if (i == 0)
                m_list.InsertRow(m_rowIndex, std::move(cell));
            else
                m_list.SetCell(m_rowIndex, static_cast<int>(i), std::move(cell));
        }
    }
    if (mode == OutputDestination::Mode::ListOnly)
        return;
    m_rowValues.clear();
    for (const auto& buffer : columns) {
        // The indicator tells the length in bytes; a value longer than the buffer was cut.
        const std::size_t capacity = buffer.text.size() - 1;
        const std::size_t length = buffer.indicator > 0
                                       ? std::min(static_cast<std::size_t>(buffer.indicator) / 2, capacity)
                                       : std::char_traits<char16_t>::length(buffer.text.data());
        m_rowValues.push_back({std::u16string_view(buffer.text.data(), length), buffer.indicator});
    }
    AppendResultLine(m_output.PendingText(), m_rowValues, m_format, batch);
    if (m_output.IsFileMode()) {
        ++m_output.m_nRowsWritten;
        m_output.WritePending();
    }
}

} // namespace Zentrova
