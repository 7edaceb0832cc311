/*
 * Runs a round trip against a PostgreSQL server through the wide ODBC entry points. It creates a
 * table, stores non-Latin text and reads it back, and checks the driver and DBMS names and the
 * column description. It then checks the error text for a missing table and drops the table.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "tests/client/EntryPointConnection.h"
#include "tests/support/DbServers.h"

#include <gmock/gmock.h>

using namespace Dorvex::Test;
using Zentrova::Utf8ToWide;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

TEST(PostgresRoad, NonLatinTextRoundTripsAsWideText)
{
    DORVEX_REQUIRE_POSTGRES(server);
    EntryPointConnection connection;
    ASSERT_EQ(connection.Connect(Utf8ToWide(server->Dsn()), u"postgres"), SQL_SUCCESS);
    EXPECT_EQ(connection.InfoText(SQL_DRIVER_NAME), u"psqlodbcw.so");
    EXPECT_EQ(connection.InfoText(SQL_DBMS_NAME), u"PostgreSQL");

    // The text mixes Greek, Japanese, a check mark and a character above U+FFFF, so a UTF-16
    // surrogate pair has to survive the trip.
    const std::u16string text =
        u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c\u8a9e \u2713 \U0001F600";
    SQLHSTMT stmt = connection.NewStatement();
    ASSERT_EQ(ExecW(stmt, u"create table client_road (id integer, txt varchar(40))"), SQL_SUCCESS)
        << Zentrova::WideToUtf8(ErrorsOf(nullptr, nullptr, stmt));
    ASSERT_EQ(ExecW(stmt, u"insert into client_road values (1, '" + text + u"'), (2, null)"), SQL_SUCCESS);
    ASSERT_EQ(ExecW(stmt, u"select id, txt from client_road order by id"), SQL_SUCCESS);
    SQLWCHAR name[16] = {};
    SQLSMALLINT length = 0, type = 0;
    SQLULEN size = 0;
    // The name buffer holds 16 characters. size receives the declared length of the varchar(40)
    // column.
    EXPECT_EQ(SQLDescribeColW(stmt, 2, name, 16, &length, &type, &size, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(std::u16string(Zentrova::AsChar16(name)), u"txt");
    EXPECT_EQ(size, 40u);
    // The helper renders the NULL in row 2 as the text "<NULL>".
    EXPECT_EQ(FetchAllAsWideText(stmt), (Rows{{u"1", text}, {u"2", u"<NULL>"}}));
    // SQL_CLOSE only closes the cursor, so the same statement handle is reused below.
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);

    // The failed statement leaves diagnostics on the handle, and ErrorsOf reads them back.
    EXPECT_EQ(ExecW(stmt, u"select * from no_such_table"), SQL_ERROR);
    EXPECT_THAT(Zentrova::WideToUtf8(ErrorsOf(nullptr, nullptr, stmt)),
                ::testing::HasSubstr("no_such_table"));
    EXPECT_EQ(ExecW(stmt, u"drop table client_road"), SQL_SUCCESS);
    // SQL_DROP frees the statement handle once the table is gone.
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
}

} // namespace
