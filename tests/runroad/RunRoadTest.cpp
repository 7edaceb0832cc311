/*
 * Runs scripts through RunRoad against one SQLite database made per suite, checking what reaches
 * the result list and the host. It covers a mixed script's rows and messages, a connection that
 * failed, long values cut in the list, memory release after large results, missing terminators,
 * single-statement blocks, and aborting a statement still queued behind other worker jobs.
 * SetUpTestSuite creates the database and tables in a temporary directory. SetUp gives each test a
 * fresh connection and road, and tests with several cases call SetUp again for each case.
 * kLongQuery keeps a statement running until it is cancelled.
 */
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

using Rows = std::vector<std::u16string>;

// Runs for minutes unless cancelled.
const std::u16string kLongQuery = u"with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                                  u"2000000000) select count(*) from c;";

// The cases that every driver shows alike are in RunRoadDriversTest.cpp.
// One SQLite database per suite with a small table of people and a wide text column.
class RunRoadSqlite : public testing::Test
{
protected:
    // Runs once before the suite: registers "RunRoadLite" over a file in a temporary directory and
    // creates the tables through a raw connection, so every test starts from three people and one
    // wide row.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir("runroad");
        OdbcConfig::Instance().AddSqliteDsn("RunRoadLite", s_dir->Path() / "runroad.db");
        RawOdbc odbc;
        odbc.Connect("RunRoadLite");
        odbc.Execute("create table people (id integer, name varchar(20), note text)");
        odbc.Execute("insert into people values (1, 'Ann', null), (2, 'Bob', 'x'), (3, 'Cy', null)");
        odbc.Execute("create table wide (v text)");
        // 300 characters are more than the 256 the list keeps, which
        // LongValuesAreCutInTheListWithAWarning relies on.
        odbc.Execute("insert into wide values ('" + std::string(300, 'w') + "')");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        connection = std::make_unique<TestConnection>(u"RunRoadLite");
        ASSERT_TRUE(connection->Connected());
        road = std::make_unique<RunRoad>(*connection);
    }

    static TempDir* s_dir;
    std::unique_ptr<TestConnection> connection;
    std::unique_ptr<RunRoad> road;
};

TempDir* RunRoadSqlite::s_dir = nullptr;

TEST_F(RunRoadSqlite, ScriptRowsAndMessagesInTheList)
{
    // The last statement has no ";"; the expected history shows it stored with one appended.
    road->RunScript(u"select id, name, note from people order by id;\r\n"
                    u"update people set name = name where id < 3;\r\n"
                    u"create table t_done (a integer);\r\n"
                    u"select 'late' from people where id = 1");
    // SQLite's count of 0 for a select is unknown: no count row, and no heading of its own.
    EXPECT_EQ(road->Headings(),
              (Rows{u"id", u"name", u"note  (WARNING: Output truncated to 256 characters)"}));
    // The update matches ids 1 and 2, giving "2 rows update'd"; create table reports 0 rows and
    // then its own completion row.
    EXPECT_EQ(road->Rows(), (Rows{u"1|Ann|", u"2|Bob|x", u"3|Cy|", u"2 rows update'd", u"0 rows create'd",
                                  u"create table t_done  Completed OKay", u"late"}));
    EXPECT_FALSE(road->run->IsRunning());
    EXPECT_FALSE(road->host.busy);
    // Four statements are sent, so the running display is shown four times and four statements
    // enter the history.
    EXPECT_EQ(road->host.runningShows, 4);
    EXPECT_EQ(road->host.history.size(), 4u);
    EXPECT_EQ(road->host.history.back(), u"select 'late' from people where id = 1;");
}

