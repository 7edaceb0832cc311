/*
 * Drives the table browser of a connection window through real ODBC data sources, namely SQLite
 * databases made by the test configuration and Postgres and MariaDB servers where those are
 * present, and checks the tree, the menus and the SQL sent for each command. The TableBrowser
 * fixture opens a window through KivFixture, answers its start-up dialogs and waits for the first
 * table load before a test touches the tree. Its helpers send real context-menu, key and mouse
 * events, fire command-bar actions, and wait for both the table loader and the run controller to
 * go idle before reading LastSql or Rows. The last test uses a do-nothing host to build a bare
 * CTableView and compares its sorted insertion, item by item, with RecordingTreeSink.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CLegend.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/CTableView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/KivFixture.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/tabletree/RecordingTreeSink.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace Dorvex::Test;
using namespace Zentrova;

namespace {

// Fixture whose helpers all wait for the asynchronous table loader and statement run to settle, so
// an assertion never reads a half-filled tree or a previous statement's result.
class TableBrowser : public KivFixture
{
protected:
    // Answers the dialogs before waiting, because the first table load only finishes once the
    // connection's start-up prompts are dealt with.
    CSplitFrame& Open(const char* dsn)
    {
        CSplitFrame& window = KivFixture::Open(dsn);
        AnswerDialogs();
        EXPECT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
        return window;
    }

    // Fires the action the way a toolbar or menu click would, through the main frame's command
    // bars. It then waits for both the loader and the run, since a command may start either one.
    void Trigger(CSplitFrame& window, int id)
    {
        m_app->MainFrame().Bars().Action(id)->trigger();
        EXPECT_TRUE(WaitUntil([&] { return !window.IsLoadingTables() && !window.Run().IsRunning(); }));
        // Delivers events queued by the finished load or run so the tree and result rows are up to
        // date.
        QApplication::processEvents();
    }

    // Searches every level of the tree for an exact match, so owners, tables and columns can all
    // be found. When names repeat, the first match in tree order wins, and nullptr means there is
    // no such item.
    static QTreeWidgetItem* Find(CTableView& tree, const QString& text)
    {
        const auto items = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }

    // A right click on the item, as the tree receives it.
    static void RightClick(CTableView& tree, QTreeWidgetItem* item)
    {
        // The item is scrolled into view first, because an off-screen item's rectangle lies
        // outside the viewport and the event would hit nothing.
        tree.scrollToItem(item);
        const QPoint point = tree.visualItemRect(item).center();
        // The event goes to the viewport, not the tree, because that is where a view receives
        // mouse-driven context menu events. The global position is derived from the same point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree.viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree.viewport(), &event);
    }

    // Gives one character per non-separator action, in menu order: '1' if enabled and '0' if
    // disabled. For example, actions A and B around a separator, with only B enabled, give "01".
    static std::string Enabled(QMenu& menu)
    {
        std::string states;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                states += action->isEnabled() ? '1' : '0';
        return states;
    }

    // Runs the action, then waits only for the statement run and not for the loader. This suits
    // commands that start a run without reloading the tree.
    static void RunAndWait(CSplitFrame& window, const std::function<void()>& action)
    {
        action();
        EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
        QApplication::processEvents();
    }
};

TEST_F(TableBrowser, SqliteTreeMenusKeysAndQueries)
{
    CSplitFrame& window = Open(kDsn);
    CTableView& tree = *window.TablePane().Tree();
    Trigger(window, ID_REFRESH_TABLES_AND_COLUMNS);
    ASSERT_GE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree.topLevelItem(0);
    EXPECT_EQ(group->text(0), "System$");
    QTreeWidgetItem* people = Find(tree, "people");
    ASSERT_NE(people, nullptr);
    // Image 17 is the value the tree gives this SQLite table item. The Postgres test expects other
    // values for its items.
    EXPECT_EQ(CTableView::ItemData(people).image, 17);
    ASSERT_GE(people->childCount(), 2);
    EXPECT_EQ(CTableView::ItemData(people->child(0)).column, u"id");
    // Refreshing tables and columns leaves the tables-only switch off.
    EXPECT_FALSE(window.Settings().tables.tablesOnly);

    // Right click: the table menu with SQLite's enabling (an unrecognised product).
    RightClick(tree, people);
    ASSERT_EQ(tree.MenuShown(), &tree.TableMenu());
    // With an unrecognised product, the last three table-menu commands are enabled and the first
    // four are not.
    EXPECT_EQ(Enabled(tree.TableMenu()), "0000111");
    tree.TableMenu().close();
    RightClick(tree, group);
    EXPECT_EQ(tree.MenuShown(), &tree.OwnerMenu());
    EXPECT_EQ(Enabled(tree.OwnerMenu()), "1110000");
    tree.OwnerMenu().close();
    // A column item gets no menu.
    RightClick(tree, people->child(0));
    // A leftover open table menu would make this check pass for the wrong reason, which is why the
    // earlier menus were closed.
    EXPECT_FALSE(tree.TableMenu().isVisible());

    // Enter opens the selected item's menu; Shift+Tab is swallowed.
    tree.setFocus();
    tree.setCurrentItem(people);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_TRUE(tree.TableMenu().isVisible());
    tree.TableMenu().close();
    // After Shift+Tab the current item is unchanged, so the key neither moved the selection nor
    // left the tree.
    QTest::keyClick(&tree, Qt::Key_Backtab);
    EXPECT_EQ(tree.currentItem(), people);

    // Double click on a column: the ordered query through the run road.
    RunAndWait(window, [&] {
        // The second child is the "name" column. The statement below shows that double-clicking it
        // orders the query by that column.
        const QPoint point = tree.visualItemRect(people->child(1)).center();
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, point);
    });
    // An unrecognised product takes the statement without its ";".
    EXPECT_EQ(window.Run().LastSql(), u"select * from people order by name");
    const auto rows = Rows(window);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"1|Ann"), rows.end());

    // Row Count and Query Table from the menu.
    RightClick(tree, people);
    // The right click leaves people as the menu's target. The menu is closed and its commands are
    // called directly, so no menu is left open across the run.
    tree.TableMenu().close();
    RunAndWait(window, [&] { tree.OnMenuCommand(ID_TABLE_ROW_COUNT); });
    EXPECT_EQ(window.Run().LastSql(), u"select 'people' table_name,count(1) row_count from people");
    EXPECT_EQ(Rows(window).back(), u"people|3");
    // The row-count request sets two column widths, one for the label and one for the count.
    EXPECT_EQ(window.Run().Request().columnWidths, (std::vector<int>{200, 100}));
    RunAndWait(window, [&] { tree.OnMenuCommand(ID_TABLE_QUERY); });
    EXPECT_EQ(window.Run().LastSql(), u"select * from people");

    // Display Table Columns lists the columns again.
    tree.OnMenuCommand(ID_TABLE_DISPLAY_COLUMNS);
    EXPECT_EQ(people->childCount(), 2);
    EXPECT_TRUE(people->isExpanded());
}

TEST_F(TableBrowser, RefreshKindsAndSecondRefreshIgnored)
{
    CSplitFrame& window = Open(kDsn);
    CTableView& tree = *window.TablePane().Tree();
    // A tables-only refresh gives the table no column children.
    Trigger(window, ID_REFRESH_TABLES_ONLY);
    QTreeWidgetItem* people = Find(tree, "people");
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(people->childCount(), 0);
    // Starts a load and returns while it runs, so the state can be checked in the middle of the
    // load.
    window.RefreshTables(4);
    EXPECT_TRUE(window.IsLoadingTables());
    window.RefreshTables(1); // ignored: the switches stay those of the running load
    // The second request was refused, which is shown by the tables-only switch still being off.
    EXPECT_FALSE(window.Settings().tables.tablesOnly);
    EXPECT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    people = Find(tree, "people");
    ASSERT_NE(people, nullptr);
    // The load started with kind 4 filled in the columns, which shows kind 4 loads them.
    EXPECT_EQ(people->childCount(), 2);
    // My Tables still shows people, since the SQLite tables are listed under the connection's
    // owner.
    Trigger(window, ID_REFRESH_MY_TABLES_ONLY);
    EXPECT_TRUE(window.Settings().tables.myTablesOnly);
    EXPECT_NE(Find(tree, "people"), nullptr);
}

TEST_F(TableBrowser, LegendRows)
{
    // Built on its own, without a connection window.
    CLegend legend;
    EXPECT_EQ(legend.windowTitle(), "Schema Diagram Legend");
    QStringList labels;
    // Labels with empty text are skipped, so only the legend's row names are compared, in the
    // order the widget holds them.
    for (QLabel* label : legend.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Schema or Owner", "Table", "View", "System Table", "System View",
                                   "Temp or Other Table", "Synonym", "Text", "Character", "Date Time",
                                   "Unknown", "Small Integer", "Integer", "Money"}));
}

// The toolbar switch is stored on the main frame and is read by each new table pane, so this test
// needs a second window after the first run has been stopped.
TEST_F(TableBrowser, ToolbarSwitchHoldsForLaterWindows)
{
    {
        CSplitFrame& window = Open(kDsn);
        EXPECT_TRUE(window.TablePane().m_bToolbarShown);
        EXPECT_FALSE(window.TablePane().ToolBar()->isHidden());
        // Toggling turns the main frame's switch off, shows a message, and leaves this pane's
        // toolbar alone.
        window.OnTableToolbarVisible();
        EXPECT_FALSE(m_app->MainFrame().m_bTableToolbar);
        ASSERT_FALSE(m_messages.empty());
        EXPECT_EQ(m_messages.back(),
                  u"The Table tree toolbar will no longer be present for all future connections.");
        // The current pane keeps its toolbar.
        EXPECT_FALSE(window.TablePane().ToolBar()->isHidden());
        // Ends the first application run inside the scope, so the window reference cannot outlive
        // it.
        Stop();
    }
    CSplitFrame& window = Open(kDsn);
    // The new pane starts hidden because the main frame's switch stayed off. Toggling again turns
    // it back on.
    EXPECT_FALSE(window.TablePane().m_bToolbarShown);
    EXPECT_TRUE(window.TablePane().ToolBar()->isHidden());
    window.OnTableToolbarVisible();
    EXPECT_TRUE(m_app->MainFrame().m_bTableToolbar);
}

// A SQLite database whose path names Oracle: the Oracle menus and a table's construct run.
TEST_F(TableBrowser, ForcedOracleEnablingAndConstruct)
{
    OdbcConfig& config = OdbcConfig::Instance();
    // Any database left by an earlier run is removed first, so the create statements below start
    // on an empty file.
    const auto database = config.ProductDatabasePath("Oracle-browser.db");
    std::filesystem::remove(database);
    config.AddSqliteDsn("BrowserOracle", database);
    {
        RawOdbc odbc;
        odbc.Connect("BrowserOracle");
        odbc.Execute("create table EMP (ID integer not null, NAME varchar(20))");
        // A table that copies the columns of Oracle's all_tables view, so the construct command
        // has storage details to read for SCOTT.EMP.
        odbc.Execute(
            "create table all_tables (owner text, table_name text, tablespace_name text, initial_extent "
            "integer, next_extent integer, min_extents integer, max_extents integer, pct_increase integer)");
        odbc.Execute("insert into all_tables values ('SCOTT', 'EMP', 'USERS', 1, 2, 3, 4, 5)");
    }
    CSplitFrame& window = Open("BrowserOracle");
    ASSERT_TRUE(window.Connection().Recognition().flags.m_bOracle);
    CTableView& tree = *window.TablePane().Tree();
    Trigger(window, ID_REFRESH_TABLES_ONLY);
    // The item is found under its lower-cased text, while the item data keeps the name as the
    // catalog gave it.
    QTreeWidgetItem* emp = Find(tree, "emp"); // shown lower-cased
    ASSERT_NE(emp, nullptr);
    EXPECT_EQ(CTableView::ItemData(emp).table, u"EMP");
    RightClick(tree, tree.topLevelItem(0));
    // Once recognised as Oracle, every owner-menu command is enabled, compared with "1110000" for
    // SQLite.
    EXPECT_EQ(Enabled(tree.OwnerMenu()), "1111111");
    tree.OwnerMenu().close();

    // Construct processing leaves no last statement behind.
    RunAndWait(window, [&] { window.RunTreeQuery(u"select * from EMP;"); });
    // The trailing ";" is removed here as well.
    ASSERT_EQ(window.Run().LastSql(), u"select * from EMP");
    RunAndWait(window, [&] {
        EXPECT_TRUE(window.RunForTable(
            *MenuCommand(ID_TABLE_SHOW_CONSTRUCT, {true, u"SCOTT", u"EMP", 14}, window.Product()),
            {true, u"SCOTT", u"EMP", 14}, {}));
    });
    const auto rows = Rows(window);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], u"Create table SCOTT.EMP(");
    EXPECT_EQ(rows[4], u"tablespace USERS");
    // The storage line comes from the row inserted above: min_extents 3, max_extents 4,
    // initial_extent 1, next_extent 2 and pct_increase 5.
    EXPECT_EQ(rows[5], u"storage ( minextents 3 maxextents 4 initial 1 next 2 pctincrease 5)");
    EXPECT_EQ(window.Run().LastSql(), u"");
}

// A command refused while a run is under way changes nothing.
TEST_F(TableBrowser, RefusedCommandChangesNothing)
{
    CSplitFrame& window = Open(kDsn);
    // A recursive count up to 3000000 keeps the run busy long enough for the command below to
    // arrive while it is still running.
    window.Editor().SetWholeText(u"with recursive c(x) as (select 1 union all select x + 1 from c where x < "
                                 u"3000000) select count(*) from c;");
    window.OnSqlRun();
    ASSERT_TRUE(window.Run().IsRunning());
    BrowserCommand construct;
    construct.construct = true;
    construct.constructKind = 14;
    construct.constructName = u"people";
    // RunForTable returns false while a run is under way.
    EXPECT_FALSE(window.RunForTable(construct, {true, u"", u"people", 14}, {1, 2}));
    EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
    QApplication::processEvents();
    // The last row is still the long statement's count, so the refused construct put nothing into
    // the results.
    EXPECT_EQ(Rows(window).back(), u"3000000");
}

TEST_F(TableBrowser, PostgresOwnerTablesQueriesAndCloseDuringLoad)
{
    DORVEX_REQUIRE_POSTGRES(server);
    // The flag limits the setup to the first time this test runs in the process, because a second
    // create of the same tables and schema would fail.
    static bool created = false;
    if (!created) {
        created = true;
        server->Execute("create table browser_items (id integer, note varchar(10)); "
                        "insert into browser_items values (1, 'a'), (2, 'b'); "
                        "create view browser_view as select id from browser_items; create schema bulk; "
                        "do $$ begin for i in 1..2000 loop "
                        "execute format('create table bulk.t%s (a integer, b text)', i); end loop; end $$;");
    }
    RawOdbc odbc;
    odbc.Connect(server->Dsn(), "postgres");
    // Counts this server's client backends before the application connects, so connections left
    // open by the window would show up as a higher count at the end.
    const int before = SettledClientBackendCount(odbc);

    // Starts the application with command-line arguments for the data source and user instead of
    // going through Open.
    Start({"-o", server->Dsn(), "-i", "64", "-u", "postgres", "-a"});
    CSplitFrame* window = FirstWindow();
    ASSERT_NE(window, nullptr);
    AnswerDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    CTableView& tree = *window->TablePane().Tree();
    Trigger(*window, ID_REFRESH_TABLES_ONLY);
    QTreeWidgetItem* items = Find(tree, "browser_items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->parent()->text(0), "public");
    // The schema item and its table and view carry three different image values.
    EXPECT_EQ(CTableView::ItemData(items->parent()).image, 13);
    EXPECT_EQ(CTableView::ItemData(items).image, 14);
    EXPECT_EQ(CTableView::ItemData(Find(tree, "browser_view")).image, 15);

    RightClick(tree, items);
    tree.TableMenu().close();
    RunAndWait(*window, [&] { tree.OnMenuCommand(ID_TABLE_ROW_COUNT); });
    EXPECT_EQ(window->Run().LastSql(),
              u"select 'public.browser_items' table_name,count(1) row_count from \"public\".browser_items");
    EXPECT_EQ(Rows(*window).back(), u"public.browser_items|2");
    // QueryItem gives the same statement as the menu's Query Table.
    RunAndWait(*window, [&] { tree.QueryItem(items); });
    EXPECT_EQ(window->Run().LastSql(), u"select * from \"public\".browser_items");

    // Closing the window in the middle of a load with columns ends it and frees its connections.
    window->RefreshTables(4);
    // Waits until a table well into the bulk schema appears. The load is then under way but, as
    // the next assertion requires, not yet finished.
    ASSERT_TRUE(WaitUntil([&] { return tree.topLevelItemCount() > 0 && Find(tree, "t100") != nullptr; }));
    ASSERT_TRUE(window->IsLoadingTables());
    m_app->MainFrame().MdiArea()->closeAllSubWindows();
    // Closing the window must end the loader within 10 seconds for the connection window list to
    // empty.
    ASSERT_TRUE(
        WaitUntil([&] { return m_app->MainFrame().ConnectionWindows().empty(); }, std::chrono::seconds(10)));
    Stop();
    int after = ClientBackendCount(odbc);
    // Backends go away on the server some time after the client closes, so the count is checked
    // again up to 50 times at 100 ms intervals, about five seconds in all.
    for (int i = 0; i < 50 && after > before; ++i) {
        QTest::qWait(100);
        after = ClientBackendCount(odbc);
    }
    EXPECT_LE(after, before);
}

// The table loader has a thread of its own: a refresh during a statement loads at once, a
// statement during a load runs at once, and closing during both ends both quickly.
TEST_F(TableBrowser, PostgresLoadsAndStatementsDoNotWaitForEachOther)
{
    DORVEX_REQUIRE_POSTGRES(server);
    static bool created = false;
    if (!created) {
        created = true;
        server->Execute("create schema many; do $$ begin for i in 1..2000 loop "
                        "execute format('create table many.m%s (a integer, b text)', i); end loop; end $$;");
    }
    Start({"-o", server->Dsn(), "-i", "64", "-u", "postgres", "-a"});
    CSplitFrame* window = FirstWindow();
    ASSERT_NE(window, nullptr);
    AnswerDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    CTableView& tree = *window->TablePane().Tree();
    // The tree is emptied, so m2000 can only appear if the refresh below loads while the statement
    // is still running.
    tree.clear();

    window->Editor().SetWholeText(u"select pg_sleep(60);");
    window->OnSqlRun();
    // Waiting for the running dialog makes sure the 60-second sleep has started before the refresh
    // is requested.
    ASSERT_TRUE(WaitUntil([&] { return window->RunningDialog() != nullptr; }));
    window->RefreshTables(1);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    EXPECT_NE(Find(tree, "m2000"), nullptr);
    // The load finished while the sleep was still running, so the two did not wait for each other.
    EXPECT_TRUE(window->Run().IsRunning());
    window->OnAbortQuery();
    ASSERT_TRUE(WaitUntil([&] { return !window->Run().IsRunning(); }));

    window->RefreshTables(4);
    ASSERT_TRUE(WaitUntil([&] { return Find(tree, "m10") != nullptr; }));
    // This statement runs to the end while the column load goes on. That is checked by the loader
    // still being busy and the result row reading 42.
    RunScript(*window, u"select 41 + 1;");
    EXPECT_TRUE(window->IsLoadingTables());
    const auto rows = Rows(*window);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"42"), rows.end());
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    const QTreeWidgetItem* last = Find(tree, "m2000");
    ASSERT_NE(last, nullptr);
    // The kind 4 load, once done, gives the last table its two columns.
    EXPECT_EQ(last->childCount(), 2);

    window->Editor().SetWholeText(u"select pg_sleep(60);");
    window->OnSqlRun();
    ASSERT_TRUE(WaitUntil([&] { return window->RunningDialog() != nullptr; }));
    window->RefreshTables(4);
    ASSERT_TRUE(WaitUntil([&] { return Find(tree, "m10") != nullptr; }));
    ASSERT_TRUE(window->IsLoadingTables());
    const auto started = std::chrono::steady_clock::now();
    m_app->MainFrame().MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(
        WaitUntil([&] { return m_app->MainFrame().ConnectionWindows().empty(); }, std::chrono::seconds(10)));
    // Both the 60-second sleep and the load were in progress, so closing within two seconds shows
    // that neither was waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// The MariaDB driver lists the tables of every database, each with its database as catalog and
// no owner: the tree holds those of the connection's database, and each command reaches the
// table it was given for.
TEST_F(TableBrowser, MariaDbListsTheConnectionsDatabaseOnly)
{
    DORVEX_REQUIRE_MARIADB(server);
    static bool created = false;
    if (!created) {
        created = true;
        server->Execute("create table plain (a integer, b varchar(5)); "
                        "insert into plain values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'); "
                        "create database other_db; create table other_db.plain (z integer); "
                        "insert into other_db.plain values (9);");
    }
    // Opened directly through KivFixture because the MariaDB source needs a user argument.
    CSplitFrame& window = KivFixture::Open(server->Dsn(), {"-u", "root"});
    AnswerDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    CTableView& tree = *window.TablePane().Tree();
    Trigger(window, ID_REFRESH_TABLES_ONLY);
    // There is only one item called plain, so other_db.plain, which the driver also lists, was
    // left out.
    EXPECT_EQ(tree.findItems("plain", Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    // Nothing of the server's own databases (mysql.db).
    EXPECT_EQ(Find(tree, "db"), nullptr);
    QTreeWidgetItem* plain = Find(tree, "plain");
    ASSERT_NE(plain, nullptr);
    // Here the driver gives no owner, so the tables end up under the same "System$" group that
    // SQLite shows.
    EXPECT_EQ(plain->parent()->text(0), "System$");

    RightClick(tree, plain);
    tree.TableMenu().close();
    RunAndWait(window, [&] { tree.OnMenuCommand(ID_TABLE_ROW_COUNT); });
    EXPECT_EQ(window.Run().LastSql(), u"select 'plain' table_name,count(1) row_count from plain");
    EXPECT_EQ(Rows(window).back(), u"plain|4");
    tree.setCurrentItem(plain);
    RunAndWait(window, [&] { tree.OnMenuCommand(ID_TABLE_QUERY); });
    EXPECT_EQ(window.Run().LastSql(), u"select * from plain");
    // The last row is the fourth row inserted, so the query read this database's plain and not
    // other_db.plain, which has one column.
    EXPECT_EQ(Rows(window).back(), u"4|d");
    tree.OnMenuCommand(ID_TABLE_DISPLAY_COLUMNS);
    ASSERT_EQ(plain->childCount(), 2);
    // The second column is b, from this database's plain.
    EXPECT_EQ(CTableView::ItemData(plain->child(1)).column, u"b");
}

// Without a database the MariaDB driver names the current one "null": the tree lists the
// tables as the driver gives them rather than none.
TEST_F(TableBrowser, MariaDbWithoutDatabaseListsTables)
{
    DORVEX_REQUIRE_MARIADB(server);
    server->Execute("create table if not exists seen_without_db (a integer);");
    const std::string dsn = "MariaNoDatabase";
    // The source has no Database key, so the connection starts without a current database.
    OdbcConfig::Instance().AddDsn(
        dsn, kMariaDbDriver,
        {{"Socket", (server->Directory() / "mysqld.sock").string()}, {"User", "root"}, {"Option", "3"}});
    CSplitFrame& window = KivFixture::Open(dsn, {"-u", "root"});
    AnswerDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    CTableView& tree = *window.TablePane().Tree();
    Trigger(window, ID_REFRESH_TABLES_ONLY);
    EXPECT_NE(Find(tree, "seen_without_db"), nullptr);
}

// My Tables where databases stand for owners (a MariaDB data source recognised as MySQL by its
// database's name): the driver refuses an owner argument, so the tree lists the current
// database's tables, as the full tree does.
TEST_F(TableBrowser, MariaDbMyTablesListsTheCurrentDatabase)
{
    DORVEX_REQUIRE_MARIADB(server);
    // The database name contains "MySQL", and the recognition check below depends on that.
    server->Execute("create database if not exists MySQLtree; "
                    "create table if not exists MySQLtree.mine (a integer); "
                    "create table if not exists other_db_tree (b integer);");
    const std::string dsn = "MariaMySqlTree";
    OdbcConfig::Instance().AddDsn(dsn, kMariaDbDriver,
                                  {{"Socket", (server->Directory() / "mysqld.sock").string()},
                                   {"User", "root"},
                                   {"Database", "MySQLtree"}});
    CSplitFrame& window = KivFixture::Open(dsn, {"-u", "root"});
    AnswerDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    ASSERT_TRUE(window.Connection().Recognition().flags.m_bMySql);
    CTableView& tree = *window.TablePane().Tree();
    // Refresh kinds 2 and 3 must both list the current database's tables without an owner
    // argument. They must also not list other_db_tree, which lives in another database, or show an
    // error item starting with "Unable".
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        window.RefreshTables(kind);
        ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
        QApplication::processEvents();
        EXPECT_NE(Find(tree, "mine"), nullptr);
        EXPECT_EQ(Find(tree, "other_db_tree"), nullptr);
        EXPECT_TRUE(tree.findItems("Unable", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
    }
}

// MariaDB reads "\" as an escape in a literal: Row Count's label doubles it, so a table's name
// can neither end the literal early nor leave it open.
TEST_F(TableBrowser, MariaDbRowCountOfNamesWithBackslashes)
{
    DORVEX_REQUIRE_MARIADB(server);
    // A table name holding a backslash, a quote and a comment marker. If the label did not double
    // its backslash, the quote would end the literal and the rest would become SQL.
    const std::u16string injected = u"\\' t,count(1) c from plain -- x";
    static bool created = false;
    if (!created) {
        created = true;
        server->Execute("create table `\\' t,count(1) c from plain -- x` (a integer); "
                        "insert into `\\' t,count(1) c from plain -- x` values (1); "
                        "create table `tail\\` (a integer); insert into `tail\\` values (1), (2);");
    }
    CSplitFrame& window = KivFixture::Open(server->Dsn(), {"-u", "root"});
    AnswerDialogs();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    CTableView& tree = *window.TablePane().Tree();
    Trigger(window, ID_REFRESH_TABLES_ONLY);
    struct Case
    {
        std::u16string table;
        std::u16string sql;
        std::u16string row;
    };
    const Case cases[] = {
        {injected,
         u"select '\\\\'' t,count(1) c from plain -- x' table_name,count(1) row_count from "
         u"`\\' t,count(1) c from plain -- x`",
         injected + u"|1"},
        {u"tail\\", u"select 'tail\\\\' table_name,count(1) row_count from `tail\\`", u"tail\\|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.table));
        QTreeWidgetItem* item = Find(tree, QString::fromStdU16String(c.table));
        ASSERT_NE(item, nullptr);
        // The right click picks the target item, and the closed menu leaves that target set for
        // OnMenuCommand.
        RightClick(tree, item);
        tree.TableMenu().close();
        RunAndWait(window, [&] { tree.OnMenuCommand(ID_TABLE_ROW_COUNT); });
        EXPECT_EQ(window.Run().LastSql(), c.sql);
        EXPECT_EQ(Rows(window).back(), c.row);
    }
}

// A host on which every member does nothing. RunForTable returns false and Product returns a
// default value, so CTableView can be built without a window or connection.
class NoBrowserHost : public ITableBrowserHost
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

// The tree places a sorted item before the first sibling whose text is greater ignoring case,
// whether the siblings were all placed by sorting or not, and after its children were deleted.
TEST(TableTreeView, PlacesItemsAsTheSortingRuleSays)
{
    NoBrowserHost host;
    // The view and the recording sink receive the same calls. The sink's Lines() gives the layout
    // the sorting rule expects.
    CTableView view(host);
    RecordingTreeSink expected;
    unsigned seed = 7;
    const auto next = [&](unsigned range) {
        // A linear congruential step with a fixed seed, so every run makes the same choices. From
        // seed 7 the first step gives 3429651764, whose upper 16 bits are 52332, and 52332 % 4 is
        // 0, so the first item goes under the root.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    const auto item = [](const char* text) {
        TableTreeItem result;
        result.text = std::u16string(text, text + std::strlen(text));
        result.image = 14;
        return result;
    };
    // The root and three owners hold the items.
    std::vector<TreeItemId> viewIds{kTreeRoot}, expectedIds{kTreeRoot};
    // The owners "p" and "P" are equal ignoring case. The rule places "P" before the first sibling
    // that is greater ignoring case, so it goes after "p" and before "q".
    for (const char* owner : {"p", "P", "q"}) {
        viewIds.push_back(view.Insert(kTreeRoot, TreeInsertAt::Sorted, item(owner)));
        expectedIds.push_back(expected.Insert(kTreeRoot, TreeInsertAt::Sorted, item(owner)));
    }
    // The names repeat and differ only by case, as "b"/"B" and "ab"/"Ab" do, so many insertions
    // land where equal siblings already stand.
    const char* const names[] = {"b", "B", "a", "c", "ab", "Ab", "b1", "z", "M", "m"};
    for (int step = 0; step < 600; ++step) {
        const unsigned parent = next(4);
        // At steps 149, 299, 449 and 599, one owner's children are deleted. The root (parent 0) is
        // skipped, so the owner ids kept in viewIds stay valid.
        if (step % 150 == 149 && parent != 0) {
            view.DeleteChildren(viewIds[parent]);
            expected.DeleteChildren(expectedIds[parent]);
            continue;
        }
        // Mostly sorted, now and then first or last.
        const unsigned how = next(10);
        // One value in ten gives First and one gives Last. Either breaks the sorted order, so
        // later sorted insertions must deal with unsorted siblings.
        const TreeInsertAt at = how == 0   ? TreeInsertAt::First
                                : how == 1 ? TreeInsertAt::Last
                                           : TreeInsertAt::Sorted;
        const char* name = names[next(std::size(names))];
        view.Insert(viewIds[parent], at, item(name));
        expected.Insert(expectedIds[parent], at, item(name));
    }
    std::vector<std::string> shown;
    // Visits the items depth-first in display order, and writes each one in the sink's line
    // format: two spaces per level of depth, the text, and the image in brackets.
    for (QTreeWidgetItemIterator it(&view); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        shown.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + (*it)->text(0).toStdString() +
                        " [14]");
    }
    EXPECT_EQ(shown, expected.Lines());
}

} // namespace
