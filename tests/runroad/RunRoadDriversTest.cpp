// The run road's main cases over each driver: SQLite, PostgreSQL and MariaDB, and SQLite again
// through the 32-bit bridge server where it is built.
#include "CommonNonMfcLib/StringUtil.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <thread>

using namespace Zentrova;
using namespace Dorvex::Test;

namespace {

using Rows = std::vector<std::u16string>;
using Clock = std::chrono::steady_clock;

using Kind = SourceKind;

struct Driver
{
    const char* name;
    Kind kind;
    std::u16string user;
    // Runs for minutes unless cancelled; for SQLite see LongQuery.
    std::u16string longQuery;
    // Counts the server's statements that run the long query; none for SQLite, which has no
    // server.
    const char* runningCount;
    // In the diagnostic of a cancelled statement.
    std::u16string cancelled;
    // In the diagnostic of a select from a table that does not exist.
    std::u16string missingTable;
    // SQLRowCount after a select gives its rows; SQLite gives 0, which means unknown.
    bool countsSelectedRows;
    Architecture architecture = Architecture::Bits64;
};

// "%MARK%" stands for a file that the driver's blob_export function writes when the statement
// starts, before its long part.
const std::u16string kSqliteLongQuery =
    u"select blob_export(x'01', '%MARK%'), (with recursive c(x) as (select 1 union all select x + 1 from c "
    u"where x < 2000000000) select count(*) from c);";

const Driver kDrivers[] = {
    {"SQLite", Kind::Sqlite, u"", kSqliteLongQuery, nullptr, u"interrupted", u"no such table: missing_table",
     false},
    {"SQLiteThroughTheBridge", Kind::Sqlite, u"", kSqliteLongQuery, nullptr, u"interrupted",
     u"no such table: missing_table", false, Architecture::Bits32},
    {"PostgreSQL", Kind::Postgres, u"postgres", u"select pg_sleep(60);",
     "select count(*) from pg_stat_activity where state = 'active' and query like 'select pg_sleep(60)%'",
     u"canceling statement due to user request", u"relation \"missing_table\" does not exist", true},
    {"MariaDB", Kind::MariaDb, u"root", u"select sleep(60);",
     "select count(*) from information_schema.processlist where info like 'select sleep(60)%'",
     u"Query execution was interrupted", u"missing_table' doesn't exist", true},
};

void PrintTo(const Driver& driver, std::ostream* out)
{
    *out << driver.name;
}

const char* const kTables[] = {
    "create table people (id integer, name varchar(20), note varchar(20))",
    "insert into people values (1, 'Ann', null), (2, 'Bob', 'x'), (3, 'Cy', null)",
    "create table numbers (n integer)",
    "insert into numbers with recursive c(x) as (select 1 union all select x + 1 from c where x < 250) "
    "select x from c",
};

// A value of that many characters, each telling its place.
std::string LongValue(std::size_t length)
{
    std::string value;
    for (std::size_t i = 0; i < length; ++i)
        value += static_cast<char>('a' + i % 26);
    return value;
}

// The driver's data source with the tables above, made once per process; empty (and the
// reason in whyNot) when its server cannot run here.
std::string PreparedDsn(const Driver& driver, std::string* whyNot)
{
    static std::set<Kind> prepared;
    const std::string dsn = SourceDsn(driver.kind, "RunRoadDrivers", whyNot);
    if (dsn.empty() || prepared.contains(driver.kind))
        return dsn;
    RawOdbc odbc;
    odbc.Connect(dsn, WideToUtf8(driver.user));
    for (const char* sql : kTables)
        odbc.Execute(sql);
    odbc.Execute("create table longs (n integer, v text)");
    odbc.Execute("insert into longs values (1, '" + LongValue(3000) + "'), (2, 'short'), (3, '" +
                 LongValue(513) + "')");
    prepared.insert(driver.kind);
    return dsn;
}

class RunRoadDrivers : public testing::TestWithParam<Driver>
{
protected:
    void SetUp() override
    {
#ifndef DORVEX_RUNROAD_BRIDGE
        if (GetParam().architecture == Architecture::Bits32)
            GTEST_SKIP() << "the 32-bit bridge server is not built";
#endif
        std::string whyNot;
        const std::string dsn = PreparedDsn(GetParam(), &whyNot);
        if (dsn.empty()) {
            DORVEX_SERVER_MISSING(whyNot);
        }
        m_dsn = Utf8ToWide(dsn);
        connection = std::make_unique<TestConnection>(m_dsn, GetParam().user, u"", GetParam().architecture);
        ASSERT_TRUE(connection->Connected());
        road = std::make_unique<RunRoad>(*connection);
    }

