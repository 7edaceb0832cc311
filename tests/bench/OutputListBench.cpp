// Fills a connection window's output list from a 100,000-row result and writes the same result
// to a file through the dorvex executable in batch mode, and prints the times, their ratio and
// the longest time the window's event loop waited for a turn while the list filled.
//
//   ninja -C build output_list_bench && build/tests/bench/output_list_bench [rows]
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

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace Dorvex::Test;

namespace {

constexpr const char* kDsn = "BenchList";
const std::u16string kQuery = u"select id, name, city, amount, created, note from big order by id;";

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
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

// Batch mode into a file, through the program itself.
double BatchSeconds(const std::filesystem::path& output)
{
    const std::string query(kQuery.begin(), kQuery.end());
    std::vector<std::string> argv{DORVEX_EXECUTABLE, "-o", kDsn,  "-i", "64",           "-b", "-m",
                                  "999999999",       "-s", query, "-f", output.string()};
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv.front().c_str(), nullptr, nullptr, pointers.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = Seconds(Clock::now() - start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

struct ListResult
{
    double seconds = -1;
    double longestWaitMs = 0;
    int rows = 0;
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
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });

    window.Editor().SetWholeText(kQuery);
    const auto start = Clock::now();
    sinceTick.start();
    ticker.start();
    window.OnSqlRun();
    while (window.Run().IsRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents(); // the last block reaches the view
    result.seconds = Seconds(Clock::now() - start);
    ticker.stop();
    result.longestWaitMs = static_cast<double>(longest);
    result.rows = window.List().RowCount();
    app.MainFrame().close();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
    OdbcConfig& config = OdbcConfig::Instance();
    TempDir dir("dorvex-bench");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    config.AddSqliteDsn(kDsn, dir / "bench.db");
    CreateTable(rows);

    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const double batch = BatchSeconds(dir / "bench.lst");
    const ListResult list = ListSeconds(rows);
    std::printf("rows: %d (list rows shown: %d)\n", rows, list.rows);
    std::printf("batch mode into a file (dorvex -b, process included): %.3f s\n", batch);
    std::printf("output list of a window:                              %.3f s\n", list.seconds);
    std::printf("list / batch:                                         %.2f (goal: at most 3)\n",
                batch > 0 ? list.seconds / batch : 0.0);
    std::printf("longest wait of the event loop while the list filled: %.0f ms\n", list.longestWaitMs);
    return batch > 0 && list.seconds > 0 ? 0 : 1;
}
