/*
 * Tests the text forms of an OutputListModel: CsvField's quoting of one value, CsvText for heading
 * and rows, the comma-joined row copy texts, and WriteCsvFile with its failure messages. MakeList
 * fills a model the way the list is filled, with the first cell set by InsertRow and the rest by
 * SetCell. The file tests check exact bytes, either UTF-8 with "\r\n" or UTF-16 LE with "\n". They
 * also check that a symlink at the path is replaced rather than followed, and that a write stopped
 * by the file size limit leaves the previous file whole.
 */
#include "app/workspace/OutputListText.h"
#include "app/workspace/CsvExport.h"
#include "tests/support/TempDir.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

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
        // A row given with no cells still adds a row, with an empty first cell.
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
    // A value is quoted when it holds the delimiter, a double quote, "\n" or "\r", and inner
    // quotes are doubled. A delimiter of several characters counts only as a whole, so "a|b" stays
    // bare under "||", and an empty delimiter causes no quoting of its own.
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
    // Row "3" has only its first cell; the missing cells become empty fields, so each line still
    // has three. The 60-character heading is written whole.
    EXPECT_EQ(CsvText(list, 3, u","),
              u"id," + longHeading + u",note\n1,\"a,b\",x\n2,\"say \"\"hi\"\"\",\"line\nbreak\"\n3,,\n");
    EXPECT_EQ(CsvText(list, 2, u";"), u"id;" + longHeading + u"\n1;a,b\n2;\"say \"\"hi\"\"\"\n3;\n");
    // More columns than the list has: only those it has.
    EXPECT_EQ(CsvText(list, 9, u","), CsvText(list, 3, u","));
    // No columns and no rows leave just the line end of the empty heading line.
    EXPECT_EQ(CsvText(OutputListModel{}, 0, u","), u"\n");
    // The optional last argument sets the line end after each row; the "\n" inside a quoted value
    // is kept as it is.
    EXPECT_EQ(CsvText(list, 3, u",", u"\r\n"),
              u"id," + longHeading +
                  u",note\r\n1,\"a,b\",x\r\n2,\"say \"\"hi\"\"\",\"line\nbreak\"\r\n3,,\r\n");
}

TEST(CopyTexts, SelectedRowAndAllRows)
{
    const auto list = MakeList({u"a", u"b", u"c"}, {{u"1", u"2", u"3"}, {u"x", u"", u"z"}});
    EXPECT_EQ(RowCopyText(list, 0), u"1, 2, 3");
    EXPECT_EQ(RowCopyText(list, 1), u"x, , z");
    // Cells are joined by ", " without quoting and each row is followed by "\r\n"; an empty list
    // gives empty text, unlike CsvText.
    EXPECT_EQ(AllRowsCopyText(list), u"1, 2, 3\r\nx, , z\r\n");
    EXPECT_EQ(AllRowsCopyText(OutputListModel{}), u"");
}

TEST(CsvFile, WrittenInEitherFormatOrTheFailureTold)
{
    Dorvex::Test::TempDir dir("dorvex-csv");
    const auto path = dir.Path() / kCsvExportFileName;
    // Line ends as the format has them; values byte for byte inside their quotes.
    const struct
    {
        bool unicode;
        std::string bytes;
    } cases[] = {
        {false, "h1,h2\r\n\"a\nb\",\"c\r\nd\",\"e\rf\",\xc3\xa9\r\n"},
        {true, Dorvex::Test::Utf16LeBytes(u"h1,h2\n\"a\nb\",\"c\r\nd\",\"e\rf\",\u00e9\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unicode);
        // CsvLineEnd gives "\r\n" for the narrow file and "\n" for UTF-16, as the expected bytes
        // show.
        const std::u16string lineEnd(CsvLineEnd(c.unicode));
        const std::u16string text = u"h1,h2" + lineEnd + u"\"a\nb\",\"c\r\nd\",\"e\rf\",\u00e9" + lineEnd;
        ASSERT_EQ(WriteCsvFile(path, text, c.unicode), CsvWriteResult::Written);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }

    const auto missing = dir.Path() / "no-such-dir" / kCsvExportFileName;
    EXPECT_EQ(WriteCsvFile(missing, u"x\r\n", false), CsvWriteResult::CreateFailed);
    EXPECT_EQ(CsvWriteFailureText(CsvWriteResult::CreateFailed, missing),
              u"An attempt to create the file\n" + Utf8ToWide(missing.string()) + u"\nHas Failed.!!");
    EXPECT_EQ(CsvWriteFailureText(CsvWriteResult::WriteFailed, "/x/dorvex.csv"),
              u"An attempt to update the file\n/x/dorvex.csv\nHas Failed.!!");
}

TEST(CsvFile, ReplacesALinkAndKeepsTheOldFileWhenAWriteFails)
{
    Dorvex::Test::TempDir dir("dorvex-csv");
    const auto path = dir.Path() / kCsvExportFileName;
    const auto target = dir.Path() / "elsewhere.txt";
    Dorvex::Test::WriteBytes(target, "precious\n");
    std::filesystem::create_symlink(target, path);

    ASSERT_EQ(WriteCsvFile(path, u"a,b\r\n", false), CsvWriteResult::Written);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadBytes(path), "a,b\r\n");
    EXPECT_EQ(ReadBytes(target), "precious\n") << "the link's target is left alone";

    // A write that fails part-way (the file size limit stops it): told, the old file whole.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored so that a write past the 64-byte limit fails with an error instead of
    // ending the test process. Both the limit and the signal are restored before any check runs.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto written = WriteCsvFile(path, std::u16string(10000, u'x'), false);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, CsvWriteResult::WriteFailed);
    EXPECT_EQ(ReadBytes(path), "a,b\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 2u) << "no temporary file stays behind";
}

} // namespace
