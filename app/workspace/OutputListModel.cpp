#include "app/workspace/OutputListModel.h"

#include <algorithm>

namespace Zentrova {
namespace {

const std::u16string kEmpty;

} // namespace

const std::u16string& OutputListModel::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0)
        return kEmpty;
    const auto& cells = m_rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : kEmpty;
}

void OutputListModel::InsertColumn(int position, std::u16string heading, int width)
{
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
    m_rows.clear();
    if (m_listener)
        m_listener->OnRowsReset();
}

void OutputListModel::Clear()
{
    m_rows.clear();
    m_columns.clear();
    if (m_listener) {
        m_listener->OnRowsReset();
        m_listener->OnColumnsChanged();
    }
}

int OutputListModel::InsertRow(int index, std::u16string text)
{
    const int at = std::clamp(index, 0, RowCount());
    std::vector<std::u16string> cells;
    cells.reserve(std::max<std::size_t>(1, m_columns.size()));
    cells.push_back(std::move(text));
    m_rows.insert(m_rows.begin() + at, std::move(cells));
    if (m_listener)
        m_listener->OnRowInserted(at);
    return at;
}

void OutputListModel::SetCell(int row, int column, std::u16string text)
{
    if (row < 0 || row >= RowCount() || column < 0 || (column > 0 && column >= ColumnCount()))
        return;
    auto& cells = m_rows[static_cast<std::size_t>(row)];
    if (cells.size() <= static_cast<std::size_t>(column))
        cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = std::move(text);
    if (m_listener)
        m_listener->OnCellChanged(row, column);
}

} // namespace Zentrova
