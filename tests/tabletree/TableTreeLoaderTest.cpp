/*
 * Runs TableTreeLoader and TableTreeLoad into a RecordingTreeSink and checks the owner, table and
 * column items, the root messages left after a failed logon, and that generated statements run
 * whole. It uses a SQLite data source built once per suite and a shared PostgreSQL server.
 * Settings builds the TableLoadSettings each test varies: the fixture connection's environment and
 * data source, the unknown-product flag, whether columns load and whether only the user's tables
 * do. TableTreeLoad runs the loader off the test's thread and posts the tree calls to TestRunHost,
 * so those tests pump the host with RunUntil until their callback has run.
 */
#include "app/workspace/TableTreeLoader.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/tabletree/RecordingTreeSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Zentrova;
using namespace Dorvex::Test;
using Lines = std::vector<std::string>;

namespace {

// The root's lines after both logon attempts failed: the two failures, then the reason.
void ExpectLogonFailureLines(const RecordingTreeSink& sink)
{
    const Lines lines = sink.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unable to List Tables. Logon failed");
    EXPECT_EQ(lines[1], "Unable to List Tables. Logon 2 failed");
    // Only the prefix of the third line is fixed; the reason after it is not compared.
    EXPECT_EQ(lines[2].rfind("Unable to List Tables. ", 0), 0u);
}

class TableTreeSqlite : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("tabletree");
        OdbcConfig::Instance().AddSqliteDsn("TreeLite", s_dir->Path() / "tree.db");
        RawOdbc odbc;
        odbc.Connect("TreeLite");
        // a_b's "_" also matches axb when the name is used as a catalogue pattern, so each must
        // get only its own columns.
        odbc.Execute("create table a_b (x integer)");
        odbc.Execute("create table axb (y varchar(20), z integer not null)");
        // The name holds ';' and the text of a second statement; victim keeps one row, which shows
        // the statement runs whole.
        odbc.Execute("create table \"x; drop table victim\" (v integer)");
        odbc.Execute("create table victim (k integer)");
        odbc.Execute("insert into victim values (1)");
        odbc.Execute("create table \"a--b\" (n integer)");
        odbc.Execute("insert into \"a--b\" values (7)");
        odbc.Execute("create table \"it's\" (n integer)");
        odbc.Execute("insert into \"it's\" values (8), (9)");
        odbc.Execute("create view vv as select y from axb");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        connection = std::make_unique<TestConnection>(u"TreeLite");
        ASSERT_TRUE(connection->Connected());
    }

    TableLoadSettings Settings(bool tablesOnly, bool myTablesOnly = false) const
    {
        TableLoadSettings settings;
        settings.env = connection->Env();
        settings.dataSource = u"TreeLite";
        settings.flags.m_bUnknownDbms = true;
        settings.tablesOnly = tablesOnly;
        settings.myTablesOnly = myTablesOnly;
        return settings;
    }

    static TempDir* s_dir;
    std::unique_ptr<TestConnection> connection;
};

TempDir* TableTreeSqlite::s_dir = nullptr;

TEST_F(TableTreeSqlite, OwnerlessTablesGoUnderSystemGroupSorted)
{
    // With or without myTablesOnly, these ownerless tables land under one System$ item, sorted
    // ignoring case: a--b comes before a_b because '-' sorts before '_'.
    for (bool mine : {false, true}) {
        SCOPED_TRACE(mine ? "my tables" : "all tables");
        RecordingTreeSink sink;
        TableTreeLoader(Settings(true, mine), sink, {}).ListTables();
        EXPECT_TRUE(sink.lines);
        EXPECT_EQ(sink.Lines(),
                  (Lines{"System$ [13]", "  a--b [17]", "  a_b [17]", "  axb [17]", "  it's [17]",
                         "  victim [17]", "  vv [17]", "  x; drop table victim [17]"}));
    }
}

TEST_F(TableTreeSqlite, ColumnsOfEachTableOnlyTheirOwn)
{
    RecordingTreeSink sink;
    TableTreeLoader(Settings(false), sink, {}).ListTables();
    const auto* ab = sink.Find(u"a_b");
    ASSERT_NE(ab, nullptr);
    ASSERT_EQ(ab->children.size(), 1u); // not merged with axb's
    EXPECT_EQ(ab->children[0]->item.column, u"x");
    const auto* axb = sink.Find(u"axb");
    ASSERT_NE(axb, nullptr);
    ASSERT_EQ(axb->children.size(), 2u);
    // The driver reports decimal digits 10 for every column.
    EXPECT_EQ(axb->children[0]->item.text, u"y   (varchar(20)(20,10), null)");
    EXPECT_EQ(axb->children[0]->item.image, 12);
    EXPECT_EQ(axb->children[1]->item.text, u"z   (INTEGER(9,10), not null)");
    EXPECT_EQ(axb->children[1]->item.image, 4);
    EXPECT_EQ(axb->children[1]->item.table, u"axb");
    // After the first column item, the rest follows the catalogue's order.
    EXPECT_EQ(sink.Root().children.size(), 1u);
}

