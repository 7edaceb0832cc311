/*
 * Turns an output list into text: CSV with a heading line and then one line per row, or copy text
 * whose cells are joined by a comma and a space, with each row ending in CR LF.
 */
#include "app/workspace/OutputListText.h"

#include <algorithm>

namespace Zentrova {
namespace {

constexpr std::u16string_view kCopySeparator = u", ";

bool NeedsQuotes(std::u16string_view value, std::u16string_view delimiter)
{
    if (value.find_first_of(u"\"\r\n") != std::u16string_view::npos)
        return true;
    // An empty delimiter is skipped because finding an empty view always succeeds, which would
    // quote every value.
    return !delimiter.empty() && value.find(delimiter) != std::u16string_view::npos;
}

void AppendCsvLine(std::u16string& out, int columns, std::u16string_view delimiter,
                   std::u16string_view lineEnd, const auto& cellAt)
{
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.append(delimiter);
        out += CsvField(cellAt(c), delimiter);
    }
    out.append(lineEnd);
}

} // namespace

std::u16string CsvField(std::u16string_view value, std::u16string_view delimiter)
{
    if (!NeedsQuotes(value, delimiter))
        return std::u16string(value);
    std::u16string field;
    field.reserve(value.size() + 2);
    field += u'"';
    // Each quote is doubled inside the quotes: a"b becomes "a""b".
    for (const char16_t c : value) {
        if (c == u'"')
            field += u'"';
        field += c;
    }
    field += u'"';
    return field;
}

std::u16string CsvText(const OutputListModel& list, int columns, std::u16string_view delimiter,
                       std::u16string_view lineEnd)
{
    // The heading line is written even when the list has no rows.
    columns = std::clamp(columns, 0, list.ColumnCount());
    std::u16string out;
    AppendCsvLine(out, columns, delimiter, lineEnd,
                  [&](int c) -> const std::u16string& { return list.ColumnAt(c).heading; });
    for (int row = 0; row < list.RowCount(); ++row)
        AppendCsvLine(out, columns, delimiter, lineEnd, [&](int c) { return list.Cell(row, c); });
    return out;
}

std::u16string RowCopyText(const OutputListModel& list, int row)
{
    std::u16string text;
    for (int c = 0; c < list.ColumnCount(); ++c) {
        if (c > 0)
            text.append(kCopySeparator);
        // The view is appended before the next cell is read, while it is still valid.
        list.CellView(row, c).AppendTo(text);
    }
    return text;
}

std::u16string AllRowsCopyText(const OutputListModel& list)
{
    std::u16string text;
    for (int row = 0; row < list.RowCount(); ++row) {
        text += RowCopyText(list, row);
        // The last row ends with CR LF too.
        text += u"\r\n";
    }
    return text;
}

} // namespace Zentrova
