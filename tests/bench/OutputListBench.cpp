// Fills a connection window's output list from a result of the 6-column table (1,000,000 rows
// by default) and writes the same result to a file through the dorvex executable in batch mode,
// and prints the times, their ratio, the longest time the window's event loop waited for a
// turn while the list filled, the list's bytes per row and the process's memory against the
// list's budget plus the driver's own, from the window's resident size after a short result.
// The driver's own is what a batch run's peak grows by from a one-row result to the whole
// one: a batch run writes each row as it comes and keeps none, so what grows with the result
// is what the driver holds (SQLite's copy of it).
//
//   ninja -C build output_list_bench && build/tests/bench/output_list_bench [rows]
//   build/tests/bench/output_list_bench --ten-million   (10,000,000 rows; takes minutes)
#include "app/frame/CKiv.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace Dorvex::Test;

namespace {

constexpr const char* kDsn = "BenchList";
const std::u16string kQuery = u"select id, name, city, amount, created, note from big order by id;";
const std::u16string kOneRowQuery = u"select id, name, city, amount, created, note from big where id = 1;";
const std::u16string kWarmUpQuery =
    u"select id, name, city, amount, created, note from big where id <= 1000;";

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double MiB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
double ProcessBytes(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0 && line[std::strlen(name)] == ':')
            return std::stod(line.substr(std::strlen(name) + 1)) * 1024.0;
    }
    return 0;
}

// Resets the peak resident size, so that VmHWM tells the peak from now on.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void CreateTable(int rows)
{
    RawOdbc odbc;
    odbc.Connect(kDsn);
    odbc.Execute(
        "create table big (id integer primary key, name varchar(30), city varchar(30), amount double, "
        "created varchar(10), note varchar(60))");
    odbc.Execute("insert into big with recursive c(x) as (select 1 union all select x + 1 from c where x < " +
                 std::to_string(rows) +
                 ") select x, 'name ' || x, 'city ' || (x % 97), x * 1.25, '2024-01-' || (10 + x % 18), "
                 "'a note of some length for row ' || x from c");
}

struct BatchResult
{
    double seconds = -1;
    double peakBytes = 0;
};

// Batch mode into a file, through the program itself.
BatchResult BatchRun(const std::filesystem::path& output, const std::u16string& sql)
{
    const std::string query(sql.begin(), sql.end());
    std::vector<std::string> argv{DORVEX_EXECUTABLE, "-o", kDsn,  "-i", "64",           "-b", "-m",
                                  "999999999",       "-s", query, "-f", output.string()};
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    BatchResult result;
    if (posix_spawn(&pid, argv.front().c_str(), nullptr, nullptr, pointers.data(), environ) != 0)
        return result;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = Seconds(Clock::now() - start);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.seconds = seconds;
    result.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    return result;
}

struct ListResult
{
    double seconds = -1;
    double longestWaitMs = 0;
    int rows = 0;
    double storedBytes = 0; // the rows in memory and file
    double memoryBytes = 0; // the rows in memory at the end
    double budget = 0;
    double chargedBytes = 0; // the rows in memory and the view's charge for every row
    double rowCharge = 0;
    double processBefore = 0; // resident size as the run started
    double processPeak = 0;   // peak resident size during the run
    double longestAt = 0;     // when the longest wait ended, from the start
    int longestRows = 0;      // the list's rows then
};

