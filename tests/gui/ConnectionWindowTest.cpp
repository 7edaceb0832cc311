#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/services/FatalEdge.h"
#include "app/window/CKivDoc.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/CRunningDlg.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/FakeWindowServices.h"
#include "tests/gui/KivFixture.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace Dorvex::Test;

namespace {

class ConnectionWindow : public KivFixture
{
protected:
    // Auto-start: the first window takes the data source without the logon dialog.
    CSplitFrame* Open(std::vector<std::string> extra = {})
    {
        return &KivFixture::Open(kDsn, std::move(extra));
    }

    void Trigger(int id) { m_app->MainFrame().Bars().Action(id)->trigger(); }

    static std::string Query(const std::string& sql)
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        return odbc.Query(sql).at(0).at(0);
    }
};

} // namespace

TEST_F(ConnectionWindow, RunsATwoStatementScriptFromTheEditor)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Connection().IsConnected());

    window->Editor().SetWholeText(
        u"select id, name from people order by id;\nselect name from people where id = 2;\n");
    Trigger(ID_SQL_RUN);
    ASSERT_TRUE(WaitUntil([&] { return !window->Run().IsRunning(); }));
    EXPECT_EQ(Rows(*window), (std::vector<std::u16string>{u"1|Ann", u"2|Bob", u"3|Cid", u"Bob"}));

    // The list view shows every row under the first statement's headings.
    ASSERT_TRUE(WaitUntil(
        [&] { return window->OutputPane().View()->model()->rowCount() == window->List().RowCount(); }));
    const QAbstractItemModel* model = window->OutputPane().View()->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal), QStringLiteral("id"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal), QStringLiteral("name"));
    EXPECT_EQ(model->data(model->index(2, 1)), QStringLiteral("Cid"));

    // Both statements went to the top of the history, the last one first.
    QComboBox* history = m_app->MainFrame().HistoryCombo();
    ASSERT_EQ(history->count(), 2);
    EXPECT_EQ(history->itemText(0), QStringLiteral("select name from people where id = 2;"));
    EXPECT_EQ(history->itemText(1), QStringLiteral("select id, name from people order by id;"));
    EXPECT_EQ(history->currentIndex(), -1);
    EXPECT_EQ(m_app->MainFrame().StatusPaneText(ID_INDICATOR_RUN_STATE), QStringLiteral("Idle"));
}

TEST_F(ConnectionWindow, DestroyingTheProgramWithAWindowOpenEndsCleanly)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    m_app.reset(); // no close first: the frame's destructor meets its open window
    SUCCEED();
}

TEST_F(ConnectionWindow, CaptionAndDocumentTexts)
{
    CSplitFrame* window = Open({"-u", "reader"});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Connection().IsConnected());
    const CKivDoc& doc = window->Document();
    EXPECT_EQ(window->Caption(), u"reader (GuiLite (64bit))");
    EXPECT_EQ(doc.m_strUser, u"reader");
    EXPECT_EQ(doc.m_strDataSourceText, u"GuiLite (64-bit)");
    EXPECT_EQ(doc.m_strUserPaneText, u"User Id: reader");
    EXPECT_EQ(doc.m_strOdbcPaneText, u"Odbc: GuiLite (64-bit)");
    EXPECT_EQ(doc.Title(), QStringLiteral("GuiLite (64-bit) [reader]"));
    EXPECT_EQ(window->windowTitle(), doc.Title());

    CMainFrame& frame = m_app->MainFrame();
    EXPECT_EQ(frame.ConnectionText(), QStringLiteral("reader (GuiLite (64bit))"));
    // The window is maximized: its title follows the frame's in brackets.
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("reader (GuiLite (64bit)) - [GuiLite (64-bit) [reader]]"));
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_USER), QStringLiteral("User Id: reader"));
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_ODBC), QStringLiteral("Odbc: GuiLite (64-bit)"));
    // The first window after the command line took the data source without asking.
    EXPECT_FALSE(m_app->Settings().skipLogon);

    AnswerDialogs();
    Trigger(ID_SHOW_CONNECTION_DETAILS);
    ASSERT_TRUE(WaitUntil([&] { return !m_messages.empty(); }));
    EXPECT_TRUE(m_messages.front().starts_with(u"ODBC Driver Name : sqlite3odbc.so\nODBC Driver Version : "));
    EXPECT_TRUE(m_messages.front().ends_with(u"\n\nUnknown odbc source\n"));
}

