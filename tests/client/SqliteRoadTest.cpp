/*
 * Drives a SQLite data source from end to end through the ODBC entry points. The suite registers a
 * DSN over a file in the test data directory, and each test's fixture connects to it before the
 * body runs. The tests cover executing, describing, binding and fetching, narrow direct execution,
 * and cancelling from another thread. They also cover the data-source and driver lists for each
 * architecture, a 32-bit connect that fails, and one environment shared by two connections.
 * Describe collects a column's name, type and display size.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcShmBackEnd.h"
#include "tests/client/EntryPointConnection.h"
#include "tests/support/OdbcConfig.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Dorvex::Test;
using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Zentrova::Architecture;
using Zentrova::AsChar16;
using Zentrova::OdbcNameDescription;
using Zentrova::WideToUtf8;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// A SQLite data source over a file whose path names no database product.
class SqliteRoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        // The DSN is registered once for the whole suite, and every test's SetUp connects to it by
        // name.
        config.AddSqliteDsn("ClientLite", config.DataDirectory() / "client-road.db");
    }

    // An ASSERT in SetUp stops the test before its body if connecting fails.
    void SetUp() override { ASSERT_EQ(connection.Connect(u"ClientLite"), SQL_SUCCESS); }

    EntryPointConnection connection;
};

struct Column
{
    std::u16string name;
    SQLSMALLINT type = 0;
    SQLLEN displaySize = 0;
};

// Failures are reported with EXPECT, so a failed describe still returns whatever was filled in.
// The name buffer holds 64 characters.
Column Describe(SQLHSTMT stmt, SQLUSMALLINT number)
{
    SQLWCHAR name[64] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    EXPECT_EQ(SQLDescribeColW(stmt, number, name, 64, &nameLength, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    SQLLEN displaySize = 0;
    // The display size comes back through the numeric output, so the text buffer is null with
    // length 0.
    EXPECT_EQ(SQLColAttributesW(stmt, number, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &displaySize),
              SQL_SUCCESS);
    return {AsChar16(name), type, displaySize};
}

TEST_F(SqliteRoad, RunsDescribesBindsAndFetchesThroughTheEntryPoints)
{
    EXPECT_THAT(WideToUtf8(connection.InfoText(SQL_DRIVER_NAME)), HasSubstr("sqlite3odbc"));
    EXPECT_EQ(connection.InfoText(SQL_DBMS_NAME), u"SQLite");

    SQLHSTMT stmt = connection.NewStatement();
    ASSERT_EQ(ExecW(stmt, u"create table road (id integer, name varchar(20))"), SQL_SUCCESS);
    ASSERT_EQ(ExecW(stmt, u"insert into road values (1, 'one'), (2, 'caf\u00e9')"), SQL_SUCCESS);
    SQLLEN rowCount = -1;
    EXPECT_EQ(SQLRowCount(stmt, &rowCount), SQL_SUCCESS);
    // Both rows come from a single multi-row insert.
    EXPECT_EQ(rowCount, 2);

    ASSERT_EQ(ExecW(stmt, u"select id, name from road order by id"), SQL_SUCCESS);
    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 2);
    const Column id = Describe(stmt, 1);
    const Column name = Describe(stmt, 2);
    EXPECT_EQ(id.name, u"id");
    EXPECT_EQ(id.type, SQL_INTEGER);
    // The integer column reports 10 and the varchar(20) column reports 20.
    EXPECT_EQ(id.displaySize, 10);
    EXPECT_EQ(name.name, u"name");
    EXPECT_EQ(name.displaySize, 20);
    EXPECT_EQ(FetchAllAsWideText(stmt), (Rows{{u"1", u"one"}, {u"2", u"caf\u00e9"}}));
    EXPECT_EQ(SQLRowCount(stmt, &rowCount), SQL_SUCCESS);
    EXPECT_EQ(rowCount, 0); // the SQLite driver's count after a query

    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(ExecW(stmt, u"select * from no_such_table"), SQL_ERROR);
    const std::string errors = WideToUtf8(ErrorsOf(nullptr, nullptr, stmt));
    EXPECT_THAT(errors, HasSubstr("no such table"));
    EXPECT_EQ(ErrorsOf(nullptr, nullptr, stmt), u""); // each record is handed out once

    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    // After SQL_DROP the handle is unknown, so any further use, even a second drop, gives
    // SQL_INVALID_HANDLE.
    EXPECT_EQ(ExecW(stmt, u"select 1"), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFetch(stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_INVALID_HANDLE);

    SQLHSTMT orphan = connection.NewStatement();
    // Disconnecting frees the connection's statements, so the orphan that was never freed is
    // rejected as well.
    EXPECT_EQ(SQLDisconnect(connection.Dbc()), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(orphan), SQL_INVALID_HANDLE);
}

TEST_F(SqliteRoad, NarrowDirectExecutionReachesTheDriverManagersOwnFunctions)
{
    SQLHSTMT stmt = connection.NewStatement();
    SQLCHAR create[] = "create table narrow_road (x integer)";
    SQLCHAR insert[] = "insert into narrow_road values (42)";
    EXPECT_EQ(SQLExecDirectA(stmt, create, SQL_NTS), SQL_SUCCESS);
    // The unsuffixed SQLExecDirect takes narrow text too.
    EXPECT_EQ(SQLExecDirect(stmt, insert, SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(ExecW(stmt, u"select x from narrow_road"), SQL_SUCCESS);
    SQLCHAR name[16] = {};
    SQLSMALLINT length = 0;
    // Outputs that are not needed are passed as null pointers.
    EXPECT_EQ(SQLDescribeColA(stmt, 1, name, 16, &length, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "x");
    EXPECT_EQ(FetchAllAsWideText(stmt), (Rows{{u"42"}}));
    // The statement is freed with SQLFreeHandle here, instead of SQLFreeStmt with SQL_DROP.
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
}

TEST_F(SqliteRoad, CancelFromAnotherThreadInterruptsARunningStatement)
{
    SQLHSTMT stmt = connection.NewStatement();
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    SQLRETURN code = SQL_SUCCESS;
    std::thread worker([&] {
        started = true;
        // Counting to 10^12 in a recursive query runs long enough for a cancel to land while it is
        // still running.
        code = ExecW(
            stmt, u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000000000) "
                  u"select count(*) from n");
        finished = true;
    });
    // No cancel is sent until the worker has begun.
    while (!started)
        std::this_thread::yield();
    // The cancel must land while the statement runs; repeat it until the worker returns.
    while (!finished) {
        // Every cancel must return SQL_SUCCESS, including one that arrives just after the
        // statement ended.
        EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    // The interrupted statement returns SQL_ERROR, and its diagnostics mention the interruption.
    EXPECT_EQ(code, SQL_ERROR);
    EXPECT_THAT(WideToUtf8(ErrorsOf(nullptr, nullptr, stmt)), HasSubstr("interrupted"));
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
}

TEST_F(SqliteRoad, TheDataSourceListsOfEachArchitecture)
{
    // The 64-bit lists hold the registered DSN and its driver. The 32-bit lists are empty in this
    // setup.
    const auto sources = ZnOdbcGetDataSources(Architecture::Bits64);
    EXPECT_THAT(sources, Contains(OdbcNameDescription{u"ClientLite", u"SQLite3"}));
    EXPECT_THAT(ZnOdbcGetDrivers(Architecture::Bits64),
                Contains(Field(&OdbcNameDescription::name, u"SQLite3")));
    EXPECT_THAT(ZnOdbcGetDataSources(Architecture::Bits32), IsEmpty());
    EXPECT_THAT(ZnOdbcGetDrivers(Architecture::Bits32), IsEmpty());
}

TEST_F(SqliteRoad, A32BitConnectWithoutABridgeServerFailsReadablyAndTheProcessLivesOn)
{
    EntryPointConnection narrow;
    // With no bridge server, the 32-bit connect returns SQL_ERROR with a diagnostic, and the
    // process carries on.
    EXPECT_EQ(narrow.Connect(u"ClientLite", u"", u"", Architecture::Bits32), SQL_ERROR);
    SQLWCHAR state[6] = {};
    SQLWCHAR message[256] = {};
    SQLINTEGER native = -1;
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetDiagRecW(SQL_HANDLE_DBC, narrow.Dbc(), 1, state, &native, message, 256, &length),
              SQL_SUCCESS);
    const auto expected = Zentrova::ZnOdbcShmBackEnd::NotInstalledMessage(Architecture::Bits32);
    EXPECT_EQ(std::u16string(AsChar16(message)), expected);
    // ErrorsOf writes each record as its state, a space, the message and a newline. The state here
    // is 08001.
    EXPECT_EQ(ErrorsOf(nullptr, narrow.Dbc(), nullptr), u"08001 " + expected + u"\n");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // The connection never came up, so a statement cannot be allocated on it.
    EXPECT_EQ(SQLAllocStmt(narrow.Dbc(), &stmt), SQL_ERROR);

    // The 64-bit connection of the fixture is untouched.
    SQLHSTMT working = connection.NewStatement();
    ASSERT_EQ(ExecW(working, u"select 7"), SQL_SUCCESS);
    EXPECT_EQ(FetchAllAsWideText(working), (Rows{{u"7"}}));
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, working), SQL_SUCCESS);
}

} // namespace

namespace {

// Two connections under one environment through the driver manager: each has a back-end
// environment of its own, and the environment answers for both.
TEST_F(SqliteRoad, AnEnvironmentOfTwoConnectionsEndsBothTransactionsAndStaysWhileTheyAreConnected)
{
    SQLHDBC second = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(connection.Env(), &second), SQL_SUCCESS);
    ASSERT_EQ(ZnOdbcConnectW(second, Zentrova::AsSqlWChar(u"ClientLite"), Zentrova::AsSqlWChar(u""),
                             Zentrova::AsSqlWChar(u""), Architecture::Bits64),
              SQL_SUCCESS);
    // One commit on the environment ends the transactions of both connections.
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, connection.Env(), SQL_COMMIT), SQL_SUCCESS);

    // The environment still has connected connections, so freeing it fails and leaves a single
    // HY010 record.
    EXPECT_EQ(SQLFreeEnv(connection.Env()), SQL_ERROR);
    SQLINTEGER count = -1;
    EXPECT_EQ(SQLGetDiagFieldW(SQL_HANDLE_ENV, connection.Env(), 0, SQL_DIAG_NUMBER, &count, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ErrorsOf(connection.Env(), SQL_NULL_HDBC, SQL_NULL_HSTMT), u"HY010 Function sequence error\n");

    // After the second connection is disconnected and freed, the fixture's connection must still
    // run statements.
    EXPECT_EQ(SQLDisconnect(second), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(second), SQL_SUCCESS);
    const SQLHSTMT stmt = connection.NewStatement();
    EXPECT_EQ(ExecW(stmt, u"select 1"), SQL_SUCCESS) << "the first connection still works";
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
}

} // namespace
