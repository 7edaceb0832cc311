/*
 * Takes pictures of the application's looks, menus, dialogs, tooltips and printout for people to
 * look at. Each test skips unless DORVEX_SCREENSHOT_DIR is set. A test opens or starts a window,
 * puts the main frame at a fixed origin and size, drives it into a state, and calls Shot to save a
 * grab of the whole primary screen under a file name in that directory. Modal dialogs are pictured
 * from callbacks given to ModalAnswer; each callback takes the shot and then rejects or accepts
 * the dialog, so the command that opened it can return. Some tests first make their own SQLite
 * data sources through OdbcConfig and start the app on them.
 */
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CKivCustomizeDlg.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CXkbLockKeyState.h"
#include "app/window/CBigSqlDlg.h"
#include "app/window/CDelimiterDlg.h"
#include "app/window/CLegend.h"
#include "app/window/CMaxRowDlg.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/CRunningDlg.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/CTableView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/KivFixture.h"
#include "tests/gui_commands/ModalAnswer.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/RawOdbc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>

// After Qt: Xlib's macros would clash with its names.
#include <X11/XKBlib.h>

using namespace Dorvex::Test;

namespace {

// Pictures of the window's looks and dialogs for looking at, taken only when
// DORVEX_SCREENSHOT_DIR names a directory (run under Xvfb with the xcb platform).
class Screenshots : public KivFixture
{
protected:
    // The skip comes before KivFixture::SetUp, so no app is started when the variable is unset or
    // empty.
    void SetUp() override
    {
        const char* dir = std::getenv("DORVEX_SCREENSHOT_DIR");
        if (!dir || !*dir)
            GTEST_SKIP() << "DORVEX_SCREENSHOT_DIR is not set";
        m_dir = dir;
        KivFixture::SetUp();
    }

    // Hides KivFixture::Open. The fixed origin and 1000×700 size keep pictures alike between runs.
    CSplitFrame& Open()
    {
        CSplitFrame& window = KivFixture::Open();
        m_app->MainFrame().move(0, 0);
        m_app->MainFrame().resize(1000, 700);
        return window;
    }

    // Runs the command-bar action for a resource id, as picking it from a menu or toolbar would.
    void Trigger(int id) { m_app->MainFrame().Bars().Action(id)->trigger(); }

    // Saves the whole screen once the widgets have painted.
    void Shot(const char* name)
    {
        // The 300 ms wait lets pending paints land. grabWindow(0) takes the root window, i.e. the
        // whole screen, so pop-ups and dialogs outside the frame appear too.
        QTest::qWait(300);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(QString::fromStdString((m_dir / name).string())));
    }

    std::filesystem::path m_dir;
};

constexpr const char16_t* kScript = u"-- people and their ids\n"
                                    u"select id, name from people order by id;\n";

} // namespace