    // The count row of a select of that many rows.
    std::u16string SelectCount(int rows) const
    {
        return Utf8ToWide(std::to_string(rows)) + u" rows select'd";
    }
    // The rows of a select of that many rows: its count row first where the driver counts them.
    Rows Selected(int rows, Rows values) const
    {
        if (GetParam().countsSelectedRows)
            values.insert(values.begin(), SelectCount(rows));
        return values;
    }
    static Rows Joined(Rows first, const Rows& second)
    {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    // The driver's long query; SQLite's writes its mark into a file of this test's own.
    std::u16string LongQuery()
    {
        std::u16string query = GetParam().longQuery;
        if (const auto at = query.find(u"%MARK%"); at != std::u16string::npos)
            query.replace(at, 6, Utf8ToWide(m_mark.string()));
        return query;
    }

    // Whether the long query runs: the server lists it, or SQLite's statement wrote its mark.
    bool LongQueryRunning()
    {
        if (!GetParam().runningCount)
            return std::filesystem::exists(m_mark);
        if (!m_watcher) {
            m_watcher = std::make_unique<RawOdbc>();
            m_watcher->Connect(WideToUtf8(m_dsn), WideToUtf8(GetParam().user));
        }
        const auto rows = m_watcher->Query(GetParam().runningCount);
        return !rows.empty() && rows[0][0] != "0";
    }

    // Starts the long query and waits until it runs: a cancel before that is lost.
    void StartLongQuery()
    {
        road->host.editor = LongQuery();
        ASSERT_TRUE(road->run->OnSqlRun());
        ASSERT_TRUE(road->run->IsRunning());
        ASSERT_TRUE(Eventually([&] { return LongQueryRunning(); })) << "the long query does not run";
    }

    std::unique_ptr<TestConnection> connection;
    std::unique_ptr<RunRoad> road;

private:
    std::u16string m_dsn;
    TempDir m_markDir{"dorvex-runroad-mark"};
    std::filesystem::path m_mark = m_markDir / "running";
    std::unique_ptr<RawOdbc> m_watcher;
};

TEST_P(RunRoadDrivers, ScriptRowsAndMessagesInTheList)
{
    road->RunScript(u"select id, name, note from people order by id;\r\n"
                    u"update people set name = name where id < 3;\r\n"
                    u"select 'late' from people where id = 1");
    // A count row brings the first heading; SQLite's count of 0 for a select is unknown.
    const Rows headings = GetParam().countsSelectedRows
                              ? Rows{u"id", u"name", u"note", u"Statement Executed."}
                              : Rows{u"id", u"name", u"note"};
    EXPECT_EQ(road->Headings(), headings);
    EXPECT_EQ(road->Rows(), Joined(Selected(3, {u"1|Ann|", u"2|Bob|x", u"3|Cy|", u"2 rows update'd"}),
                                   Selected(1, {u"late"})));
    EXPECT_FALSE(road->run->IsRunning());
    EXPECT_FALSE(road->host.busy);
    EXPECT_EQ(road->host.runningShows, 3);
    EXPECT_EQ(road->host.history.size(), 3u);
    EXPECT_EQ(road->host.history.back(), u"select 'late' from people where id = 1;");
}

TEST_P(RunRoadDrivers, CommandTextsStayOutOfTheHistory)
{
    road->host.commandString = u"select 1 from people where id = 1; select 2 from people where id = 1;";
    ASSERT_TRUE(road->run->RunEditorText());
    ASSERT_TRUE(road->WaitForEnd());
    EXPECT_EQ(road->Rows().back(), u"2");
    EXPECT_TRUE(road->host.history.empty());

    road->RunScript(u"select 3 from people where id = 1;");
    EXPECT_EQ(road->host.history, (Rows{u"select 3 from people where id = 1;"}));
}

// Run, a command's text and Execute Statement Block pressed while a command's run is under
// way are refused and change nothing of it: its statements stay out of the history, its rows
// and its output are its own.
TEST_P(RunRoadDrivers, CommandRefusedDuringARunLeavesTheRunAlone)
{
    road->host.commandString = u"select 1 from people where id = 1; select 2 from people where id = 1;";
    ASSERT_TRUE(road->run->RunEditorText());
    // The completion of the first statement waits on the test's thread: the run is under way.
    ASSERT_TRUE(road->run->IsRunning());
    const std::u16string runText = road->run->RunText();
    const auto pendingBefore = road->run->Output().PendingText();

    road->host.editor = u"select 'other' from people;";
    road->host.commandString = u"select 'third' from people;";
    EXPECT_FALSE(road->run->OnSqlRun());
    EXPECT_FALSE(road->run->RunEditorText());
    RunRequest given;
    given.source = RunRequest::TextSource::Given;
    given.text = u"select 'given' from people;";
    EXPECT_FALSE(road->run->Start(std::move(given)));
    EXPECT_FALSE(road->run->OnExecuteBlock());

    EXPECT_TRUE(road->run->IsRunning());
    EXPECT_EQ(road->run->RunText(), runText);
    EXPECT_EQ(road->run->Output().PendingText(), pendingBefore);
    EXPECT_EQ(road->host.runningShows, 1);
    ASSERT_TRUE(road->WaitForEnd());
    EXPECT_EQ(road->Rows(), Joined(Selected(1, {u"1"}), Selected(1, {u"2"})));
    EXPECT_TRUE(road->host.history.empty());
    EXPECT_EQ(road->run->LastSql(), u"select 2 from people where id = 1");
}

TEST_P(RunRoadDrivers, CompletionIsPostedWhenTheRunEnds)
{
    RunRequest request;
    request.source = RunRequest::TextSource::Given;
    request.text = u"select name from people where id = 2;";
    request.columnWidths = {123};
    int completed = 0;
    request.onComplete = [&] {
        EXPECT_FALSE(road->run->IsRunning());
        ++completed;
    };
    ASSERT_TRUE(road->run->Start(std::move(request)));
    ASSERT_TRUE(road->host.RunUntil([&] { return completed > 0; }));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(road->Rows().back(), u"Bob");
    EXPECT_EQ(road->list.ColumnAt(0).width, 123);
    EXPECT_EQ(road->host.history, (Rows{u"select name from people where id = 2;"}));
}

TEST_P(RunRoadDrivers, FailingStatementInteractiveRunGoesOn)
{
    road->RunScript(u"select * from missing_table; select 'after' from people where id = 2;");
    const auto rows = road->Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(road->list.ColumnAt(0).heading, u"Statement Failed!");
    EXPECT_NE(rows[0].find(GetParam().missingTable), std::u16string::npos) << WideToUtf8(rows[0]);
    EXPECT_NE(rows[0].find(u". SQL State "), std::u16string::npos);
    EXPECT_EQ(rows.back(), u"after");
}

TEST_P(RunRoadDrivers, RowLimitWithAutoQuit)
{
    road->run->Settings().maxRows = 5;
    road->RunScript(u"select n from numbers order by n; select 'never';");
    const auto rows = road->Rows();
    // The limit counts every row of the list, the count row too.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], GetParam().countsSelectedRows ? SelectCount(250) : u"1");
    EXPECT_EQ(rows[4], GetParam().countsSelectedRows ? u"4" : u"5");
    EXPECT_EQ(rows[5], u"Aborted after Max rows");
    EXPECT_EQ(road->host.largeResultAsked, 0);
    EXPECT_FALSE(road->run->IsRunning());
}

TEST_P(RunRoadDrivers, LargeResultChoices)
{
    struct Case
    {
        const char* name;
        int answer;
        std::size_t rows;
        std::u16string first;
        std::u16string last;
    };
    const bool counts = GetParam().countsSelectedRows;
    const std::u16string first = counts ? SelectCount(250) : u"1";
    const Case cases[] = {
        {"abort", kLargeResultAbort, 101, first, u"Aborted by User"},
        {"first n", kLargeResultAbort, 101, first, u"Aborted by User"},
        {"continue", kLargeResultContinue, counts ? 251u : 250u, first, u"250"},
        {"last n", kLargeResultLastRows, counts ? 52u : 51u, u"... Previous Data not displayed", u"250"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunRoad local(*connection);
        local.run->Settings().autoQuitMaxRows = false;
        local.host.largeResultAnswer = c.answer;
        local.RunScript(u"select n from numbers order by n;");
        const auto rows = local.Rows();
        EXPECT_EQ(local.host.largeResultAsked, 1);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
        if (c.answer == kLargeResultLastRows) {
            EXPECT_EQ(rows[1], counts ? u"200" : u"201");
        }
    }
}

TEST_P(RunRoadDrivers, RunWhileRunningDoesNothingAndAbortCancels)
{
    road->RunScript(u"select 1 from people where id = 1;");
    StartLongQuery();
    road->host.editor += u" select 'not reached' from people;";
    EXPECT_FALSE(road->run->OnSqlRun());
    EXPECT_EQ(road->host.runningShows, 2);
    road->run->OnAbortQuery();
    EXPECT_EQ(road->host.runningText, u"Cancelling ...");
    // A cancel that reaches the driver before the statement starts is lost: press again.
    for (int i = 0; i < 100 && !road->host.RunUntil([&] { return !road->run->IsRunning(); },
                                                    std::chrono::milliseconds(100));
         ++i)
        road->run->OnAbortQuery();
    ASSERT_FALSE(road->run->IsRunning());
    const auto rows = road->Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.back().find(GetParam().cancelled), std::u16string::npos) << WideToUtf8(rows.back());
    EXPECT_EQ(road->list.ColumnAt(0).heading, u"Statement Failed!");
    EXPECT_FALSE(road->run->IsCancelled());
}

// Abort pressed once the execution call has returned but before its completion is processed:
// nothing is cancelled any more, the fetch stops with "Aborted by User".
TEST_P(RunRoadDrivers, AbortAfterTheExecutionCallStopsTheFetch)
{
    road->host.editor = u"select n from numbers order by n; select 'not reached' from people;";
    ASSERT_TRUE(road->run->OnSqlRun());
    // The worker posts the completion after its execution call has returned.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (road->host.PendingCalls() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(road->host.PendingCalls(), 1u);
    road->run->OnAbortQuery();
    ASSERT_TRUE(road->host.RunUntil([&] { return !road->run->IsRunning(); }));
    EXPECT_EQ(road->Rows(), Selected(250, {u"Aborted by User"}));
    EXPECT_FALSE(road->run->IsCancelled());
    EXPECT_FALSE(road->host.busy);

    road->RunScript(u"select id from people where id = 2;");
    EXPECT_EQ(road->Rows(), Selected(1, {u"2"}));
}

// The run road goes before its worker: the statement is cancelled and waited for, and its
// completion, posted by then, does nothing when the window's thread runs it.
TEST_P(RunRoadDrivers, ShutdownWhileExecutingCancelsAndDropsTheCompletion)
{
    StartLongQuery();
    ASSERT_TRUE(road->host.runningShown);
    road->run.reset();
    ASSERT_EQ(road->host.PendingCalls(), 1u) << "the worker posted the cancelled statement's completion";
    ASSERT_TRUE(road->host.RunUntil([&] { return road->host.PendingCalls() == 0; }, std::chrono::seconds(1)));
    EXPECT_TRUE(road->host.runningShown) << "the completion closed the running dialog";
    EXPECT_TRUE(road->host.busy) << "the completion ended the run";
}

// Closing a window while its worker is blocked in a statement: the window's order (worker,
// then run road) ends within a bounded time.
TEST_P(RunRoadDrivers, ClosingTheWindowDuringALongStatementEndsIt)
{
    StartLongQuery();
    const auto start = Clock::now();
    road->Close();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(road->host.PendingCalls(), 0u) << "nothing is posted once the worker stops";
}

// A statement's further results: their rows and counts go under the run's columns, and an
// error in one fails the statement; the run goes on.
TEST(RunRoadFurtherResults, MariaDbResultSetsAndALateError)
{
    std::string whyNot;
    const std::string dsn = SourceDsn(Kind::MariaDb, "", &whyNot);
    if (dsn.empty()) {
        DORVEX_SERVER_MISSING(whyNot);
    }
    {
        RawOdbc odbc;
        odbc.Connect(dsn, "root");
        odbc.Execute("drop procedure if exists road_two_results");
        odbc.Execute("create procedure road_two_results() begin select 'rs1' as a; "
                     "select 'rs2a' as b union all select 'rs2b'; end");
        odbc.Execute("drop procedure if exists road_select_then_signal");
        odbc.Execute("create procedure road_select_then_signal() begin select 'before' as a; "
                     "signal sqlstate '45000' set message_text = 'late failure'; end");
    }
    TestConnection connection(Utf8ToWide(dsn), u"root");
    ASSERT_TRUE(connection.Connected());
    RunRoad road(connection);
    road.RunScript(u"call road_two_results(); select 'after';");
    EXPECT_EQ(road.Headings(), (Rows{u"a", u"Statement Executed."}));
    // The driver counts the first result's rows only; the call's own end is a count of 0.
    EXPECT_EQ(road.Rows(), (Rows{u"1 rows call'd", u"rs1", u"rs2a", u"rs2b", u"0 rows call'd",
                                 u"1 rows select'd", u"after"}));

    road.RunScript(u"call road_select_then_signal(); select 'after';");
    const auto rows = road.Rows();
    ASSERT_EQ(rows.size(), 5u) << WideToUtf8(rows.back());
    EXPECT_EQ(rows[1], u"before");
    EXPECT_NE(rows[2].find(u"late failure. SQL State 45000"), std::u16string::npos) << WideToUtf8(rows[2]);
    EXPECT_EQ(rows.back(), u"after");
    EXPECT_FALSE(road.run->IsRunning());
}

// On a UTF-8 connection every column of a MariaDB result is read as UTF-8 text: the file holds
// the bytes isql writes (isql -b -d,), characters outside the BMP included.
TEST(RunRoadMariaDb, EveryColumnReachesTheFileAsIsqlWritesIt)
{
    std::string whyNot;
    const std::string dsn = SourceDsn(Kind::MariaDb, "", &whyNot);
    if (dsn.empty()) {
        DORVEX_SERVER_MISSING(whyNot);
    }
    TestConnection connection(Utf8ToWide(dsn), u"root");
    ASSERT_TRUE(connection.Connected());
    RunRoad setup(connection);
    setup.RunScript(
        u"drop table if exists six; create table six (id integer, name varchar(40), amount double, "
        u"note text, day varchar(10), grp integer); insert into six values "
        u"(1, 'name \U0001F600', 1.5, 'a note \U0001D11E \u00e9', '2026-01-02', 3), "
        u"(2, null, -0.25, '', '2026-12-31', null), (3, '\u20ac', 1e300, 'x', '', 0);");
    TempDir dir("runroad-six");
    RunRoad road(connection);
    ASSERT_TRUE(road.WriteBatchFile(dir.Path() / "out.lst"));
    road.run->Format().lineEnd = u"\n";
    road.RunScript(u"select * from six order by id;");
    road.run->Output().CloseFile();
    EXPECT_EQ(ReadBytes(dir.Path() / "out.lst"),
              "1,name \U0001F600,1.5,a note \U0001D11E \u00e9,2026-01-02,3\n"
              "2,,-0.25,,2026-12-31,\n"
              "3,\u20ac,1e300,x,,0\n");
}

// Values longer than a column's bound buffer reach the output file whole, in batch mode and in
// the window's File + List mode, whose list shows their first 256 characters.
TEST_P(RunRoadDrivers, LongValuesReachTheFileWhole)
{
    const std::string longest = LongValue(3000);
    const std::string longer = LongValue(513);
    const std::u16string select = u"select n, v from longs order by n;";
    for (const bool batch : {true, false}) {
        SCOPED_TRACE(batch ? "batch" : "File + List");
        TempDir dir("runroad-longs");
        RunRoad local(*connection);
        if (batch) {
            ASSERT_TRUE(local.WriteBatchFile(dir.Path() / "out.lst"));
        } else {
            ASSERT_TRUE(local.run->Output().OpenFile(dir.Path() / "out.lst", false, false));
            local.run->Output().SetMode(OutputDestination::Mode::FileList);
        }
        local.RunScript(select);
        local.run->Output().CloseFile();
        std::string file = "1," + longest + "\r\n2,short\r\n3," + longer + "\r\n";
        if (!batch && GetParam().countsSelectedRows)
            file = "3 rows select'd\r\n" + file;
        EXPECT_EQ(ReadBytes(dir.Path() / "out.lst"), file);
        if (!batch) {
            EXPECT_EQ(local.Rows(), Selected(3, {u"1|" + Utf8ToWide(longest.substr(0, 256)), u"2|short",
                                                 u"3|" + Utf8ToWide(longer.substr(0, 256))}));
        }
    }
}

// Binary values show as hexadecimal digits, in the list and in the file.
TEST_P(RunRoadDrivers, BinaryValuesAsHexadecimalDigits)
{
    const std::u16string select =
        GetParam().kind == Kind::Postgres
            ? u"select '\\x414243'::bytea b1, '\\x00ff10'::bytea b2, '\\x41ff42'::bytea b3;"
            : u"select x'414243' b1, x'00ff10' b2, x'41ff42' b3;";
    TempDir dir("runroad-binary");
    ASSERT_TRUE(road->run->Output().OpenFile(dir.Path() / "out.lst", false, false));
    road->run->Output().SetMode(OutputDestination::Mode::FileList);
    road->RunScript(select);
    road->run->Output().CloseFile();
    EXPECT_EQ(road->Rows(), Selected(1, {u"414243|00ff10|41ff42"}));
    EXPECT_EQ(ReadBytes(dir.Path() / "out.lst"),
              (GetParam().countsSelectedRows ? "1 rows select'd\r\n" : "") +
                  std::string("414243,00ff10,41ff42\r\n"));
}

// Text of any length and any characters reaches the list (its first 256 characters) and the
// file whole.
TEST_P(RunRoadDrivers, MixedCharacterValuesReachTheListAndTheFile)
{
    if (GetParam().kind == Kind::Sqlite)
        GTEST_SKIP() << "the SQLite driver takes Latin-1 text only";
    const std::u16string characters[] = {u"a", u"\u00e9", u"\U0001F600", u"\u20ac"};
    std::mt19937 random(41);
    std::vector<std::u16string> values;
    for (const int length : {255, 257, 400, 600, 3000}) {
        std::u16string value;
        for (int i = 0; i < length; ++i)
            value += characters[random() % 4];
        values.push_back(std::move(value));
    }
    RunRoad setup(*connection);
    std::u16string script = u"drop table if exists mixed;\r\ncreate table mixed (n integer, v text);\r\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        script +=
            u"insert into mixed values (" + Utf8ToWide(std::to_string(i)) + u", '" + values[i] + u"');\r\n";
    setup.RunScript(script);
    TempDir dir("runroad-mixed");
    ASSERT_TRUE(road->run->Output().OpenFile(dir.Path() / "out.lst", false, false));
    road->run->Output().SetMode(OutputDestination::Mode::FileList);
    road->RunScript(u"select v from mixed order by n;");
    road->run->Output().CloseFile();
    Rows cells;
    std::string file = "5 rows select'd\r\n";
    for (const auto& value : values) {
        // The first 256 characters: a character outside the BMP takes two units.
        std::size_t units = 0;
        for (int shown = 0; shown < 256 && units < value.size(); ++shown)
            units += value[units] >= 0xD800 && value[units] <= 0xDBFF ? 2 : 1;
        cells.push_back(value.substr(0, units));
        file += WideToUtf8(value) + "\r\n";
    }
    EXPECT_EQ(road->Rows(), Selected(5, cells));
    EXPECT_EQ(ReadBytes(dir.Path() / "out.lst"), file);
}

// The bridge server this process started; -1 when there is none.
pid_t BridgeServer()
{
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::ifstream children(it->path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::error_code ignored;
            const auto exe =
                std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", ignored);
            if (exe.filename().string().starts_with("ZnOdbcShmServer"))
                return child;
        }
    }
    return -1;
}

// A window whose bridge server dies stays usable: the Run it dies in fails with the bridge's
// message, and each later Run with it too or, where no statement can be allocated on the lost
// connection, as for a session that was logged out.
TEST_P(RunRoadDrivers, AWindowOutlivesItsBridgeServer)
{
    if (GetParam().architecture != Architecture::Bits32)
        GTEST_SKIP() << "through the bridge only";
    ASSERT_NO_FATAL_FAILURE(StartLongQuery());
    const pid_t server = BridgeServer();
    ASSERT_GT(server, 0);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    ASSERT_TRUE(road->WaitForEnd());
    EXPECT_EQ(road->Headings(), Rows{u"Statement Failed!"});
    const auto failure = road->Rows();
    ASSERT_FALSE(failure.empty());
    EXPECT_NE(failure[0].find(u"cannot be reached"), std::u16string::npos) << WideToUtf8(failure[0]);
    ASSERT_TRUE(Eventually([&] { return ProcessEnded(server); }));
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        road->RunScript(u"select 'after';");
        EXPECT_FALSE(road->run->IsRunning());
        EXPECT_FALSE(road->host.busy);
        const auto rows = road->Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0] == u"FAILED to allocate connection. Session may have been logged out." ||
                    rows[0].find(u"cannot be reached") != std::u16string::npos)
            << WideToUtf8(rows[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(, RunRoadDrivers, testing::ValuesIn(kDrivers),
                         [](const testing::TestParamInfo<Driver>& driver) {
                             return std::string(driver.param.name);
                         });

} // namespace

// Which statements the history records: those that Run and F5 executed with success or success
// with information, ";" appended; never a failed one or a command's text.
TEST_P(RunRoadDrivers, RecordingRules)
{
    const bool postgres = GetParam().kind == Kind::Postgres;
    const struct
    {
        const char* name;
        std::u16string script;
        bool commandText;
        Rows recorded;
    } cases[] = {
        {"success, ';' appended",
         u"select 1 from people where id = 1",
         false,
         {u"select 1 from people where id = 1;"}},
        {"failure", u"select * from missing_table;", false, {}},
        {"command text", u"select 2 from people where id = 1;", true, {}},
        {"two statements",
         u"select 1 from people where id = 1;\r\nselect 2 from people where id = 1;",
         false,
         {u"select 1 from people where id = 1;", u"select 2 from people where id = 1;"}},
        {"success with information",
         postgres ? u"DO 'BEGIN RAISE NOTICE ''hello''; END';" : u"select 3 from people where id = 1;",
         false,
         {postgres ? u"DO 'BEGIN RAISE NOTICE ''hello''; END';" : u"select 3 from people where id = 1;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        road->host.history.clear();
        if (c.commandText) {
            road->host.commandString = c.script;
            ASSERT_TRUE(road->run->RunEditorText());
            ASSERT_TRUE(road->WaitForEnd());
        } else {
            road->RunScript(c.script);
        }
        EXPECT_EQ(road->host.history, c.recorded);
    }
}

// F5 runs the last processed statement again, trimmed and with ";", and records it, also after a
// command's text; without a statement processed it does nothing.
TEST_P(RunRoadDrivers, RerunLastStatementIsRecorded)
{
    EXPECT_FALSE(road->run->OnRerunLastStatement());
    road->host.commandString = u"select name from people where id = 2  \r\n";
    ASSERT_TRUE(road->run->RunEditorText());
    ASSERT_TRUE(road->WaitForEnd());
    EXPECT_TRUE(road->host.history.empty());

    ASSERT_TRUE(road->run->OnRerunLastStatement());
    ASSERT_TRUE(road->WaitForEnd());
    EXPECT_EQ(road->Rows().back(), u"Bob");
    EXPECT_EQ(road->host.history, (Rows{u"select name from people where id = 2;"}));
    EXPECT_EQ(road->run->RunText(), u"select name from people where id = 2;");
}