// A data source whose database path is 200 characters long opens its window and runs on
// either road (the driver reports the path as the database name, longer than the buffers
// the window reads it into). The 32-bit road needs the server beside the test program.
TEST_F(ConnectionWindow, LongDatabasePathOpensOnEitherRoad)
{
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn("GuiLongPath", config.DatabasePathOfLength(200));
    for (const std::string architecture : {"64", "32"}) {
        SCOPED_TRACE(architecture);
        if (architecture == "32" && !DORVEX_HAVE_SERVER_32)
            continue;
        Start({"-o", "GuiLongPath", "-i", architecture, "-a"});
        CSplitFrame& window = OpenedWindow();
        ASSERT_TRUE(window.Connection().IsConnected());
        RunScript(window, u"select 40 + 2;");
        const auto rows = Rows(window);
        EXPECT_NE(std::find(rows.begin(), rows.end(), u"42"), rows.end());
        AnswerDialogs();
        Trigger(ID_SHOW_CONNECTION_DETAILS);
        ASSERT_TRUE(WaitUntil([&] { return !m_messages.empty(); }));
        EXPECT_TRUE(m_messages.front().starts_with(u"ODBC Driver Name : sqlite3odbc.so\n"));
        m_messages.clear();
        Stop();
    }
}

// An exception that would leave a call posted to a window, or a command, ends the program with
// the fatal report instead of unwinding through Qt.
TEST(FatalEdge, AnExceptionLeavingAPostedCallIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            FakeWindowServices services;
            CSplitFrame window(services);
            window.Post([] { throw std::runtime_error("posted call failed"); });
            QCoreApplication::processEvents();
        },
        "An internal error has occurred and this application will exit\\.(.|\\n)*posted call failed");
}

TEST(FatalEdge, AnExceptionLeavingAGuardedCallIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(RunGuarded([] { throw std::logic_error("command failed"); }), "command failed");
    EXPECT_DEATH(RunGuarded([] { throw 42; }), "Unknown exception");
    bool ran = false;
    RunGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// A window needs only its services: no application object and no main frame.
TEST_F(ConnectionWindow, IsBuiltFromItsServicesAlone)
{
    FakeWindowServices services;
    services.settings.dataSource = {u"GuiLite", u"", Zentrova::Architecture::Bits64};
    services.settings.user = u"reader";
    services.settings.history = true;
    services.settings.maximumRows = 100;
    services.settings.skipLogon = true;
    CSplitFrame window(services);
    // A document before any connection: the empty texts around "_32bit_".
    EXPECT_EQ(window.Document().Title(), QStringLiteral("_32bit_"));
    EXPECT_EQ(window.Caption(), u"Connecting ...");
    ASSERT_TRUE(window.Create());
    EXPECT_FALSE(services.settings.skipLogon);
    window.ActivateFrame();
    ASSERT_TRUE(window.Connection().IsConnected());
    EXPECT_EQ(services.connectionText, QStringLiteral("reader (GuiLite (64bit))"));

    RunScript(window, u"select name from people where id = 2;");
    const auto rows = Rows(window);
    EXPECT_NE(std::find(rows.begin(), rows.end(), u"Bob"), rows.end());
    EXPECT_EQ(services.history, std::vector<std::u16string>{u"select name from people where id = 2;"});

    // The window's commands route through its own tables.
    Zentrova::CommandRoute route;
    for (const Zentrova::CommandTable* table : window.CommandTables())
        route.Append(*table);
    EXPECT_FALSE(route.Handles(ID_FILE_NEW));
    EXPECT_TRUE(route.Run(ID_TOOLS_OPTIONS));
    EXPECT_EQ(services.optionsDialogs, 1);
    EXPECT_TRUE(services.messages.Texts().empty());
}

TEST_F(ConnectionWindow, ABatchWindowBuildsItsPanesOnlyWhenAskedFor)
{
    FakeWindowServices services;
    services.settings.dataSource = {u"GuiLite", u"", Zentrova::Architecture::Bits64};
    services.settings.skipLogon = true;
    services.settings.batchMode = true;
    CSplitFrame window(services);
    ASSERT_TRUE(window.Create());
    EXPECT_TRUE(window.findChildren<QDockWidget*>().isEmpty());

    ASSERT_NE(window.OutputDock(), nullptr);
    EXPECT_EQ(window.OutputDock()->widget(), &window.OutputPane());
    EXPECT_EQ(window.TableDock()->widget(), &window.TablePane());
    QStringList docks;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>())
        docks << dock->objectName();
    EXPECT_EQ(docks, (QStringList{"Output", "Table Browser"}));
}