TEST_F(Screenshots, LooksAndDialogs)
{
    CSplitFrame& window = Open();
    RunScript(window, kScript);
    Shot("look-2003.png");
    Trigger(ID_THEME_2005);
    Shot("look-2005.png");
    Trigger(ID_LARGE_ICONS);
    Trigger(ID_BRIGHT_ICONS);
    Shot("look-2005-large-faded-icons.png");
    // Triggers the two icon commands a second time and returns to ID_THEME_2003 before the next
    // shots.
    Trigger(ID_LARGE_ICONS);
    Trigger(ID_BRIGHT_ICONS);
    Trigger(ID_THEME_2003);

    // The editor's context menu over two selected lines.
    CSqlView& editor = window.Editor();
    // kScript has two lines and ends in a newline, so moving Down twice from position 0 with the
    // anchor kept selects both lines.
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    editor.setTextCursor(cursor);
    // The menu is made directly and shown with the non-blocking popup(), so the shot can be taken
    // while it is open. The unique_ptr deletes the menu at the end of the test.
    std::unique_ptr<QMenu> menu(editor.CreateContextMenu());
    menu->popup(editor.mapToGlobal(QPoint(120, 40)));
    Shot("editor-context-menu.png");
    menu->close();

    // The output dialogs.
    for (const auto& [id, name] : {std::pair{ID_SET_FILE_DELIMITER, "delimiter-dialog.png"},
                                   std::pair{ID_SET_MAX_ROWS, "max-rows-dialog.png"}}) {
        // The name = name capture copies the structured binding into the lambda.
        ModalAnswer<QDialog> answer([&, name = name](QDialog& dialog) {
            Shot(name);
            dialog.reject();
        });
        // Blocks in the dialog's modal loop until the callback has taken the shot and rejected the
        // dialog.
        Trigger(id);
    }

    // The large-result dialog of a run that reaches its maximum.
    window.Run().Settings().maxRows = 2;
    // A maximum of two rows, with the automatic stop turned off, makes the people query reach its
    // maximum and bring up CBigSqlDlg.
    window.Run().Settings().autoQuitMaxRows = false;
    {
        ModalAnswer<CBigSqlDlg> answer([&](CBigSqlDlg& dialog) {
            Shot("large-result-dialog.png");
            // Clicks the dialog's button whose object name is "1", so the run goes on and
            // RunScript can return.
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        RunScript(window, u"select id, name from people order by id;");
    }

    // The running dialog of a long statement, then its abort.
    editor.SetWholeText(
        u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
        u"select count(*) from c;");
    // The recursive query counts toward two billion, long enough for the running dialog to appear.
    // The wait then polls until that dialog exists.
    window.OnSqlRun();
    ASSERT_TRUE(WaitUntil([&] { return window.RunningDialog() != nullptr; }));
    window.RunningDialog()->move(380, 300);
    Shot("running-dialog.png");
    // At most 20 rounds: each clicks Abort if the dialog is shown, then waits up to two seconds
    // for the run to stop. That bounds the wait to about 40 seconds before the final check.
    for (int press = 0; press < 20 && window.Run().IsRunning(); ++press) {
        if (CRunningDlg* shown = window.RunningDialog())
            shown->AbortButton()->click();
        WaitUntil([&] { return !window.Run().IsRunning(); }, std::chrono::seconds(2));
    }
    EXPECT_FALSE(window.Run().IsRunning());
}

// The Show and System menus of a window on a data source recognised as SQL Server (a SQLite
// file whose name holds "SQLS"): the eight Oracle-flavoured items are greyed.
// The history list with multi-line and long entries, one line each, the chosen one from its start.
TEST_F(Screenshots, HistoryList)
{
    Open();
    CMainFrame& frame = m_app->MainFrame();
    // The entries hold CR LF breaks, a leading break and a 3000-character literal, to show how the
    // list draws each one on a single line.
    frame.History().InsertAtTop(
        {u"select id, name, amount\r\n  from orders\r\n where id = 7;",
         u"-- totals\r\nselect sum(amount) from orders;", u"select '" + std::u16string(3000, u'v') + u"';",
         u"\r\nupdate people set name = 'Ann'\r\n where id = 1;", u"select name from people order by id;"});
    QComboBox* combo = frame.HistoryCombo();
    combo->setCurrentIndex(1);
    combo->showPopup();
    Shot("history-list.png");
    combo->hidePopup();
}

TEST_F(Screenshots, ShowAndSystemMenus)
{
    OdbcConfig& config = OdbcConfig::Instance();
    const auto database = config.ProductDatabasePath("SQLS-shots.db");
    // Removing any earlier file lets the app start on a new, empty database.
    std::filesystem::remove(database);
    config.AddSqliteDsn("ShotsSqlServer", database);
    Start({"-o", "ShotsSqlServer", "-i", "64", "-a"});
    ASSERT_NE(FirstWindow(), nullptr);
    m_app->MainFrame().move(0, 0);
    m_app->MainFrame().resize(1000, 700);
    QMenuBar* bar = m_app->MainFrame().menuBar();
    // Menus are found by their titles, ampersands included. A title that is not found fails the
    // assert with the title printed.
    for (const auto& [title, name] :
         {std::pair{"Sh&ow", "show-menu.png"}, std::pair{"S&ystem", "system-menu.png"}}) {
        QAction* popup = nullptr;
        for (QAction* action : bar->actions()) {
            if (action->text() == QLatin1String(title))
                popup = action;
        }
        ASSERT_NE(popup, nullptr) << title;
        QMenu* menu = popup->menu();
        // Opens the menu just below its menu-bar entry, where a click would place it.
        menu->popup(bar->mapToGlobal(bar->actionGeometry(popup).bottomLeft()));
        Shot(name);
        menu->close();
    }
}

// The table browser on the demo database: the tree with columns, the table menu, the legend.
TEST_F(Screenshots, TableBrowser)
{
    OdbcConfig& config = OdbcConfig::Instance();
    const auto database = config.DataDirectory() / "demo-shots.db";
    // Removing the old file keeps the create table statements from failing on tables left by an
    // earlier run.
    std::filesystem::remove(database);
    config.AddSqliteDsn("ShotsDemo", database);
    {
        RawOdbc odbc;
        odbc.Connect("ShotsDemo");
        odbc.Execute("create table customers (id integer primary key, name varchar(40), city varchar(40))");
        odbc.Execute("create table products (id integer primary key, name varchar(40), price decimal(8,2))");
        odbc.Execute(
            "create table orders (id integer primary key, customer_id integer references customers(id), "
            "ordered date)");
        odbc.Execute("create table order_lines (order_id integer references orders(id), product_id integer "
                     "references products(id), quantity integer, primary key (order_id, product_id))");
    }
    Start({"-o", "ShotsDemo", "-i", "64", "-a"});
    CSplitFrame* window = FirstWindow();
    ASSERT_NE(window, nullptr);
    m_app->MainFrame().move(0, 0);
    m_app->MainFrame().resize(1000, 700);
    window->resizeDocks({window->TableDock()}, {300}, Qt::Horizontal);
    // Waits for the first table load, then refreshes with columns and waits again, so the expanded
    // tree shows the columns.
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    Trigger(ID_REFRESH_TABLES_AND_COLUMNS);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoadingTables(); }));
    CTableView& tree = *window->TablePane().Tree();
    tree.expandAll();
    Shot("table-tree.png");

    QTreeWidgetItem* orders =
        tree.findItems(QStringLiteral("orders"), Qt::MatchExactly | Qt::MatchRecursive).front();
    tree.setCurrentItem(orders);
    tree.setFocus();
    // Return on the selected orders item opens its table menu, which is closed through TableMenu()
    // after the shot.
    QTest::keyClick(&tree, Qt::Key_Return);
    Shot("table-menu.png");
    tree.TableMenu().close();

    // The legend is built directly as a child of the window and shown, not opened through its
    // command.
    CLegend legend(window);
    legend.show();
    legend.move(200, 150);
    Shot("table-legend.png");
}

