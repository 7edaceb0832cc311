#include "app/workspace/WorkspaceConnection.h"
#include "OdbcClientLib/ZnOdbcApi.h"
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;

namespace {

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string SqliteDsn(const std::string& name, const std::string& file)
{
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn(name, config.ProductDatabasePath(file));
    return Wide(name);
}

// The client library's identifiers come from one counter: the handle allocated next.
ZnOdbcDispatcher::Identifier NextIdentifier()
{
    SQLHENV probe = SQL_NULL_HENV;
    EXPECT_EQ(SQLAllocEnv(&probe), SQL_SUCCESS);
    const auto identifier = reinterpret_cast<ZnOdbcDispatcher::Identifier>(probe);
    SQLFreeEnv(probe);
    return identifier + 1;
}

// True when the server lists a session of the role (psql fails the block while one is listed).
bool RoleHasSession(const Dorvex::Test::PostgresServer& server, const std::string& role)
{
    try {
        server.Execute("do $$ begin if exists (select from pg_stat_activity where usename = '" + role +
                       "') then raise exception 'busy'; end if; end $$;");
        return false;
    } catch (const std::runtime_error&) {
        return true;
    }
}

template <typename Condition> bool WaitUntil(Condition condition)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

} // namespace

TEST(WorkspaceConnection, ConnectsMainAndSecondConnectionAndRecognisesTheProduct)
{
    const auto dsn = SqliteDsn("WsLite", "wslite.db");
    WorkspaceConnection connection;
    ASSERT_TRUE(connection.Connect(dsn, u"", u"", Architecture::Bits64));
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_NE(connection.Env(), nullptr);
    EXPECT_NE(connection.Second(), nullptr);
    EXPECT_FALSE(connection.LastFailure());
    EXPECT_EQ(connection.Recognition().texts.dbmsName, u"SQLite");
    EXPECT_TRUE(connection.Recognition().flags.m_bUnknownDbms);

    // Both connections serve statements.
    for (SQLHDBC dbc : {connection.Main(), connection.Second()}) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        std::u16string sql = u"select 1";
        EXPECT_TRUE(SqlSucceeded(SQLExecDirectW(stmt, AsSqlWChar(sql.data()), SQL_NTS)));
        SQLFreeStmt(stmt, SQL_DROP);
    }
    // A window connects once.
    EXPECT_FALSE(connection.Connect(dsn, u"", u"", Architecture::Bits64));
    EXPECT_TRUE(connection.IsConnected());
}

TEST(WorkspaceConnection, ProgressGetsNoSecondConnection)
{
    // Recognition reads the database file's path: this one names the product.
    const auto dsn = SqliteDsn("WsProgress", "progress-sales.db");
    WorkspaceConnection connection;
    ASSERT_TRUE(connection.Connect(dsn, u"", u"", Architecture::Bits64));
    EXPECT_TRUE(connection.Recognition().flags.m_bProgress);
    EXPECT_EQ(connection.Second(), nullptr);
}

TEST(WorkspaceConnection, FailedConnectKeepsAndLeaksNoHandle)
{
    const auto env = NextIdentifier();
    WorkspaceConnection connection;
    EXPECT_FALSE(connection.Connect(u"NoSuchDsn", u"", u"", Architecture::Bits64));
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_EQ(connection.Env(), nullptr);
    EXPECT_EQ(connection.Main(), nullptr);
    EXPECT_EQ(connection.Second(), nullptr);

    // The environment and the connection the attempt allocated are gone from the library.
    auto& dispatcher = ZnOdbcDispatcher::Instance();
    EXPECT_THROW(dispatcher.LookupEnv(env), ZnOdbcDispatcher::InvalidHandleException);
    EXPECT_THROW(dispatcher.LookupDbc(env + 1), ZnOdbcDispatcher::InvalidHandleException);

    ASSERT_TRUE(connection.LastFailure());
    const auto& failure = *connection.LastFailure();
    EXPECT_EQ(failure.state, u"IM002");
    EXPECT_EQ(failure.result, SQL_ERROR);
    EXPECT_EQ(
        ConnectFailureText(failure),
        u"Connect Error IM002 [unixODBC][Driver Manager]Data source name not found and no default driver "
        u"specified\nReturn Code -1");
}

