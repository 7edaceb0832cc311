// Exports a large SQLite table through the batch run road and compares it with a plain
// SQLFetch loop over the same bindings and with unixODBC's iusql. Each mode runs in its own
// process (run-runroad-bench.sh) so that peak memory is its own.
#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/workspace/OutputListModel.h"
#include "app/workspace/RunController.h"
#include "tests/runroad/TestRunHost.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp so that iusql runs with this process's environment.
extern char** environ;

using namespace Zentrova;

namespace {

using Clock = std::chrono::steady_clock;

// Holds an ODBC environment and connection for one mode's run. A failure to connect ends the whole
// process with exit code 1.
struct Connection
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;

    explicit Connection(const std::string& dsn)
    {
        SQLAllocEnv(&env);
        SQLAllocConnect(env, &dbc);
        const auto name = Utf8ToWide(dsn);
        // Connects by DSN with empty user and password.
        if (!SqlSucceeded(ZnOdbcConnectW(dbc, AsSqlWChar(name.c_str()), AsSqlWChar(u""), AsSqlWChar(u""),
                                         Architecture::Bits64))) {
            std::fprintf(stderr, "cannot connect to %s\n", dsn.c_str());
            std::exit(1);
        }
    }
    // Frees in reverse order of allocation: connection first, then environment.
    ~Connection()
    {
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
        SQLFreeEnv(env);
    }

    // Runs one statement and ends the process on failure. The text is copied because
    // SQLExecDirectW takes a non-const pointer.
    void Execute(const std::u16string& sql) const
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocStmt(dbc, &stmt);
        std::u16string text = sql;
        if (!SqlSucceeded(SQLExecDirectW(stmt, AsSqlWChar(text.data()), SQL_NTS))) {
            std::fprintf(stderr, "failed: %s\n", WideToUtf8(sql).c_str());
            std::exit(1);
        }
        SQLFreeStmt(stmt, SQL_DROP);
    }
};

// getrusage reports ru_maxrss in KiB on Linux. who is RUSAGE_SELF here; iusql's figure comes from
// wait4 instead.
long PeakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

void Report(const char* mode, long rows, Clock::duration elapsed, long peakKiB)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%-8s rows %9ld  seconds %7.2f  rows/s %10.0f  peak MiB %7.1f\n", mode, rows, seconds,
                static_cast<double>(rows) / seconds, static_cast<double>(peakKiB) / 1024.0);
}

int Create(const std::string& dsn, long rows)
{
    Connection connection(dsn);
    connection.Execute(u"drop table if exists big");
    connection.Execute(u"create table big (id integer, name varchar(40), amount double, note text, "
                       u"day varchar(10), grp integer)");
    // The recursive CTE counts x from 1 to rows, so big holds exactly rows rows. The day cycles
    // over 365 values and grp over 7.
    connection.Execute(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                       Utf8ToWide(std::to_string(rows)) +
                       u") insert into big select x, 'name ' || x, x * 1.5, 'a note about row ' || x, "
                       u"date('2026-01-01', '+' || (x % 365) || ' days'), x % 7 from c");
    return 0;
}

// Three text columns of 200 ASCII characters each.
int CreateWide(const std::string& dsn, long rows)
{
    Connection connection(dsn);
    connection.Execute(u"drop table if exists big");
    connection.Execute(u"create table big (a text, b text, c text)");
    connection.Execute(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                       Utf8ToWide(std::to_string(rows)) +
                       u"), w(t) as (select substr(replace(printf('%048d', 0), '0', 'word'), 1, 190)) "
                       u"insert into big select t || printf('%010d', x), t || printf('%010d', x * 3), "
                       u"t || printf('%010d', x * 7) from c, w");
    return 0;
}

// Exports big through RunController in batch mode to out and reports the rows written and this
// process's peak memory. It returns the host's exit code.
int Road(const std::string& dsn, const std::string& out)
{
    Connection connection(dsn);
    Dorvex::Test::TestRunHost host;
    WindowWorker worker(host);
    OutputListModel list;
    RunController run(host, worker, list);
    DbmsKindFlags flags;
    flags.m_bUnknownDbms = true;
    run.SetConnection(connection.env, connection.dbc, flags);
    run.Settings().batch = true;
    // A limit this high keeps the large-result rules from stopping the export.
    run.Settings().maxRows = 999999999;
    if (!run.Output().OpenFile(out, false, false)) {
        std::fprintf(stderr, "cannot open %s\n", out.c_str());
        return 1;
    }
    run.Output().SetMode(OutputDestination::Mode::FileOnly);
    host.editor = u"select * from big;";
    const auto start = Clock::now();
    run.OnSqlRun();
    // The run is finished once the host has received an exit post. The wait is capped at one hour.
    host.RunUntil([&] { return host.exitPosts > 0; }, std::chrono::hours(1));
    Report("road", run.Output().m_nRowsWritten, Clock::now() - start, PeakKiB(RUSAGE_SELF));
    return host.exitCode;
}

