/*
 * Runs requests through RunRoad against a SQLite data source. The database file and table are made
 * once for the suite. Each test gets a fresh connection and a road built with the SQL Server kind
 * flag set. Run starts one request, waits for its end, and the tests then inspect the list, the
 * last statement, the history and the host's session-list flag.
 */
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace Dorvex::Test;
using Rows = std::vector<std::u16string>;
using Zentrova::RunRequest;

// Runs that catalogue commands start: built statements, column widths and the session list.
class CatalogRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A raw pointer so the directory lives from the first test to the suite's end;
        // TearDownTestSuite deletes it.
        s_dir = new TempDir("catalogrun");
        OdbcConfig::Instance().AddSqliteDsn("CatalogRunLite", s_dir->Path() / "catalogrun.db");
        RawOdbc odbc;
        odbc.Connect("CatalogRunLite");
        odbc.Execute("create table people (id integer, name varchar(20))");
        // The second name holds a quote, a semicolon and a comment marker, so a run that split or
        // altered statement text would fail to match it.
        odbc.Execute("insert into people values (1, 'Ann'), (2, 'it''s; --')");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        connection = std::make_unique<TestConnection>(u"CatalogRunLite");
        ASSERT_TRUE(connection->Connected());
        Zentrova::DbmsKindFlags sqlServer;
        sqlServer.m_bSqlServer = true;
        // Unlike the default road, this one gets the flags with m_bSqlServer set.
        road = std::make_unique<RunRoad>(*connection, sqlServer);
    }

    void Run(RunRequest request)
    {
        ASSERT_TRUE(road->run->Start(std::move(request)));
        ASSERT_TRUE(road->WaitForEnd());
    }

    static TempDir* s_dir;
    std::unique_ptr<TestConnection> connection;
    std::unique_ptr<RunRoad> road;
};

TempDir* CatalogRun::s_dir = nullptr;

TEST_F(CatalogRun, BuiltStatementsRunAsTheyAreUnderTheCommandsWidths)
{
    RunRequest request = RunRequest::CommandText();
    road->host.commandString = u"shown only";
    // Statements given in the request are run, not commandString, whose text appears only as shown
    // text. The embedded ";" and "--" sit inside a quoted literal and must not split the first
    // statement.
    request.statements = {u"select id, name from people where name = 'it''s; --';",
                          u"select id, name from people where id = 1;"};
    // Three widths for two columns: each result column takes the width at its place, and the extra
    // one goes unused.
    request.columnWidths = {140, 140, 140};
    Run(std::move(request));
    EXPECT_EQ(road->Headings(), (Rows{u"id", u"name"}));
    EXPECT_EQ(road->list.ColumnAt(0).width, 140);
    EXPECT_EQ(road->list.ColumnAt(1).width, 140);
    EXPECT_EQ(road->Rows(), (Rows{u"2|it's; --", u"1|Ann"}));
    EXPECT_EQ(road->run->LastSql(), u"select id, name from people where id = 1;");
    // Built statements, like command texts, stay out of the history.
    EXPECT_TRUE(road->host.history.empty());
    EXPECT_FALSE(road->host.sessionList);
}

TEST_F(CatalogRun, TheSessionListFollowsTheSessionsQuerysOwnResult)
{
    RunRequest sessions = RunRequest::CommandText();
    sessions.sessionList = true;
    road->host.commandString = u"select id, name from people order by id;";
    // A sessions request runs commandString; the flag is set when that query succeeds.
    Run(sessions);
    EXPECT_TRUE(road->host.sessionList);

    // A failing sessions query leaves the list a failure list.
    road->host.commandString = u"select * from v_sessions;";
    Run(sessions);
    EXPECT_FALSE(road->host.sessionList);

    // Any other run clears it.
    road->host.commandString = u"select id from people;";
    Run(sessions);
    ASSERT_TRUE(road->host.sessionList);
    road->RunScript(u"select 1;");
    EXPECT_FALSE(road->host.sessionList);
}

} // namespace