TEST(WorkspaceConnection, FailureRowsInTheOutputList)
{
    OutputListModel list;
    list.InsertColumn(0, u"old", 80);
    list.InsertRow(0, u"old row");
    ShowConnectFailure(list, {u"08001", u"[x]refused", SQL_ERROR});
    ASSERT_EQ(list.ColumnCount(), 1);
    EXPECT_EQ(list.ColumnAt(0).heading, u"ODBC Source Not Connected");
    EXPECT_TRUE(list.ColumnAt(0).fitHeading);
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Cell(0, 0), u"ODBC Connection Failed");
    EXPECT_EQ(list.Cell(1, 0), u"Connect Error 08001 [x]refused\nReturn Code -1");
}

TEST(WorkspaceConnection, ThirtyTwoBitDataSourceFailsSoftly)
{
    const auto dsn = SqliteDsn("WsLite32", "wslite.db");
    WorkspaceConnection connection;
    EXPECT_FALSE(connection.Connect(dsn, u"", u"", Architecture::Bits32));
    EXPECT_EQ(connection.Main(), nullptr);
    ASSERT_TRUE(connection.LastFailure());
    EXPECT_FALSE(connection.LastFailure()->message.empty());
}

TEST(WorkspaceConnection, TextsOfDataSourceAndCaption)
{
    EXPECT_EQ(DataSourceText(u"Sales", Architecture::Bits64), u"Sales (64-bit)");
    EXPECT_EQ(DataSourceText(u"Sales", Architecture::Bits32), u"Sales (32-bit)");
    EXPECT_EQ(ConnectionCaption(u"reader", u"Sales", Architecture::Bits64), u"reader (Sales (64bit))");
    EXPECT_EQ(ConnectionCaption(u"", u"Sales", Architecture::Bits32), u" (Sales (32bit))");
}

// The role may hold one connection: the main connection takes it and the second fails.
TEST(WorkspaceConnectionPostgres, FailedSecondConnectionIsFreedAndLeftAsNone)
{
    DORVEX_REQUIRE_POSTGRES(server);
    server->Execute("do $$ begin if not exists (select from pg_roles where rolname = 'onelogin') then "
                    "create role onelogin login connection limit 1; end if; end $$;");
    const auto second = NextIdentifier() + 2; // environment, main connection, second connection
    {
        WorkspaceConnection connection;
        ASSERT_TRUE(connection.Connect(Wide(server->Dsn()), u"onelogin", u"", Architecture::Bits64));
        EXPECT_EQ(connection.Second(), nullptr);
        EXPECT_THROW(ZnOdbcDispatcher::Instance().LookupDbc(second),
                     ZnOdbcDispatcher::InvalidHandleException);

        // A command that needs the second connection learns that there is none.
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(connection.Second(), &stmt), SQL_INVALID_HANDLE);
        // The main connection works.
        ASSERT_EQ(SQLAllocStmt(connection.Main(), &stmt), SQL_SUCCESS);
        std::u16string sql = u"select 1";
        EXPECT_TRUE(SqlSucceeded(SQLExecDirectW(stmt, AsSqlWChar(sql.data()), SQL_NTS)));
        SQLFreeStmt(stmt, SQL_DROP);
    }
    // With the window's connections freed, the server ends the role's session. A server process
    // that refused a login holds the role's slot for a moment after its client has the error, so
    // the new login may be refused while that process exits.
    EXPECT_TRUE(WaitUntil([&] { return !RoleHasSession(*server, "onelogin"); }))
        << "the role's session outlived the window's connections";
    bool connected = false;
    for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WorkspaceConnection again;
        connected = again.Connect(Wide(server->Dsn()), u"onelogin", u"", Architecture::Bits64);
    }
    EXPECT_TRUE(connected);
}
