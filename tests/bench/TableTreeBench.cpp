// Loads the table tree of a PostgreSQL database with 10,000 tables of 10 columns each into the
// table browser's tree widget, tables only and with columns, and prints the time of each load
// and the longest time the event loop waited for a turn meanwhile.
//
//   ninja -C build table_tree_bench && build/tests/bench/table_tree_bench [tables]
#include "CommonNonMfcLib/StringUtil.h"
#include "app/services/CKivImages.h"
#include "app/window/CTableView.h"
#include "app/workspace/TableTreeLoader.h"
#include "app/workspace/WindowWorker.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

using Clock = std::chrono::steady_clock;
using namespace Dorvex::Test;
using namespace Zentrova;

namespace {

class Host : public ITableBrowserHost
{
public:
    void RunTreeQuery(const std::u16string&) override {}
    bool RunForTable(const BrowserCommand&, const MenuTarget&, const std::vector<int>&) override
    {
        return false;
    }
    void RefreshTablesOnly() override {}
    void DisplayTableColumns(TreeItemId, const std::u16string&, const std::u16string&) override {}
    BrowserProduct Product() const override { return {}; }
};

class Window : public IWindowThread
{
public:
    explicit Window(QObject& target) : m_target(target) {}
    void Post(std::function<void()> call) override
    {
        QMetaObject::invokeMethod(&m_target, std::move(call), Qt::QueuedConnection);
    }

private:
    QObject& m_target;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::stoi(argv[1]) : 10000;
    std::string whyNot;
    PostgresServer* server = SharedPostgresServer(&whyNot);
    if (!server) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", whyNot.c_str());
        return 1;
    }
    std::printf("creating %d tables of 10 columns ...\n", tables);
    // One transaction per thousand tables, within the server's lock table.
    for (int first = 1; first <= tables; first += 1000)
        server->Execute(
            "do $$ begin for i in " + std::to_string(first) + ".." +
            std::to_string(std::min(tables, first + 999)) +
            " loop execute format('create table t%s (c1 integer not null, c2 varchar(30), c3 numeric(12,2), "
            "c4 date, c5 text, c6 integer, c7 varchar(10), c8 timestamp, c9 money, c10 boolean)', i); "
            "end loop; end $$;");

    TestConnection connection(Utf8ToWide(server->Dsn()), u"postgres");
    Host host;
    CTableView tree(host);
    tree.SetImages(CKivImages::TreeImages());
    tree.resize(300, 600);
    tree.show();
    Window window(tree);
    WindowWorker worker(window);
    TableTreeLoad load(worker, tree);

    for (bool tablesOnly : {true, false}) {
        TableLoadSettings settings;
        settings.env = connection.Env();
        settings.dataSource = Utf8ToWide(server->Dsn());
        settings.user = u"postgres";
        settings.flags.m_bUnknownDbms = true;
        settings.tablesOnly = tablesOnly;

        // How long the event loop waits for a turn: a timer asks for one every 5 ms.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        bool done = false;
        const auto start = Clock::now();
        sinceTick.start();
        ticker.start();
        load.Start(settings, [&] { done = true; });
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ticker.stop();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        int items = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++items;
        std::printf("%s: %.2f s, %d items, longest wait of the event loop %lld ms\n",
                    tablesOnly ? "tables only" : "tables and columns", seconds, items,
                    static_cast<long long>(longest));
    }
    return 0;
}