// The output list of a window of the program, filled by Run.
ListResult ListSeconds(int rows)
{
    CKiv app({"-o", kDsn, "-i", "64", "-a"});
    ListResult result;
    if (!app.InitInstance())
        return result;
    while (app.MainFrame().ConnectionWindows().empty())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    CSplitFrame& window = *app.MainFrame().ConnectionWindows().front();
    window.Run().Settings().maxRows = rows + 10;

    // How long the event loop waits for a turn: a timer asks for one every 5 ms.
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QElapsedTimer sinceStart;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 wait = sinceTick.restart();
        if (wait > longest) {
            longest = wait;
            result.longestAt = static_cast<double>(sinceStart.elapsed()) / 1000.0;
            result.longestRows = window.List().RowCount();
        }
    });

    // A short result first, so that what the window sets up once (painting rows) is not
    // counted as the big result's memory.
    window.Editor().SetWholeText(kWarmUpQuery);
    window.OnSqlRun();
    while (window.Run().IsRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();

    window.Editor().SetWholeText(kQuery);
    QApplication::processEvents();
    result.processBefore = ProcessBytes("VmRSS");
    ResetPeak();
    const auto start = Clock::now();
    sinceTick.start();
    sinceStart.start();
    ticker.start();
    window.OnSqlRun();
    while (window.Run().IsRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents(); // the last block reaches the view
    result.seconds = Seconds(Clock::now() - start);
    ticker.stop();
    result.longestWaitMs = static_cast<double>(longest);
    result.rows = window.List().RowCount();
    result.processPeak = ProcessBytes("VmHWM");
    const auto& rowStore = window.List().Rows();
    result.storedBytes = static_cast<double>(rowStore.StoredBytes());
    result.memoryBytes = static_cast<double>(rowStore.MemoryBytes());
    result.budget = static_cast<double>(rowStore.Budget());
    result.chargedBytes = static_cast<double>(rowStore.ChargedBytes());
    result.rowCharge = static_cast<double>(rowStore.RowCharge());
    app.MainFrame().close();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const bool tenMillion = argc > 1 && std::strcmp(argv[1], "--ten-million") == 0;
    const int rows = tenMillion ? 10000000 : argc > 1 ? std::stoi(argv[1]) : 1000000;
    OdbcConfig& config = OdbcConfig::Instance();
    TempDir dir("dorvex-bench");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    config.AddSqliteDsn(kDsn, dir / "bench.db");
    CreateTable(rows);

    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const BatchResult batch = BatchRun(dir / "bench.lst", kQuery);
    // The one-row run's peak varies by a MiB or so from run to run: the median of three.
    std::vector<BatchResult> oneRows;
    for (int run = 0; run < 3; ++run)
        oneRows.push_back(BatchRun(dir / "one.lst", kOneRowQuery));
    std::sort(oneRows.begin(), oneRows.end(),
              [](const BatchResult& a, const BatchResult& b) { return a.peakBytes < b.peakBytes; });
    const BatchResult oneRow = oneRows[1];
    const ListResult list = ListSeconds(rows);
    const double perRow = list.rows > 0 ? list.storedBytes / list.rows : 0;
    std::printf("rows: %d (list rows shown: %d)\n", rows, list.rows);
    std::printf("batch mode into a file (dorvex -b, process included): %.3f s\n", batch.seconds);
    std::printf("output list of a window:                              %.3f s\n", list.seconds);
    std::printf("list / batch:                                         %.2f (goal: at most 1.3)\n",
                batch.seconds > 0 ? list.seconds / batch.seconds : 0.0);
    std::printf("longest wait of the event loop while the list filled: %.0f ms (goal: at most 50)\n",
                list.longestWaitMs);
    std::printf("  (it ended %.2f s after the start, with %d rows in the list)\n", list.longestAt,
                list.longestRows);
    std::printf("list's bytes per row (memory and file):               %.1f (goal: at most 150)\n", perRow);
    std::printf("list's memory at the end / its budget:                %.1f / %.1f MiB\n",
                MiB(list.memoryBytes), MiB(list.budget));
    std::printf(
        "  with the view's %.0f bytes a row counted:             %.1f MiB (the view's rows alone fill "
        "the budget at %.0f rows)\n",
        list.rowCharge, MiB(list.chargedBytes), list.rowCharge > 0 ? list.budget / list.rowCharge : 0.0);
    std::printf("window process: resident at the start %.1f MiB, peak during the run %.1f MiB (+%.1f)\n",
                MiB(list.processBefore), MiB(list.processPeak), MiB(list.processPeak - list.processBefore));
    std::printf("batch process peak (driver, program and its own list): %.1f MiB; for one row: %.1f MiB\n",
                MiB(batch.peakBytes), MiB(oneRow.peakBytes));
    const double driver = batch.peakBytes - oneRow.peakBytes;
    const double growth = list.processPeak - list.processBefore;
    const double allowed = list.budget + driver;
    std::printf("window's growth / budget + driver's own (batch peak, whole result less one row): "
                "%.1f / %.1f + %.1f = %.1f MiB: %s by %.1f MiB\n",
                MiB(growth), MiB(list.budget), MiB(driver), MiB(allowed),
                growth <= allowed ? "within" : "OVER",
                MiB(growth <= allowed ? allowed - growth : growth - allowed));
    const bool oneRowsRan =
        std::all_of(oneRows.begin(), oneRows.end(), [](const BatchResult& run) { return run.seconds > 0; });
    return batch.seconds > 0 && oneRowsRan && list.seconds > 0 ? 0 : 1;
}