// The second field of /proc/self/statm is resident pages. With 4096-byte pages, 51200 pages give
// 51200 × 4 / 1024 = 200 MiB. A failed read gives 0.
long ResidentMiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// A window's run of the whole table that the row limit aborts after 100 rows: the resident
// memory once the run ended, with the freed memory given back or (keep) not.
int Release(const std::string& dsn, bool giveBack)
{
    Connection connection(dsn);
    Dorvex::Test::TestRunHost host;
    WindowWorker worker(host);
    OutputListModel list;
    RunController run(host, worker, list);
    DbmsKindFlags flags;
    flags.m_bUnknownDbms = true;
    run.SetConnection(connection.env, connection.dbc, flags);
    // The host answers the large-result question with abort, so the run stops at the row limit.
    host.largeResultAnswer = kLargeResultAbort;
    // A no-op replaces the release step, so "keep" measures the memory left after the run without
    // it.
    if (!giveBack)
        run.releaseFreedMemory = [] {
        };
    // Measured after connecting, so the connection's own memory is not counted.
    const long before = ResidentMiB();
    host.editor = u"select * from big;";
    run.OnSqlRun();
    host.RunUntil([&] { return !run.IsRunning(); }, std::chrono::hours(1));
    // The worker's jobs before this one are done: the memory is given back.
    worker.WaitUntilDone(worker.Submit([](const WorkerJobContext&) {}), std::chrono::hours(1));
    std::printf("%-8s resident MiB before %ld, after the run %ld, peak %.0f\n", giveBack ? "release" : "keep",
                before, ResidentMiB(), static_cast<double>(PeakKiB(RUSAGE_SELF)) / 1024.0);
    return 0;
}

// The plain loop: binds every column as wide text and fetches every row, writing nothing. The time
// and peak show the cost of the driver and bindings alone.
int Fetch(const std::string& dsn)
{
    Connection connection(dsn);
    const auto start = Clock::now();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocStmt(connection.dbc, &stmt);
    std::u16string text = u"select * from big";
    SQLExecDirectW(stmt, AsSqlWChar(text.data()), SQL_NTS);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    std::vector<std::vector<char16_t>> buffers(static_cast<std::size_t>(columns));
    std::vector<SQLLEN> indicators(static_cast<std::size_t>(columns));
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        SQLLEN display = 0;
        SQLColAttributesW(stmt, c, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        // A display size that is unknown or above 50000 is capped at 50000 characters, plus one
        // for the terminator, which the byte length display × 2 + 2 covers.
        display = std::min<SQLLEN>(display > 0 ? display : 50000, 50000);
        buffers[c - 1].assign(static_cast<std::size_t>(display) + 1, 0);
        SQLBindCol(stmt, c, SQL_C_WCHAR, buffers[c - 1].data(), display * 2 + 2, &indicators[c - 1]);
    }
    long rows = 0;
    while (SqlSucceeded(SQLFetch(stmt)))
        ++rows;
    SQLFreeStmt(stmt, SQL_DROP);
    Report("fetch", rows, Clock::now() - start, PeakKiB(RUSAGE_SELF));
    return 0;
}

int Iusql(const std::string& dsn, const std::string& query, const std::string& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // iusql reads the query from the query file on standard input and writes to out on standard
    // output.
    posix_spawn_file_actions_addopen(&actions, 0, query.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // iusql is run in batch mode with a comma as the delimiter.
    std::vector<std::string> args{"iusql", dsn, "-b", "-d,"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "iusql", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start iusql\n");
        return 1;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the child's rusage, so the peak reported is iusql's own, not this process's.
    wait4(pid, &status, 0, &usage);
    const auto elapsed = Clock::now() - start;
    long rows = 0;
    if (std::FILE* file = std::fopen(out.c_str(), "r")) {
        // Rows are counted as newlines in the output file.
        for (int c; (c = std::fgetc(file)) != EOF;)
            rows += c == '\n';
        std::fclose(file);
    }
    Report("iusql", rows, elapsed, usage.ru_maxrss);
    return 0;
}

} // namespace

// Picks a mode by its name and argument count. Any other combination prints the usage and returns
// 2.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "create")
        return Create(args[1], std::stol(args[2]));
    if (args.size() == 3 && args[0] == "create-wide")
        return CreateWide(args[1], std::stol(args[2]));
    if (args.size() == 3 && args[0] == "road")
        return Road(args[1], args[2]);
    // "release" and "keep" run the same measurement and differ only in whether freed memory is
    // given back.
    if (args.size() == 2 && (args[0] == "release" || args[0] == "keep"))
        return Release(args[1], args[0] == "release");
    if (args.size() == 2 && args[0] == "fetch")
        return Fetch(args[1]);
    if (args.size() == 4 && args[0] == "iusql")
        return Iusql(args[1], args[2], args[3]);
    std::fprintf(stderr, "usage: runroad_bench create DSN ROWS | create-wide DSN ROWS | road DSN OUT | fetch "
                         "DSN | release DSN | keep DSN | iusql DSN QUERYFILE OUT\n");
    return 2;
}