TEST(RunRoadWithoutConnection, EveryRunReportsTheMissingConnection)
{
    // A data source that does not exist leaves the connection unconnected, so every run below
    // finds no statement handle.
    TestConnection failed(u"NoSuchDsnAnywhere");
    ASSERT_FALSE(failed.Connected());
    RunRoad road(failed);
    road.RunScript(u"select 1;");
    EXPECT_EQ(road.Rows(), (Rows{u"No ODBC Connection established"}));
    EXPECT_EQ(road.Headings(), (Rows{u"Statement Not Executed"}));

    // In batch mode the same failure ends the run with kExitNoStatementHandle, posted exactly
    // once.
    road.run->Settings().batch = true;
    road.RunScript(u"select 1;");
    EXPECT_EQ(road.host.exitCode, RunController::kExitNoStatementHandle);
    EXPECT_EQ(road.host.exitPosts, 1);
}

TEST_F(RunRoadSqlite, LongValuesAreCutInTheListWithAWarning)
{
    road->RunScript(u"select v from wide;");
    ASSERT_EQ(road->list.ColumnCount(), 1);
    EXPECT_EQ(road->list.ColumnAt(0).heading, u"v  (WARNING: Output truncated to 256 characters)");
    EXPECT_EQ(road->list.Cell(0, 0), std::u16string(256, u'w'));
}

