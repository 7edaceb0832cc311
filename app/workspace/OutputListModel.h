#pragma once

#include "app/workspace/OutputRowStore.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

// Told about every change of an output list, so that a view can follow it.
class IOutputListListener
{
public:
    virtual ~IOutputListListener() = default;
    virtual void OnColumnsChanged() = 0;
    virtual void OnRowsReset() = 0;
    virtual void OnRowInserted(int row) = 0;
    virtual void OnCellChanged(int row, int column) = 0;
};

// The result list of a connection window: columns with heading and width, and rows of cells.
// Behaves as a report-style list control: a row can be inserted before any column exists
// (its text is the first cell), and a cell beyond the existing columns is dropped. The rows
// are kept compactly within a memory budget (see OutputRowStore).
class OutputListModel
{
public:
    struct Column
    {
        std::u16string heading;
        int width = 0;
        bool fitHeading = false; // the view sizes it to fit its heading
    };

    void SetListener(IOutputListListener* listener) noexcept { m_listener = listener; }

    int ColumnCount() const noexcept { return static_cast<int>(m_columns.size()); }
    int RowCount() const noexcept { return m_rows.RowCount(); }
    const Column& ColumnAt(int column) const { return m_columns.at(static_cast<std::size_t>(column)); }
    // The cell's text; empty when the row has no such cell.
    std::u16string Cell(int row, int column) const { return m_rows.Cell(row, column).ToString(); }
    // The cell's text as stored, valid until the list changes or another cell is read.
    OutputRowStore::CellText CellView(int row, int column) const { return m_rows.Cell(row, column); }
    // The cells the row holds; throws std::out_of_range for a row that does not exist.
    std::vector<std::u16string> Row(int row) const;

    // Inserts a column at the position (clamped to the end). Cells stay where they are, as the
    // item text of a list control stays its first cell when a first column is inserted.
    void InsertColumn(int position, std::u16string heading, int width);
    void SizeColumnToHeading(int column);
    void RemoveAllRows();
    // Removes every row and every column.
    void Clear();

    // Inserts a row whose first cell is the text at the index (clamped to 0..RowCount());
    // returns the index it got.
    int InsertRow(int index, std::u16string_view text);
    // Sets a cell of an existing row; a column beyond the existing ones is dropped.
    void SetCell(int row, int column, std::u16string_view text);

    // The rows' storage: its memory budget, temporary file and failures.
    OutputRowStore& Rows() noexcept { return m_rows; }
    const OutputRowStore& Rows() const noexcept { return m_rows; }

private:
    std::vector<Column> m_columns;
    OutputRowStore m_rows;
    IOutputListListener* m_listener = nullptr;
};

} // namespace Zentrova