// Two windows cascaded with the Window menu open, the customize dialog's two pages, and the
// CAP pane lit by the X keyboard's Caps Lock.
TEST_F(Screenshots, WindowMenuCustomizeAndLockPanes)
{
    Open();
    AnswerDialogs(); // the second window's logon dialog
    ASSERT_NE(m_app->OnFileNew(), nullptr);
    // Resetting the answer timer after the second window exists ends the answering, so it cannot
    // close the dialogs opened below.
    m_answerTimer.reset();
    CMainFrame& frame = m_app->MainFrame();
    Trigger(ID_WINDOW_CASCADE);
    QMenuBar* bar = frame.menuBar();
    QMenu* windows = frame.Bars().WindowMenu();
    windows->popup(bar->mapToGlobal(bar->actionGeometry(windows->menuAction()).bottomLeft()));
    Shot("window-menu.png");
    windows->close();

    {
        // Selects the Tools category and clicks Add before the first shot. It then moves to the
        // second tab for the options shot, clicks Reset and accepts.
        ModalAnswer<CKivCustomizeDlg> answer([&](CKivCustomizeDlg& dialog) {
            dialog.move(150, 120);
            auto* categories = dialog.findChild<QListWidget*>(QStringLiteral("Categories"));
            categories->setCurrentItem(
                categories->findItems(QStringLiteral("Tools"), Qt::MatchExactly).front());
            dialog.findChild<QPushButton*>(QStringLiteral("Add"))->click();
            Shot("customize-commands.png");
            dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
            Shot("customize-options.png");
            dialog.findChild<QPushButton*>(QStringLiteral("Reset"))->click();
            dialog.accept();
        });
        Trigger(ID_CUSTOMIZE);
    }

    // The X server's Caps Lock, read through the keyboard extension.
    ASSERT_NE(CXkbLockKeyState::ForPlatform(), nullptr);
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    // Sets the Lock modifier on the core keyboard. XSync waits until the X server has handled it
    // before the key click.
    XkbLockModifiers(x11->display(), XkbUseCoreKbd, LockMask, LockMask);
    XSync(x11->display(), False);
    // The Caps Lock click gives the frame a key event, and the lock panes are checked after it.
    QTest::keyClick(&frame, Qt::Key_CapsLock);
    EXPECT_TRUE(frame.StatusPane(ID_INDICATOR_CAPS)->isEnabled());
    EXPECT_FALSE(frame.StatusPane(ID_INDICATOR_SCRL)->isEnabled());
    Shot("lock-panes-caps-on.png");
    // Clears Lock again so the X keyboard is not left locked after the test.
    XkbLockModifiers(x11->display(), XkbUseCoreKbd, LockMask, 0);
    XSync(x11->display(), False);
    QTest::keyClick(&frame, Qt::Key_CapsLock);
    EXPECT_FALSE(frame.StatusPane(ID_INDICATOR_CAPS)->isEnabled());
}