TEST_F(TableTreeSqlite, LogonFailureLeavesRootMessages)
{
    RecordingTreeSink sink;
    TableLoadSettings settings = Settings(true);
    // No data source has this name, so both logon attempts fail.
    settings.dataSource = u"NoSuchTreeDsn";
    TableTreeLoader(settings, sink, {}).ListTables();
    ExpectLogonFailureLines(sink);
}

TEST_F(TableTreeSqlite, NoEnvironmentNoConnection)
{
    RecordingTreeSink sink;
    TableLoadSettings settings = Settings(true);
    settings.env = SQL_NULL_HENV; // the load then uses an environment of its own
    TableTreeLoader(settings, sink, {}).ListTables();
    EXPECT_EQ(sink.Lines().front(), "System$ [13]");
}

// Generated statements run as the one statement they are.
TEST_F(TableTreeSqlite, GeneratedStatementsAreNotSplitOrCut)
{
    RunRoad road(*connection);
    auto run = [&](const std::u16string& text) {
        road.host.commandString = text;
        RunRequest request = RunRequest::CommandText();
        request.statements = {text};
        ASSERT_TRUE(road.run->Start(std::move(request)));
        ASSERT_TRUE(road.WaitForEnd());
    };
    run(u"select * from \"x; drop table victim\";");
    // victim still holds its single row: the ';' inside the quoted name did not end the statement.
    run(u"select count(*) from victim;");
    EXPECT_EQ(road.Rows().back(), u"1");
    run(u"select * from \"a--b\";");
    // The "--" inside quotes did not start a comment that would cut the statement.
    EXPECT_EQ(road.Rows().back(), u"7");
    run(u"select 'it''s' table_name,count(1) row_count from \"it's\";");
    // The doubled quote in the literal and the quote in the identifier both survive, giving
    // it's|2.
    EXPECT_EQ(road.Rows().back(), u"it's|2");
}

// A request refused while a run is under way changes nothing of the running one.
TEST_F(TableTreeSqlite, RefusedRequestChangesNothing)
{
    RunRoad road(*connection);
    // Counting up to 3000000 keeps the first run busy long enough for the second Start to arrive
    // while it is under way.
    road.host.commandString =
        u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000000) "
        u"select count(*) from c;";
    RunRequest running = RunRequest::CommandText();
    running.statements = {road.host.commandString};
    ASSERT_TRUE(road.run->Start(std::move(running)));
    RunRequest construct = RunRequest::CommandText();
    bool constructCalled = false;
    construct.constructMode = true;
    construct.constructResult = [&](SQLHSTMT, SQLRETURN) {
        constructCalled = true;
    };
    // The refused request's construct callback is never called, and the running query still ends
    // with its full count.
    EXPECT_FALSE(road.run->Start(std::move(construct)));
    ASSERT_TRUE(road.WaitForEnd());
    EXPECT_FALSE(constructCalled);
    EXPECT_EQ(road.Rows().back(), u"3000000");
}

// Loads on the loader's own thread, the tree operations run on the test's thread.
TEST_F(TableTreeSqlite, LoadOnItsOwnThreadAndSecondRefreshIgnored)
{
    TestRunHost host;
    RecordingTreeSink sink;
    TableTreeLoad load(host, sink);
    bool done = false;
    ASSERT_TRUE(load.Start(Settings(false), [&] { done = true; }));
    // A second Start while the first load runs is refused and leaves the tree alone: resets stays
    // at 1 until the next accepted Start.
    EXPECT_FALSE(load.Start(Settings(true)));
    ASSERT_TRUE(host.RunUntil([&] { return done; }));
    EXPECT_FALSE(load.IsLoading());
    EXPECT_EQ(sink.resets, 1);
    ASSERT_NE(sink.Find(u"axb"), nullptr);
    EXPECT_EQ(sink.Find(u"axb")->children.size(), 2u);
    done = false;
    ASSERT_TRUE(load.Start(Settings(true), [&] { done = true; }));
    ASSERT_TRUE(host.RunUntil([&] { return done; }));
    EXPECT_EQ(sink.resets, 2);
}

class TableTreePostgres : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        server = SharedPostgresServer(&whyNot);
        if (!server) {
            DORVEX_SERVER_MISSING(whyNot);
        }
        // Created once per process, because a plain "create table" would fail a second time.
        static bool created = false;
        if (!created) {
            created = true;
            server->Execute("create table orders (id integer not null, amount numeric(12,2), placed date, "
                            "note varchar(30), paid money)");
            server->Execute("create table customers (id integer)");
            server->Execute("create view big_orders as select * from orders where amount > 100");
        }
        connection = std::make_unique<TestConnection>(Utf8ToWide(server->Dsn()), u"postgres");
        ASSERT_TRUE(connection->Connected());
    }

    TableLoadSettings Settings(bool tablesOnly, bool mine = false) const
    {
        TableLoadSettings settings;
        settings.env = connection->Env();
        settings.dataSource = Utf8ToWide(server->Dsn());
        settings.user = u"postgres";
        settings.flags.m_bUnknownDbms = true;
        settings.tablesOnly = tablesOnly;
        settings.myTablesOnly = mine;
        return settings;
    }

    // Looks only at direct children, unlike Find, which searches the whole tree; returns null when
    // no child matches.
    static const RecordingTreeSink::Node* Child(const RecordingTreeSink::Node& node,
                                                const std::u16string& text)
    {
        for (const auto* child : node.children)
            if (child->item.text == text)
                return child;
        return nullptr;
    }

    PostgresServer* server = nullptr;
    std::unique_ptr<TestConnection> connection;
};

