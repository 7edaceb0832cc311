/*
 * Tests OutputListModel, which holds column headings with widths and rows of cell text. Rows can
 * exist before any column, and out-of-range reads and writes are tolerated.
 */
#include "app/workspace/OutputListModel.h"

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

TEST(OutputListModel, RowsBeforeColumnsAndCellsBeyondColumns)
{
    OutputListModel list;
    // A row inserted before any column exists keeps its text and shows it once a first column is
    // added.
    EXPECT_EQ(list.InsertRow(0, u"A Statement terminator (;) is required"), 0);
    list.InsertColumn(0, u"Statement Not Executed", 800);
    EXPECT_EQ(list.Cell(0, 0), u"A Statement terminator (;) is required");

    list.InsertColumn(1, u"b", 80);
    // InsertRow clamps an index past the end and returns the place actually used.
    EXPECT_EQ(list.InsertRow(5, u"x"), 1); // clamped to the end
    list.SetCell(1, 1, u"y");
    list.SetCell(1, 2, u"dropped"); // no third column
    EXPECT_EQ(list.Row(1), (std::vector<std::u16string>{u"x", u"y"}));
    // Reading past the columns or past the rows gives empty text.
    EXPECT_EQ(list.Cell(1, 2), u"");
    EXPECT_EQ(list.Cell(7, 0), u"");

    EXPECT_EQ(list.InsertRow(0, u"top"), 0);
    EXPECT_EQ(list.Cell(1, 0), u"A Statement terminator (;) is required");

    // RemoveAllRows keeps the columns, while Clear below also removes them.
    list.RemoveAllRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.ColumnCount(), 2);
    list.Clear();
    EXPECT_EQ(list.ColumnCount(), 0);
}

TEST(OutputListModel, InsertingAColumnKeepsCellsInPlace)
{
    OutputListModel list;
    list.InsertColumn(0, u"a", 80);
    list.InsertColumn(1, u"b", 80);
    list.InsertRow(0, u"1");
    list.SetCell(0, 1, u"2");
    // Inserting a heading at the front does not move the cells: row 0 stays {"1", "2"}, so "Param"
    // now heads the cell "1".
    list.InsertColumn(0, u"Param", 300);
    EXPECT_EQ(list.ColumnAt(0).heading, u"Param");
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.Row(0), (std::vector<std::u16string>{u"1", u"2"}));
}

} // namespace
