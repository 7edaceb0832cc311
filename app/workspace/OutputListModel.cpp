/*
 * Applies each change to the columns or the row store first and only then tells the listener, if
 * one is set, so a view that reads the model sees the new state.
 */
#include "app/workspace/OutputListModel.h"

#include <algorithm>
#include <stdexcept>

namespace Zentrova {

std::vector<std::u16string> OutputListModel::Row(int row) const
{
    if (row < 0 || row >= RowCount())
        throw std::out_of_range("OutputListModel::Row");
    std::vector<std::u16string> cells;
    for (int c = 0, count = m_rows.CellCount(row); c < count; ++c)
        cells.push_back(m_rows.Cell(row, c).ToString());
    return cells;
}

void OutputListModel::InsertColumn(int position, std::u16string heading, int width)
{
    // For example, with four columns a position of -2 inserts first and 9 appends.
    const auto at = static_cast<std::size_t>(std::clamp(position, 0, ColumnCount()));
    m_columns.insert(m_columns.begin() + static_cast<std::ptrdiff_t>(at),
                     Column{std::move(heading), width, false});
    if (m_listener)
        m_listener->OnColumnsChanged();
}

void OutputListModel::SizeColumnToHeading(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    m_columns[static_cast<std::size_t>(column)].fitHeading = true;
    if (m_listener)
        m_listener->OnColumnsChanged();
}

void OutputListModel::RemoveAllRows()
{
    m_rows.Clear();
    if (m_listener)
        m_listener->OnRowsReset();
}

void OutputListModel::Clear()
{
    m_rows.Clear();
    // The listener hears of the rows being reset before the columns change.
    m_columns.clear();
    if (m_listener) {
        m_listener->OnRowsReset();
        m_listener->OnColumnsChanged();
    }
}

int OutputListModel::InsertRow(int index, std::u16string_view text)
{
    // An index of -1 becomes 0, and one past the last row appends.
    const int at = std::clamp(index, 0, RowCount());
    m_rows.InsertRow(at, text);
    if (m_listener)
        m_listener->OnRowInserted(at);
    return at;
}

void OutputListModel::SetCell(int row, int column, std::u16string_view text)
{
    // Column 0 is accepted even with no columns, as the row's first cell; with two columns, column
    // 2 is dropped.
    if (row < 0 || row >= RowCount() || column < 0 || (column > 0 && column >= ColumnCount()))
        return;
    m_rows.SetCell(row, column, text);
    if (m_listener)
        m_listener->OnCellChanged(row, column);
}

} // namespace Zentrova
