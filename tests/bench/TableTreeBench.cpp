// Loads the table tree of a PostgreSQL database with 10,000 tables of 10 columns each into the
// table browser's tree widget, tables only and with columns, and prints the time of each load,
// the longest time the event loop waited for a turn meanwhile, and the load's time as a multiple
// of a plain loop making the same catalogue calls on two connections.
//
//   ninja -C build table_tree_bench && build/tests/bench/table_tree_bench [tables] [rounds]
//
// Each kind of load runs in rounds (3 unless told), each round the loader and then the plain
// loop, so that both meet the machine's load alike; the ratio is that of the medians.
#include "CommonNonMfcLib/StringUtil.h"
#include "OdbcClientLib/ZnOdbcApi.h"
#include "app/services/CKivImages.h"
#include "app/window/CTableView.h"
#include "app/workspace/TableTreeLoader.h"
#include "app/workspace/WindowWorker.h"
#include "tests/runroad/RunRoadFixture.h"
#include "tests/support/DbServers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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

template <std::size_t N> struct Wide
{
    std::array<char16_t, N> text{};
    SQLLEN indicator = 0;
    void Bind(SQLHSTMT statement, SQLUSMALLINT column)
    {
        SQLBindCol(statement, column, SQL_C_WCHAR, text.data(), sizeof text, &indicator);
    }
};

template <typename T> struct Fixed
{
    T value = 0;
    SQLLEN indicator = 0;
    void Bind(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type)
    {
        SQLBindCol(statement, column, type, &value, sizeof value, &indicator);
    }
};

// The loader's catalogue calls with nothing else: two logons, the tables catalogue on the
// first connection and, unless tables only, the columns catalogue per table on the second.
double PlainLoopSeconds(const std::u16string& dsn, bool tablesOnly)
{
    const auto start = Clock::now();
    TestConnection first(dsn, u"postgres");
    TestConnection second(dsn, u"postgres");
    SQLHSTMT tables = SQL_NULL_HSTMT;
    SQLHSTMT columns = SQL_NULL_HSTMT;
    SQLAllocStmt(first.Dbc(), &tables);
    SQLAllocStmt(second.Dbc(), &columns);
    Wide<128> catalog, owner, table, type;
    catalog.Bind(tables, 1);
    owner.Bind(tables, 2);
    table.Bind(tables, 3);
    type.Bind(tables, 4);
    std::u16string types = u"TABLE,VIEW";
    SQLTablesW(tables, nullptr, 0, nullptr, 0, nullptr, 0, AsSqlWChar(types.data()), SQL_NTS);
    long items = 0;
    while (SqlSucceeded(SQLFetch(tables))) {
        ++items;
        if (tablesOnly)
            continue;
        Wide<128> columnCatalog, columnOwner, columnTable, columnName;
        Wide<64> typeName;
        Wide<254> remarks;
        Fixed<SQLSMALLINT> dataType, digits, radix, nullable;
        Fixed<SQLINTEGER> size, length;
        columnCatalog.Bind(columns, 1);
        columnOwner.Bind(columns, 2);
        columnTable.Bind(columns, 3);
        columnName.Bind(columns, 4);
        dataType.Bind(columns, 5, SQL_C_SSHORT);
        typeName.Bind(columns, 6);
        size.Bind(columns, 7, SQL_C_SLONG);
        length.Bind(columns, 8, SQL_C_SLONG);
        digits.Bind(columns, 9, SQL_C_SSHORT);
        radix.Bind(columns, 10, SQL_C_SSHORT);
        nullable.Bind(columns, 11, SQL_C_SSHORT);
        remarks.Bind(columns, 12);
        if (SqlSucceeded(SQLColumnsW(columns, nullptr, 0, AsSqlWChar(owner.text.data()), SQL_NTS,
                                     AsSqlWChar(table.text.data()), SQL_NTS, nullptr, 0))) {
            while (SqlSucceeded(SQLFetch(columns)))
                ++items;
            SQLFreeStmt(columns, SQL_CLOSE);
        }
        SQLFreeStmt(columns, SQL_UNBIND);
    }
    SQLFreeStmt(tables, SQL_DROP);
    SQLFreeStmt(columns, SQL_DROP);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  plain loop: %.2f s, %ld rows\n", seconds, items);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int tables = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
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
    TableTreeLoad load(window, tree);

    for (bool tablesOnly : {true, false}) {
        TableLoadSettings settings;
        settings.env = connection.Env();
        settings.dataSource = Utf8ToWide(server->Dsn());
        settings.user = u"postgres";
        settings.flags.m_bUnknownDbms = true;
        settings.tablesOnly = tablesOnly;

        std::vector<double> loads, plains;
        qint64 longest = 0;
        for (int round = 0; round < rounds; ++round) {
            // How long the event loop waits for a turn: a timer asks for one every 5 ms.
            QElapsedTimer sinceTick;
            qint64 roundLongest = 0;
            QTimer ticker;
            ticker.setInterval(5);
            QObject::connect(&ticker, &QTimer::timeout,
                             [&] { roundLongest = std::max(roundLongest, sinceTick.restart()); });
            bool done = false;
            const auto start = Clock::now();
            sinceTick.start();
            ticker.start();
            load.Start(settings, [&] { done = true; });
            while (!done)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            ticker.stop();
            loads.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            longest = std::max(longest, roundLongest);
            int items = 0;
            for (QTreeWidgetItemIterator it(&tree); *it; ++it)
                ++items;
            std::printf("%s: %.2f s, %d items, longest wait of the event loop %lld ms\n",
                        tablesOnly ? "tables only" : "tables and columns", loads.back(), items,
                        static_cast<long long>(roundLongest));
            plains.push_back(PlainLoopSeconds(settings.dataSource, tablesOnly));
        }
        std::printf("%s, medians: loader %.2f s, plain loop %.2f s, %.2fx; longest wait %lld ms\n",
                    tablesOnly ? "tables only" : "tables and columns", Median(loads), Median(plains),
                    Median(loads) / Median(plains), static_cast<long long>(longest));
    }
    return 0;
}
