/*
 * Runs scripts against a PostgreSQL server to cover what SQLite cannot produce: server notices, a
 * call escape with a return parameter, an error message holding 300 characters in a row, text far
 * longer than the driver announces, and a result fetched through a cursor data source. Each test
 * takes `server` from DORVEX_REQUIRE_POSTGRES, connects as user "postgres" and drives a RunRoad
 * over that connection. The list checks read the road's cells and headings. The file checks open
 * an output file with WriteBatchFile and compare its bytes exactly.
 */
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

// Paths SQLite cannot show: notices, output parameters and long messages.
TEST(RunRoadPostgres, NoticeParameterAndLongMessage)
{
    DORVEX_REQUIRE_POSTGRES(server);
    TestConnection connection(Utf8ToWide(server->Dsn()), u"postgres");
    ASSERT_TRUE(connection.Connected());

    {
        SCOPED_TRACE("notice");
        RunRoad road(connection);
        // The doubled quotes escape quotes inside the single-quoted DO body, so the server
        // receives RAISE NOTICE 'hello from the server'.
        road.RunScript(u"DO 'BEGIN RAISE NOTICE ''hello from the server''; END';");
        // "Completed OKay" brings its heading in front of the information heading.
        EXPECT_EQ(road.Headings(),
                  (std::vector<std::u16string>{u"Statement Executed!", u"Statement Information"}));
        ASSERT_GE(road.list.RowCount(), 1);
        EXPECT_NE(road.list.Cell(0, 0).find(u"hello from the server"), std::u16string::npos);
        // The notice's text and its SQL state 00000 are both expected in the first cell of the
        // list.
        EXPECT_NE(road.list.Cell(0, 0).find(u". SQL State 00000"), std::u16string::npos);
    }
    {
        SCOPED_TRACE("output parameter");
        RunRoad road(connection);
        // The {?= call ...} escape returns upper's result as a parameter, shown in a column headed
        // "Param"; the select after it checks that the script keeps running.
        road.RunScript(u"{?= call upper('abc')}; select 'next';");
        EXPECT_EQ(road.list.ColumnAt(0).heading, u"Param");
        EXPECT_EQ(road.list.Cell(0, 0), u"ABC");
        EXPECT_EQ(road.Rows().back(), u"next"); // the run goes on after the call
    }
    {
        SCOPED_TRACE("long message");
        // The rows are joined before searching, so the check holds whether the long message fills
        // one row or is spread over several.
        const std::u16string word(300, u'x');
        RunRoad road(connection);
        road.RunScript(u"DO 'BEGIN RAISE EXCEPTION ''start " + word + u" end''; END';");
        std::u16string whole;
        for (const auto& row : road.Rows())
            whole += row;
        EXPECT_NE(whole.find(u"start " + word + u" end"), std::u16string::npos) << WideToUtf8(whole);
        EXPECT_NE(whole.find(u". SQL State P0001"), std::u16string::npos);
        EXPECT_EQ(road.list.ColumnAt(0).heading, u"Statement Failed!");
    }
}

// Text past the driver's announced 8,190 characters reaches the output file whole.
TEST(RunRoadPostgres, LongTextReachesTheFileWhole)
{
    DORVEX_REQUIRE_POSTGRES(server);
    TestConnection connection(Utf8ToWide(server->Dsn()), u"postgres");
    ASSERT_TRUE(connection.Connected());
    TempDir dir("runroad-pg");
    RunRoad road(connection);
    ASSERT_TRUE(road.WriteBatchFile(dir / "out.lst"));
    // chr(128512) is a character outside the BMP, four bytes in UTF-8, so the second column is
    // 20,000 bytes; the loop below builds the same bytes.
    road.RunScript(u"select repeat('x', 10000)::text, repeat(chr(128512), 5000)::text;");
    EXPECT_EQ(road.host.exitCode, 0);
    std::string emoji;
    for (int i = 0; i < 5000; ++i)
        emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(ReadBytes(dir / "out.lst"), std::string(10000, 'x') + "," + emoji + "\r\n");
}

// A result fetched through the driver's cursor, a block of rows at a time, reaches the file
// whole and counted.
TEST(RunRoadPostgres, ResultThroughACursorReachesTheFileWhole)
{
    DORVEX_REQUIRE_POSTGRES(server);
    TestConnection connection(Utf8ToWide(server->CursorDsn()), u"postgres");
    ASSERT_TRUE(connection.Connected());
    TempDir dir("runroad-pg");
    RunRoad road(connection);
    // The limit is raised well above the 4321 rows, so the row limit cannot end the run early.
    road.run->Settings().maxRows = 1000000;
    ASSERT_TRUE(road.WriteBatchFile(dir / "out.lst"));
    // Each value ends in two spaces, but the expected file lines do not, so trailing blanks are
    // trimmed on the way to the file.
    road.RunScript(u"select x, 'r\u00e9 ' || x || '  ' from generate_series(1, 4321) x;");
    EXPECT_EQ(road.host.exitCode, 0);
    // The count must cover all 4321 rows across every block the cursor fetched.
    EXPECT_EQ(road.run->Output().m_nRowsWritten, 4321);
    std::string expected;
    for (int x = 1; x <= 4321; ++x)
        expected += std::to_string(x) + ",r\xC3\xA9 " + std::to_string(x) + "\r\n";
    EXPECT_EQ(ReadBytes(dir / "out.lst"), expected);
}

} // namespace