TEST_F(ConnectionWindow, FailedConnectShowsItsRowsAndKeepsNoConnection)
{
    Start({"-o", "NoSuchDsn", "-i", "64", "-a"});
    CSplitFrame* window = FirstWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Connection().IsConnected());
    EXPECT_EQ(window->Connection().Env(), nullptr);
    EXPECT_EQ(Rows(*window),
              (std::vector<std::u16string>{
                  u"ODBC Connection Failed",
                  u"Connect Error IM002 [unixODBC][Driver Manager]Data source name not found and "
                  u"no default driver specified\nReturn Code -1"}));
    ASSERT_EQ(window->List().ColumnCount(), 1);
    EXPECT_EQ(window->List().ColumnAt(0).heading, u"ODBC Source Not Connected");
    EXPECT_EQ(window->Caption(), u"ODBC Connection Failed");
    EXPECT_EQ(window->Document().Title(), QStringLiteral("NoSuchDsn (64-bit)"));

    // Runs in such a window report that nothing ran.
    RunScript(*window, u"select 1;");
    EXPECT_EQ(window->List().ColumnAt(0).heading, u"Statement Not Executed");
    EXPECT_EQ(window->List().RowCount(), 1);
}

TEST_F(ConnectionWindow, CommandLineSqlRunsInTheFirstWindowOnly)
{
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("delete from hits");
    }
    CSplitFrame* first = Open({"-s", "insert into hits values (1);"});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !first->Run().IsRunning(); }));
    EXPECT_EQ(first->Editor().GetWholeText(), u"insert into hits values (1);");
    EXPECT_EQ(Query("select count(*) from hits"), "1");
    EXPECT_TRUE(m_app->Settings().sqlText.empty());

    AnswerDialogs(); // the second window asks with the logon dialog
    CSplitFrame* second = m_app->OnFileNew();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Connection().IsConnected());
    WaitUntil([&] { return !second->Run().IsRunning(); }, std::chrono::milliseconds(500));
    EXPECT_TRUE(second->Editor().GetWholeText().empty());
    EXPECT_EQ(second->List().RowCount(), 0);
    EXPECT_EQ(Query("select count(*) from hits"), "1");
    EXPECT_EQ(m_app->MainFrame().ConnectionWindows().size(), 2u);
}

// Each statement shows the running dialog; runs leave no dialog behind but the window's one,
// hidden: a new dialog a statement made the style cache its button's pixmaps anew each time.
TEST_F(ConnectionWindow, RunsShowTheWindowsOneRunningDialog)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    const auto dialogs = [] {
        std::vector<CRunningDlg*> found;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<CRunningDlg*>(widget))
                found.push_back(dialog);
        }
        return found;
    };
    RunScript(*window, u"select 1;");
    ASSERT_EQ(dialogs().size(), 1u);
    const QPointer<CRunningDlg> first = dialogs().front();
    for (int run = 0; run < 3; ++run)
        RunScript(*window, u"select 1; select name from people where id = 2;");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Rows(*window).back(), u"Bob");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs().front(), first.data());
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(window->RunningDialog(), nullptr);
}

TEST_F(ConnectionWindow, AbortQueryEndsALongStatement)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    window->Editor().SetWholeText(
        u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
        u"select count(*) from c;");
    window->OnSqlRun();
    ASSERT_TRUE(WaitUntil([&] { return window->RunningDialog() != nullptr; }));
    // Aborted while still queued on the worker, the statement would never be sent.
    ASSERT_TRUE(WaitUntil([&] { return window->Run().IsExecuting(); }));
    CRunningDlg* dialog = window->RunningDialog();
    EXPECT_EQ(dialog->Text(), QStringLiteral("Executing Statement"));
    EXPECT_EQ(m_app->MainFrame().StatusPaneText(ID_INDICATOR_RUN_STATE), QStringLiteral("Running..."));

    // A cancel that reaches the driver before the statement started is lost: press again.
    bool ended = false;
    for (int press = 0; press < 20 && !ended; ++press) {
        if (CRunningDlg* shown = window->RunningDialog()) {
            shown->AbortButton()->click();
            EXPECT_EQ(shown->Text(), QStringLiteral("Cancelling ..."));
        }
        ended = WaitUntil([&] { return !window->Run().IsRunning(); }, std::chrono::seconds(2));
    }
    ASSERT_TRUE(ended);
    const auto rows = Rows(*window);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find(u"interrupted"), std::u16string::npos)
        << std::string(rows.front().begin(), rows.front().end());
    EXPECT_EQ(window->List().ColumnAt(0).heading, u"Statement Failed!");
    EXPECT_EQ(window->RunningDialog(), nullptr);
    EXPECT_FALSE(window->Run().IsCancelled());
    EXPECT_EQ(m_app->MainFrame().StatusPaneText(ID_INDICATOR_RUN_STATE), QStringLiteral("Idle"));

    // The window runs again afterwards.
    RunScript(*window, u"select name from people where id = 1;");
    EXPECT_EQ(Rows(*window).back(), u"Ann");
}