// The C library gets the memory of a large result back to the system; a small one costs no
// walk of the heap.
TEST_F(RunRoadSqlite, MemoryIsReleasedAfterALargeResultOnly)
{
    std::atomic<int> released = 0;
    // The hook only counts its calls, so each case can check how many times the run asked for
    // freed memory to be released.
    road->run->releaseFreedMemory = [&] {
        ++released;
    };
    // 5000 rows are more than one block of rows, so this case expects one release.
    const std::u16string manyRows =
        u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
        u"select x from c;";
    const struct
    {
        const char* name;
        int maxRows;
        std::u16string script;
        int released;
    } cases[] = {
        {"small results", 100000, u"select * from people;\nselect 1;", 0},
        {"more rows than a block", 100000, manyRows, 1},
        {"the row limit reached", 2, u"select * from people;", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        released = 0;
        road->run->Settings().maxRows = c.maxRows;
        // The answer and any remembered large-result choice are reset, so one case's choice does
        // not carry into the next.
        road->host.largeResultAnswer = kLargeResultAbort;
        road->run->ForgetLargeResultChoice();
        road->RunScript(c.script);
        EXPECT_FALSE(road->run->IsRunning());
        EXPECT_EQ(released, c.released);
    }
}

TEST_F(RunRoadSqlite, NoTerminatorAndTrailingText)
{
    // The only text is a comment, so no statement ends with ";" and nothing is executed.
    road->RunScript(u"-- only a comment");
    EXPECT_EQ(road->Rows(), (Rows{u"A Statement terminator (;) is required"}));
    EXPECT_EQ(road->Headings(), (Rows{u"Statement Not Executed"}));

    road->RunScript(u"select 1 from people where id = 1;\nselect 'x' from people -- open");
    // The appended ";" is inside the comment: the remainder has no terminator.
    EXPECT_EQ(road->Rows().back(), u"A Statement terminator (;) is required after each statement");
}

TEST_F(RunRoadSqlite, ExecuteBlockSendsOneStatementAndIsRefusedWhileRunning)
{
    // Two statements in the editor make the block fail with a message that only one is allowed.
    road->host.editor = u"select 1; select 2;";
    EXPECT_TRUE(road->run->OnExecuteBlock());
    EXPECT_EQ(road->Headings(), (Rows{u"Block failed"}));
    EXPECT_NE(road->Rows().front().find(u"only one SQL statement allowed"), std::u16string::npos);

    // A block needs no terminator; a single create statement completes.
    road->host.editor = u"create table t_block (a integer)";
    EXPECT_TRUE(road->run->OnExecuteBlock());
    EXPECT_EQ(road->Rows(), (Rows{u"Block completed okay"}));

    // A NUL would cut the block where the driver stops reading: refused, nothing runs.
    road->host.editor = std::u16string(u"drop table t_block") + u'\0' + u" -- rest";
    EXPECT_TRUE(road->run->OnExecuteBlock());
    EXPECT_EQ(road->Headings(), (Rows{u"Block failed"}));
    EXPECT_EQ(road->Rows(), (Rows{std::u16string(StatementCursor::kHoldsNul)}));
    road->host.editor = u"insert into t_block values (1)";
    EXPECT_TRUE(road->run->OnExecuteBlock());
    EXPECT_EQ(road->Rows(), (Rows{u"Block completed okay"}));

    // kLongQuery keeps the run busy, so the next block request is refused, the refusal goes to the
    // host's messages, and the run keeps going until the reset cancels it.
    road->host.editor = kLongQuery;
    road->run->OnSqlRun();
    road->host.messages.clear();
    EXPECT_FALSE(road->run->OnExecuteBlock());
    EXPECT_EQ(road->host.messages, (Rows{std::u16string(RunController::kBlockRefused)}));
    EXPECT_TRUE(road->run->IsRunning());
    road->run.reset(); // cancels and waits
}

TEST_F(RunRoadSqlite, AbortOfAStatementQueuedBehindAnotherJobNeverSendsIt)
{
    {
        // Fills victim through a separate connection with two rows; at the end of each case both
        // rows must still be there.
        RawOdbc odbc;
        odbc.Connect("RunRoadLite");
        odbc.Execute("create table if not exists victim (a integer)");
        odbc.Execute("delete from victim");
        odbc.Execute("insert into victim values (1), (2)");
    }
    const struct
    {
        const char* name;
        std::u16string script;
        Rows rows;
    } cases[] = {
        {"first statement",
         u"delete from victim; select 'never';",
         {std::u16string(RunController::kAbortedByUser)}},
        {"after a statement",
         u"select count(*) from victim; delete from victim;",
         {u"2", std::u16string(RunController::kAbortedByUser)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Jobs that hold the worker, as a table load does, until released.
        std::promise<void> releases[2];
        auto hold = [&](std::promise<void>& release) {
            return road->worker.Submit(
                [held = release.get_future().share()](const WorkerJobContext&) { held.wait(); });
        };
        // The first hold takes the worker before the run starts, so the run's first statement
        // queues behind it; the second hold queues after that statement.
        ASSERT_NE(hold(releases[0]), 0u);
        road->host.editor = c.script;
        ASSERT_TRUE(road->run->OnSqlRun());
        ASSERT_NE(hold(releases[1]), 0u);
        // With two expected rows, the first statement must run and show its count before the
        // abort.
        const bool second = c.rows.size() > 1;
        if (second) {
            // The first statement runs between the two holds; the second waits behind the second.
            releases[0].set_value();
            ASSERT_TRUE(road->host.RunUntil([&] { return !road->Rows().empty(); }));
        }
        // The abort comes while a statement is still queued behind a hold, so the run must stop at
        // once and show kAbortedByUser.
        road->run->OnAbortQuery();
        EXPECT_FALSE(road->run->IsRunning());
        EXPECT_FALSE(road->host.busy);
        EXPECT_EQ(road->Rows(), c.rows);
        // In the one-statement case, the first hold is released only after the abort.
        if (!second)
            releases[0].set_value();
        releases[1].set_value();
        // The worker runs its jobs in order: once this one has run, none queued before it is left.
        const auto after = road->worker.Submit([](const WorkerJobContext&) {});
        ASSERT_TRUE(road->worker.WaitUntilDone(after, std::chrono::seconds(10)));
        // Calls that the released jobs posted to the host are run out before checking that the run
        // stayed stopped.
        road->host.RunUntil([&] { return road->host.PendingCalls() == 0; });
        EXPECT_FALSE(road->run->IsRunning());
        RawOdbc odbc;
        odbc.Connect("RunRoadLite");
        // Two rows mean the delete that was queued at the abort was never executed.
        EXPECT_EQ(odbc.Query("select count(*) from victim").at(0).at(0), "2");
    }
}

} // namespace