TEST_F(TableTreePostgres, PublicOwnerTablesAndViewsSorted)
{
    RecordingTreeSink sink;
    TableTreeLoader(Settings(true), sink, {}).ListTables();
    const auto* pub = Child(sink.Root(), u"public");
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(pub->item.image, 13);
    std::vector<std::u16string> names;
    for (const auto* child : pub->children)
        names.push_back(child->item.text + u" " + Utf8ToWide(std::to_string(child->item.image)));
    ASSERT_GE(names.size(), 3u);
    // The view carries 15 and the tables 14, all three sorted by name.
    EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 3),
              (std::vector<std::u16string>{u"big_orders 15", u"customers 14", u"orders 14"}));
}

TEST_F(TableTreePostgres, LogonOfAnUnknownRoleFails)
{
    RecordingTreeSink sink;
    TableLoadSettings settings = Settings(true);
    settings.user = u"no_such_role";
    settings.password = u"wrong";
    TableTreeLoader(settings, sink, {}).ListTables();
    ExpectLogonFailureLines(sink);
}

TEST_F(TableTreePostgres, ColumnTextsAndImages)
{
    RecordingTreeSink sink;
    TableTreeLoader(Settings(false), sink, {}).ListTables();
    const auto* orders = sink.Find(u"orders");
    ASSERT_NE(orders, nullptr);
    std::vector<std::u16string> columns;
    for (const auto* child : orders->children)
        columns.push_back(child->item.text + u" " + Utf8ToWide(std::to_string(child->item.image)));
    // Columns come in table order, each with the image its type gets.
    EXPECT_EQ(columns,
              (std::vector<std::u16string>{u"id  (int4(10), not null) 4", u"amount  (numeric(12,2), null) 2",
                                           u"placed  (date, null) 9", u"note  (varchar(30), null) 1",
                                           u"paid  (money, null) 3"}));
}

TEST_F(TableTreePostgres, MyTablesOnlyExpandsTheLastOwner)
{
    RecordingTreeSink sink;
    TableLoadSettings settings = Settings(true, true);
    settings.flags = {};
    settings.flags.m_bIngres = true; // a recognised product: the user is the owner
    TableTreeLoader(settings, sink, {}).ListTables();
    // The driver lists the schema "public" for the user without a schema of that name.
    const Lines lines = sink.Lines();
    ASSERT_GE(lines.size(), 4u);
    // The owner comes first, expanded ("+"), with its views and tables sorted beneath it.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
              (Lines{"public [13] +", "  big_orders [15]", "  customers [14]", "  orders [14]"}));

    // My tables and columns: the same owner, its tables with their columns.
    RecordingTreeSink withColumns;
    settings.tablesOnly = false;
    TableTreeLoader(settings, withColumns, {}).ListTables();
    const auto* customers = withColumns.Find(u"customers");
    ASSERT_NE(customers, nullptr);
    ASSERT_EQ(customers->children.size(), 1u);
    // No "not null" was declared for customers.id, so its text says null.
    EXPECT_EQ(customers->children[0]->item.text, u"id  (int4(10), null)");
    EXPECT_TRUE(withColumns.Find(u"public")->expanded);
}

// Closing the window during a long load ends it quickly and leaves no backend behind.
TEST_F(TableTreePostgres, StopDuringALongLoad)
{
    static bool bulk = false;
    if (!bulk) {
        bulk = true;
        // Three thousand tables make a load with columns long enough to be stopped midway.
        server->Execute("create schema bulk; do $$ begin for i in 1..3000 loop "
                        "execute format('create table bulk.t%s (a integer, b text)', i); end loop; end $$;");
    }
    RawOdbc odbc;
    odbc.Connect(server->Dsn(), "postgres");
    // The settled count before the load is the baseline the backends must return to.
    const int before = SettledClientBackendCount(odbc);

    TestRunHost host;
    RecordingTreeSink sink;
    auto load = std::make_unique<TableTreeLoad>(host, sink);
    ASSERT_TRUE(load->Start(Settings(false)));
    // More than 500 inserts shows the load is under way, far from done with 3000 tables and their
    // columns.
    ASSERT_TRUE(host.RunUntil([&] { return sink.inserts > 500; }));
    // Stop returns true only when the load has ended within the worker's bound.
    EXPECT_TRUE(load->Stop());
    // Destroying the load ends its connection; the loop below allows the server 50 × 100 ms, five
    // seconds, to drop the backend.
    load.reset();
    // A backend leaves the activity view shortly after its client disconnects.
    int after = ClientBackendCount(odbc);
    for (int i = 0; i < 50 && after > before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = ClientBackendCount(odbc);
    }
    EXPECT_LE(after, before);
}

} // namespace
