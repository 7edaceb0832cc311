// Runs the same statement again and again through a connection window's Run command on a
// SQLite data source, each run started from the application's event loop once the last one
// has ended, and prints the window process's resident size and the C library's bytes in use
// after the first count of runs and after the last, and what the runs between kept a run,
// with and without the statement history.
//
//   ninja -C build window_runs_bench && build/tests/bench/window_runs_bench [--postgres] [first] [last] [sql]
//   (default: 200 and 2,000 runs of "select 1 as one;" on SQLite; --postgres: on a throw-away
//   PostgreSQL server; both have the table "big" of 20,000 rows)
#include "app/frame/CKiv.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/RunController.h"
#include "app/workspace/StatementHistory.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace Dorvex::Test;

namespace {

constexpr const char* kDsn = "BenchRuns";

struct Sample
{
    double residentBytes = 0;
    double inUseBytes = 0; // the C library's bytes in use (all arenas)
};

double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}

Sample Measure()
{
    const struct mallinfo2 info = mallinfo2();
    return {ResidentBytes(), static_cast<double>(info.uordblks + info.hblkhd)};
}

// The figures at a count of runs, and after the history was cleared there.
struct Point
{
    Sample sample;
    std::size_t historyEntries = 0;
    Sample withoutHistory;
};

double KiB(double bytes)
{
    return bytes / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool postgres = !args.empty() && args.front() == "--postgres";
    if (postgres)
        args.erase(args.begin());
    const int first = args.size() > 0 ? std::stoi(args[0]) : 200;
    const int last = args.size() > 1 ? std::stoi(args[1]) : 2000;
    const std::u16string sql =
        args.size() > 2 ? QString::fromLocal8Bit(args[2].c_str()).toStdU16String() : u"select 1 as one;";
    OdbcConfig& config = OdbcConfig::Instance();
    TempDir dir("dorvex-bench");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    // The table "big" of 20,000 rows, for a larger result.
    std::unique_ptr<PostgresServer> server;
    std::string dsn = kDsn;
    if (postgres) {
        server = std::make_unique<PostgresServer>(config, "BenchRunsPg");
        dsn = server->Dsn();
        server->Execute(
            "create table big (id integer primary key, name varchar(30)); insert into big select x, "
            "'name ' || x from generate_series(1, 20000) as x");
    } else {
        config.AddSqliteDsn(kDsn, dir / "bench.db");
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table big (id integer primary key, name varchar(30))");
        odbc.Execute(
            "insert into big with recursive c(x) as (select 1 union all select x + 1 from c where x < "
            "20000) select x, 'name ' || x from c");
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    CKiv app({"-o", dsn, "-i", "64", "-a"});
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    while (app.MainFrame().ConnectionWindows().empty())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    CSplitFrame& window = *app.MainFrame().ConnectionWindows().front();
    window.Run().Settings().maxRows = 1000000;
    window.Editor().SetWholeText(sql);

    // Each run starts from the event loop, as a click does, after the last one has ended. At
    // each count the history (which keeps every statement that differs from its top entry)
    // is measured, then cleared and measured again: what the runs kept beside it.
    Zentrova::StatementHistory& history = app.MainFrame().History();
    int runs = 0;
    Point atFirst;
    Point atLast;
    const auto measure = [&] {
        Point point;
        point.sample = Measure();
        point.historyEntries = history.Count();
        history.Clear();
        QApplication::processEvents();
        point.withoutHistory = Measure();
        return point;
    };
    QTimer next;
    next.setInterval(0);
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (window.Run().IsRunning())
            return;
        if (runs == first)
            atFirst = measure();
        if (runs == last) {
            atLast = measure();
            next.stop();
            QApplication::quit();
            return;
        }
        ++runs;
        window.OnSqlRun();
    });
    next.start();
    QApplication::exec();

    const double runsBetween = last - first;
    std::printf("statement: %s\n", QString::fromStdU16String(sql).toLocal8Bit().constData());
    std::printf("list rows after the last run: %d\n", window.List().RowCount());
    for (const auto& [count, point] : {std::pair{first, atFirst}, std::pair{last, atLast}})
        std::printf("after %5d runs: resident %9.1f KiB, bytes in use %9.1f KiB (history: %zu entries, "
                    "%.1f KiB)\n",
                    count, KiB(point.sample.residentBytes), KiB(point.sample.inUseBytes),
                    point.historyEntries, KiB(point.sample.inUseBytes - point.withoutHistory.inUseBytes));
    const auto difference = [&](const char* what, const Sample& from, const Sample& to) {
        std::printf("%-28s resident %9.1f KiB, bytes in use %9.1f KiB; a run: %6.0f and %6.0f bytes\n", what,
                    KiB(to.residentBytes - from.residentBytes), KiB(to.inUseBytes - from.inUseBytes),
                    (to.residentBytes - from.residentBytes) / runsBetween,
                    (to.inUseBytes - from.inUseBytes) / runsBetween);
    };
    difference("difference:", atFirst.sample, atLast.sample);
    difference("without the history:", atFirst.withoutHistory, atLast.withoutHistory);
    app.MainFrame().close();
    return 0;
}
