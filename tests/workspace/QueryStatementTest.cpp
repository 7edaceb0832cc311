/*
 * Runs OdbcQueryConnection statements against a SQLite table that is built once for the suite and
 * holds two rows: (1,'a') and (2,null). Each test connects a WorkspaceConnection, wraps its main
 * or second handle in an OdbcQueryConnection, then executes, binds, fetches and closes statements.
 * The tests cover text columns and nulls, reuse after Close, the driver's error text, and reading
 * on the second connection while the main one still has an open result.
 */
#include "app/workspace/QueryStatement.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;

namespace {

class QueryStatementOnSqlite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "names.db";
        // Removes any database file left by an earlier run so that "create table" does not fail.
        std::filesystem::remove(database);
        config.AddSqliteDsn("QueryNames", database);
        Dorvex::Test::RawOdbc odbc;
        odbc.Connect("QueryNames");
        odbc.Execute("create table names (n integer, t varchar(300))");
        odbc.Execute("insert into names values (1, 'a')");
        odbc.Execute("insert into names values (2, null)");
    }

    void SetUp() override
    {
        ASSERT_TRUE(connection.Connect(u"QueryNames", u"", u"", Architecture::Bits64));
        // Every test fails here if the second handle is missing, not just the test that uses it.
        ASSERT_TRUE(connection.Second() != SQL_NULL_HDBC);
    }

    WorkspaceConnection connection;
};

TEST_F(QueryStatementOnSqlite, FetchesTextColumnsAndRunsAgainAfterClose)
{
    OdbcQueryConnection main(connection.Env(), connection.Main());
    const auto statement = main.NewStatement();
    ASSERT_EQ(statement->Execute(u"select n, t from names order by n"), SQL_SUCCESS);
    // Columns are bound after Execute and before Fetch. Column returns "" both for SQL NULL and
    // for an index past the bound columns.
    statement->BindColumns(2);
    ASSERT_EQ(statement->Fetch(), SQL_SUCCESS);
    EXPECT_EQ(statement->Column(0), u"1");
    EXPECT_EQ(statement->Column(1), u"a");
    ASSERT_EQ(statement->Fetch(), SQL_SUCCESS);
    EXPECT_EQ(statement->Column(0), u"2");
    EXPECT_EQ(statement->Column(1), u""); // null
    EXPECT_EQ(statement->Column(2), u""); // not bound
    EXPECT_EQ(statement->Fetch(), SQL_NO_DATA);
    // Close ends the open result so the same statement can execute again, here with a different
    // column count.
    statement->Close();
    ASSERT_EQ(statement->Execute(u"select count(*) from names"), SQL_SUCCESS);
    statement->BindColumns(1);
    ASSERT_EQ(statement->Fetch(), SQL_SUCCESS);
    EXPECT_EQ(statement->Column(0), u"2");
}

TEST_F(QueryStatementOnSqlite, ReportsTheDriversMessage)
{
    OdbcQueryConnection main(connection.Env(), connection.Main());
    const auto statement = main.NewStatement();
    EXPECT_EQ(statement->Execute(u"select * from missing"), SQL_ERROR);
    EXPECT_NE(statement->ErrorMessage().find(u"no such table: missing"), std::u16string::npos);
}

TEST_F(QueryStatementOnSqlite, TheSecondConnectionReadsWhileTheMainOneHoldsAnOpenResult)
{
    OdbcQueryConnection main(connection.Env(), connection.Main());
    OdbcQueryConnection second(connection.Env(), connection.Second());
    const auto rows = main.NewStatement();
    const auto lookUp = second.NewStatement();
    ASSERT_EQ(rows->Execute(u"select n from names order by n"), SQL_SUCCESS);
    rows->BindColumns(1);
    std::u16string names;
    // For each outer row, the inner statement runs on the second connection while the outer result
    // stays open. coalesce turns row 2's null into "-", so the rows together give "a-".
    while (rows->Fetch() == SQL_SUCCESS) {
        ASSERT_EQ(lookUp->Execute(u"select coalesce(t, '-') from names where n = " + rows->Column(0) + u";"),
                  SQL_SUCCESS);
        lookUp->BindColumns(1);
        while (lookUp->Fetch() == SQL_SUCCESS)
            names += lookUp->Column(0);
        lookUp->Close();
    }
    EXPECT_EQ(names, u"a-");
}

} // namespace