TEST_F(ConnectionWindow, ClosingAWindowDuringAStatementEndsIt)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    window->Editor().SetWholeText(
        u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
        u"select count(*) from c;");
    window->OnSqlRun();
    ASSERT_TRUE(WaitUntil([&] { return window->RunningDialog() != nullptr && window->Worker().IsBusy(); }));
    const auto started = std::chrono::steady_clock::now();
    CMainFrame& frame = m_app->MainFrame();
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_RUN_STATE), QStringLiteral("Running..."));
    m_app->MainFrame().MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(WaitUntil([&] { return m_app->MainFrame().ConnectionWindows().empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // The status bar no longer shows the closed window's run and data source.
    QApplication::processEvents();
    const auto text = [](std::u16string_view value) {
        return QString::fromStdU16String(std::u16string(value));
    };
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_RUN_STATE), text(kRunStateWaiting));
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_ODBC), text(kOdbcUnknown));
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_USER), text(kUserUnknown));
}

TEST_F(ConnectionWindow, ClosingAWindowDuringAPostgresStatementEndsItWithinTwoSeconds)
{
    DORVEX_REQUIRE_POSTGRES(server);
    CSplitFrame& window = KivFixture::Open(server->Dsn(), {"-u", "postgres"});
    ASSERT_TRUE(window.Connection().IsConnected());
    window.Editor().SetWholeText(u"select pg_sleep(60);");
    window.OnSqlRun();
    // The statement reaches the server.
    RawOdbc watcher;
    watcher.Connect(server->Dsn(), "postgres");
    ASSERT_TRUE(WaitUntil([&] {
        return watcher
                   .Query("select count(*) from pg_stat_activity where state = 'active' and "
                          "query like 'select pg_sleep(60)%'")
                   .at(0)
                   .at(0) != "0";
    }));
    const auto started = std::chrono::steady_clock::now();
    m_app->MainFrame().MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(
        WaitUntil([&] { return m_app->MainFrame().ConnectionWindows().empty(); }, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// The window's thread closes the window while a job on its worker waits for that thread:
// the wait ends, the worker stops and the job's call never runs.
TEST_F(ConnectionWindow, ClosingAWindowWhoseWorkerWaitsForItEndsWithinTwoSeconds)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    // The table tree asked for at start loads on the same worker first.
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    std::atomic<int> answered{-1};
    auto ran = std::make_shared<bool>(false);
    window->Worker().Submit([&, ran](const Zentrova::WorkerJobContext& job) {
        answered = job.CallOnWindow([ran] { *ran = true; }) ? 1 : 0;
    });
    // Polled without running this thread's events, which would run the job's call.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!window->Worker().IsWaitingForWindow() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_TRUE(window->Worker().IsWaitingForWindow());
    // Closed as the window menu closes it; the window goes before its posted call could run.
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    const auto started = std::chrono::steady_clock::now();
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(m_app->MainFrame().ConnectionWindows().empty());
    EXPECT_EQ(answered, 0);
    // The call posted before the close is dropped with the window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*ran);
}

TEST_F(ConnectionWindow, CommandsWithoutAHandlerAreDisabled)
{
    Start();
    CMainFrame& frame = m_app->MainFrame();
    const auto enabled = [&](int id) {
        return frame.Bars().Action(id)->isEnabled();
    };
    EXPECT_TRUE(enabled(ID_FILE_NEW));
    EXPECT_TRUE(enabled(ID_APP_ABOUT));
    EXPECT_TRUE(enabled(ID_HELP_TOPICS));
    EXPECT_FALSE(enabled(ID_SQL_RUN));
    EXPECT_TRUE(frame.ConnectionWindows().empty()); // no arguments: no window opens by itself

    AnswerDialogs();
    ASSERT_NE(m_app->OnFileNew(), nullptr);
    EXPECT_TRUE(enabled(ID_SQL_RUN));
    EXPECT_TRUE(enabled(ID_EXECUTE_BLOCK));
    EXPECT_TRUE(enabled(ID_TOGGLE_VIEW));
}

TEST_F(ConnectionWindow, ToggleViewHidesAndShowsBothPanes)
{
    CSplitFrame* window = Open();
    ASSERT_NE(window, nullptr);
    window->OutputDock()->hide();
    window->OnToggleView();
    EXPECT_TRUE(window->OutputDock()->isHidden());
    EXPECT_TRUE(window->TableDock()->isHidden());
    window->OnToggleView();
    EXPECT_FALSE(window->OutputDock()->isHidden());
    EXPECT_FALSE(window->TableDock()->isHidden());
    // Closing a pane only hides it.
    window->OutputDock()->close();
    EXPECT_TRUE(window->OutputDock()->isHidden());
    EXPECT_NE(window->findChild<QDockWidget*>(QStringLiteral("Output")), nullptr);
}
