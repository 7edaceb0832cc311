#include "app/workspace/OutputListText.h"
#include "app/workspace/CsvExport.h"
#include "tests/support/TempDir.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using Dorvex::Test::ReadBytes;

namespace {

OutputListModel MakeList(const std::vector<std::u16string>& headings,
                         const std::vector<std::vector<std::u16string>>& rows)
{
    OutputListModel list;
    for (const auto& heading : headings)
        list.InsertColumn(list.ColumnCount(), heading, 100);
    for (const auto& row : rows) {
        const int r = list.InsertRow(list.RowCount(), row.empty() ? u"" : row.front());
        for (std::size_t c = 1; c < row.size(); ++c)
            list.SetCell(r, static_cast<int>(c), row[c]);
    }
    return list;
}

TEST(CsvField, QuotesOnlyWhatWouldShiftColumnsOrSplitRows)
{
    struct Case
    {
        std::u16string value;
        std::u16string delimiter;
        std::u16string field;
    };
    const std::vector<Case> cases = {
        {u"plain", u",", u"plain"},
        {u"", u",", u""},
        {u"a,b", u",", u"\"a,b\""},
        {u"a,b", u";", u"a,b"},
        {u"a;b", u";", u"\"a;b\""},
        {u"say \"hi\"", u",", u"\"say \"\"hi\"\"\""},
        {u"two\nlines", u",", u"\"two\nlines\""},
        {u"cr\rhere", u",", u"\"cr\rhere\""},
        {u"a||b", u"||", u"\"a||b\""},
        {u"a|b", u"||", u"a|b"},
        {u"tab\there", u"\t", u"\"tab\there\""},
        {u"x", u"", u"x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.value, c.delimiter), c.field) << WideToUtf8(c.value);
}

TEST(CsvText, HeadingAndRowsOfTheFirstColumns)
{
    const std::u16string longHeading(60, u'h');
    const auto list = MakeList({u"id", longHeading, u"note"},
                               {{u"1", u"a,b", u"x"}, {u"2", u"say \"hi\"", u"line\nbreak"}, {u"3"}});
    EXPECT_EQ(CsvText(list, 3, u","),
              u"id," + longHeading + u",note\n1,\"a,b\",x\n2,\"say \"\"hi\"\"\",\"line\nbreak\"\n3,,\n");
    EXPECT_EQ(CsvText(list, 2, u";"), u"id;" + longHeading + u"\n1;a,b\n2;\"say \"\"hi\"\"\"\n3;\n");
    // More columns than the list has: only those it has.
    EXPECT_EQ(CsvText(list, 9, u","), CsvText(list, 3, u","));
    EXPECT_EQ(CsvText(OutputListModel{}, 0, u","), u"\n");
}

TEST(CopyTexts, SelectedRowAndAllRows)
{
    const auto list = MakeList({u"a", u"b", u"c"}, {{u"1", u"2", u"3"}, {u"x", u"", u"z"}});
    EXPECT_EQ(RowCopyText(list, 0), u"1, 2, 3");
    EXPECT_EQ(RowCopyText(list, 1), u"x, , z");
    EXPECT_EQ(AllRowsCopyText(list), u"1, 2, 3\r\nx, , z\r\n");
    EXPECT_EQ(AllRowsCopyText(OutputListModel{}), u"");
}

TEST(CsvFile, WrittenInEitherFormatOrTheFailureTold)
{
    Dorvex::Test::TempDir dir("dorvex-csv");
    const auto path = dir.Path() / kCsvExportFileName;
    const std::u16string text = u"h1,h2\n\"a\nb\",\u00e9\n";

    ASSERT_EQ(WriteCsvFile(path, text, false), CsvWriteResult::Written);
    EXPECT_EQ(ReadBytes(path), "h1,h2\r\n\"a\r\nb\",\xc3\xa9\r\n");

    ASSERT_EQ(WriteCsvFile(path, u"h,\u00e9\n", true), CsvWriteResult::Written);
    EXPECT_EQ(ReadBytes(path), Dorvex::Test::Utf16LeBytes(u"h,\u00e9\n"));

    const auto missing = dir.Path() / "no-such-dir" / kCsvExportFileName;
    EXPECT_EQ(WriteCsvFile(missing, text, false), CsvWriteResult::CreateFailed);
    EXPECT_EQ(CsvWriteFailureText(CsvWriteResult::CreateFailed, missing),
              u"An attempt to create the file\n" + Utf8ToWide(missing.string()) + u"\nHas Failed.!!");

    // A full device: the write fails and is told, not passed over.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(WriteCsvFile("/dev/full", std::u16string(100000, u'x'), false),
                  CsvWriteResult::WriteFailed);
        EXPECT_EQ(CsvWriteFailureText(CsvWriteResult::WriteFailed, "/dev/full"),
                  u"An attempt to update the file\n/dev/full\nHas Failed.!!");
    }
}

} // namespace