// A failed statement's message in the output list, and a table-tree item cut by a narrow pane
// with its tooltip.
TEST_F(Screenshots, CutTextAndTooltips)
{
    CSplitFrame& window = Open();
    // Narrows the table dock to 130 px so long names in the tree are cut.
    window.resizeDocks({window.TableDock()}, {130}, Qt::Horizontal);
    RunScript(window, u"select * from no_such_table;");
    Shot("output-error-message.png");

    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    Trigger(ID_REFRESH_TABLES_AND_COLUMNS);
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables(); }));
    CTableView& tree = *window.TablePane().Tree();
    tree.expandAll();
    QTreeWidgetItem* people =
        tree.findItems(QStringLiteral("people"), Qt::MatchExactly | Qt::MatchRecursive).front();
    QTreeWidgetItem* column = people->child(1);
    tree.scrollToItem(column);
    // Limits the point to the visible part of the column's row, so the tooltip event lands on the
    // item even when it is cut.
    const QPoint at = tree.visualItemRect(column).intersected(tree.viewport()->rect()).center();
    // Sends a ToolTip help event to the viewport, which shows the tooltip as hovering would.
    QHelpEvent tip(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &tip);
    Shot("tree-tooltip.png");
}

TEST_F(Screenshots, FontDialogFailedConnectionAndPrintedPage)
{
    CSplitFrame& window = Open();
    RunScript(window, kScript);
    {
        ModalAnswer<QFontDialog> answer([&](QFontDialog& dialog) {
            dialog.move(200, 120);
            Shot("font-dialog.png");
            dialog.reject();
        });
        Trigger(ID_EDIT_PANE_FONT);
    }

    // The editor's text printed to a PDF, its first page as a picture (poppler's pdftoppm).
    std::u16string script;
    for (int i = 1; i <= 80; ++i)
        script += u"select id, name from people where id = " + QString::number(i).toStdU16String() + u";\n";
    window.Editor().SetWholeText(script);
    const auto pdf = m_dir / "printed.pdf";
    {
        // The writer is scoped so the PDF is finished and closed before pdftoppm reads it.
        QPdfWriter writer(QString::fromStdString(pdf.string()));
        window.Editor().PrintTo(writer);
    }
    // Renders only page 1 (-f 1 -l 1) as PNG at 80 dpi, writing to the printed-page prefix. Output
    // goes to pdftoppm.log, and exit status 0 is expected.
    EXPECT_EQ(RunCommand({"pdftoppm", "-png", "-r", "80", "-f", "1", "-l", "1", pdf.string(),
                          (m_dir / "printed-page").string()},
                         m_dir / "pdftoppm.log"),
              0);

    {
        ModalAnswer<QPrintPreviewDialog> answer([&](QPrintPreviewDialog& preview) {
            preview.move(0, 0);
            preview.resize(1000, 700);
            Shot("print-preview.png");
            preview.reject();
        });
        Trigger(ID_FILE_PRINT_PREVIEW);
    }

    // A window whose data source would not connect, its message cut by a narrow column.
    Stop();
    OdbcConfig& config = OdbcConfig::Instance();
    // The path lies in a folder that does not exist, so SQLite cannot open the file and the
    // connection fails.
    config.AddSqliteDsn("GuiUnopenable", config.DataDirectory() / "no-such-folder" / "x.db");
    Start({"-o", "GuiUnopenable", "-i", "64", "-a"});
    CSplitFrame& failed = OpenedWindow();
    m_app->MainFrame().move(0, 0);
    m_app->MainFrame().resize(1000, 700);
    m_app->MainFrame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_app->MainFrame()));
    Shot("failed-connection.png");
    // Its entry in the Window menu, and its title beside the sub-window's buttons.
    m_app->MainFrame().MdiArea()->activeSubWindow()->showNormal();
    QMenuBar* bar = m_app->MainFrame().menuBar();
    QMenu* windows = m_app->MainFrame().Bars().WindowMenu();
    windows->popup(bar->mapToGlobal(bar->actionGeometry(windows->menuAction()).bottomLeft()));
    Shot("failed-connection-window-menu.png");
    windows->close();
    m_app->MainFrame().MdiArea()->activeSubWindow()->showMaximized();
    COutputView& view = *failed.OutputPane().View();
    // A 200 px first column cuts the text; the tooltip event is then sent to the second row's cell
    // in that column.
    view.setColumnWidth(0, 200);
    const QModelIndex cell = view.model()->index(1, 0);
    const QPoint at = view.visualRect(cell).center();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    Shot("failed-connection-tooltip.png");
}
