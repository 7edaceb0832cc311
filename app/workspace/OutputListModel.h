#pragma once

#include <cstddef>
#include <string>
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
// (its text is the first cell), and a cell beyond the existing columns is dropped.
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
    int RowCount() const noexcept { return static_cast<int>(m_rows.size()); }
    const Column& ColumnAt(int column) const { return m_columns.at(static_cast<std::size_t>(column)); }
    // The cell's text; empty when the row has no such cell.
    const std::u16string& Cell(int row, int column) const;
    const std::vector<std::u16string>& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }

    // Inserts a column at the position (clamped to the end). Cells stay where they are, as the
    // item text of a list control stays its first cell when a first column is inserted.
    void InsertColumn(int position, std::u16string heading, int width);
    void SizeColumnToHeading(int column);
    void RemoveAllRows();
    // Removes every row and every column.
    void Clear();

    // Inserts a row whose first cell is the text at the index (clamped to 0..RowCount());
    // returns the index it got.
    int InsertRow(int index, std::u16string text);
    // Sets a cell of an existing row; a column beyond the existing ones is dropped.
    void SetCell(int row, int column, std::u16string text);

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<std::u16string>> m_rows;
    IOutputListListener* m_listener = nullptr;
};

} // namespace Zentrova
