#pragma once

#include "app/workspace/OutputListModel.h"

#include <string>
#include <string_view>

namespace Zentrova {

// A value as a field of a delimited file: enclosed in double quotes, inner quotes doubled,
// when it holds the delimiter, a double quote, a carriage return or a line feed; else itself.
std::u16string CsvField(std::u16string_view value, std::u16string_view delimiter);

// The export file's text: a heading line and one line per row, each holding the first
// `columns` columns (at most as many as the list has) joined by the delimiter and ending in
// lineEnd. Values stand as they are inside their quotes.
std::u16string CsvText(const OutputListModel& list, int columns, std::u16string_view delimiter,
                       std::u16string_view lineEnd = u"\n");

// The row's cells for every column of the list, joined by ", ", without a line end.
std::u16string RowCopyText(const OutputListModel& list, int row);

// Every row as RowCopyText, each followed by "\r\n".
std::u16string AllRowsCopyText(const OutputListModel& list);

} // namespace Zentrova
