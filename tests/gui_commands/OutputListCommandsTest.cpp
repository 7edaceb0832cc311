/*
 * Drives the output list of a shown connection window through real right clicks. It checks the
 * popup's items and enabled states, the copy commands on the clipboard, and the CSV export through
 * the exportPath and openUrl hooks of COutputViewHost. It also covers rows moved to a temporary
 * file and the session commands of three database products. Each product is stood in for by a
 * SQLite data source named so that product recognition picks it. RightClick starts a polling timer
 * before the click so the popup can be read and answered while open, and the session tests set
 * m_bSessionList again after each run.
 */
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CKivDoc.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/COutputViewHost.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSplitFrameCommands.h"
#include "app/window/CSqlView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "tests/gui/KivFixture.h"
#include "tests/gui_commands/ModalAnswer.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

using namespace Dorvex::Test;

namespace {

// A menu item as the popup showed it.
struct Item
{
    // The action's data as an int; actions carry their command id there.
    int id;
    bool enabled;
    // The defaulted comparison lets whole menus be compared as vectors.
    bool operator==(const Item&) const = default;
};

// Lets gtest print an Item in failure messages as its id and "on" or "off".
void PrintTo(const Item& item, std::ostream* out)
{
    *out << item.id << (item.enabled ? " on" : " off");
}

class OutputListCommands : public KivFixture
{
protected:
    CSplitFrame& Open(const char* dsn = kDsn)
    {
        CSplitFrame& window = KivFixture::Open(dsn);
        // A real mouse click and visualRect need a laid-out, visible viewport, so the window is
        // sized and shown.
        window.resize(900, 600);
        window.show();
        return window;
    }

    static COutputView& View(CSplitFrame& window) { return *window.OutputPane().View(); }

    // A real right click at the point of the list's viewport: the popup's items (none when no
    // popup showed), then the item with the id chosen, or the popup closed.
    static std::vector<Item> RightClick(CSplitFrame& window, QPoint at, int choose = 0)
    {
        std::vector<Item> items;
        bool seen = false;
        QTimer timer;
        timer.setInterval(10);
        // Polling every 10 ms from a timer lets the popup be read and answered even while its own
        // loop is running.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            timer.stop();
            seen = true;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                items.push_back({action->data().toInt(), action->isEnabled()});
                if (action->data().toInt() == choose)
                    chosen = action;
            }
            if (chosen) {
                // The choice is made from the keyboard, making the item active and pressing
                // Return, as a user would.
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        timer.start();
        QTest::mouseClick(View(window).viewport(), Qt::RightButton, {}, at);
        // Lets the command chosen from the popup finish its work before the caller checks the
        // result.
        QApplication::processEvents();
        // "No popup" and "a popup with no items" both come back empty.
        return seen ? items : std::vector<Item>{};
    }

    // The centre of a row's first cell.
    static QPoint RowPoint(CSplitFrame& window, int row)
    {
        COutputView& view = View(window);
        // Processes pending layout first, so the rectangle matches the rows the last run put in.
        QApplication::processEvents();
        return view.visualRect(view.model()->index(row, 0)).center();
    }

    // Five pixels in from the bottom left of the viewport, which in a 600-pixel window lies below
    // the few rows these tests produce.
    static QPoint BelowRows(CSplitFrame& window) { return QPoint(5, View(window).viewport()->height() - 5); }
};

const std::vector<Item> kListMenuOff = {
    {ID_EXCEL_IT, false}, {ID_COPY_SELECTED_ROW, false}, {ID_COPY_ALL_ROWS, false}};

TEST_F(OutputListCommands, MenuEnablingAndCopies)
{
    CSplitFrame& window = Open();
    window.OutputPane().View()->model(); // the list starts empty
    // Even over an empty list the popup shows, with all three items off.
    EXPECT_EQ(RightClick(window, QPoint(20, 20)), kListMenuOff);

    RunScript(window, u"select id, name from people order by id;");
    // The rows (SQLite's count of 0 for a select is unknown: no count row).
    ASSERT_EQ(Rows(window), (std::vector<std::u16string>{u"1|Ann", u"2|Bob", u"3|Cid"}));
    const std::vector<Item> onRow = {
        {ID_EXCEL_IT, true}, {ID_COPY_SELECTED_ROW, true}, {ID_COPY_ALL_ROWS, true}};
    // A click on a row turns every item on and also selects that row.
    EXPECT_EQ(RightClick(window, RowPoint(window, 1)), onRow);
    // The row hit is selected.
    ASSERT_EQ(View(window).selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(View(window).selectionModel()->selectedRows().front().row(), 1);
    const std::vector<Item> offRows = {
        {ID_EXCEL_IT, true}, {ID_COPY_SELECTED_ROW, false}, {ID_COPY_ALL_ROWS, true}};
    // A click under the rows turns Copy Selected Row off, while Excel It and Copy All Rows stay
    // on.
    EXPECT_EQ(RightClick(window, BelowRows(window)), offRows);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    RightClick(window, RowPoint(window, 2), ID_COPY_SELECTED_ROW);
    // Every column of the list.
    ASSERT_EQ(window.List().ColumnCount(), 2);
    // A copied row joins its columns with ", ". Copy All Rows ends every row, including the last,
    // with CRLF.
    EXPECT_EQ(clipboard->text(), QStringLiteral("3, Cid"));
    RightClick(window, RowPoint(window, 0), ID_COPY_ALL_ROWS);
    EXPECT_EQ(clipboard->text(), QStringLiteral("1, Ann\r\n2, Bob\r\n3, Cid\r\n"));

    // Nothing selected: Copy Selected Row leaves the clipboard as it was.
    View(window).clearSelection();
    clipboard->setText(QStringLiteral("kept"));
    // Called directly, since the menu item would be greyed out with nothing selected.
    View(window).OnCopySelectedRow();
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
}

TEST_F(OutputListCommands, ExcelItWritesTheFileAndOpensIt)
{
    CSplitFrame& window = Open();
    TempDir dir("dorvex-excel");
    std::vector<QUrl> opened;
    bool opens = true;
    COutputViewHost& host = window.OutputViewHost();
    // The export goes into a temporary directory. openUrl records each URL and returns opens, so
    // the "no program" branch can be reached.
    host.exportPath = [&] {
        return dir / "dorvex.csv";
    };
    host.openUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    };
    AnswerDialogs();

    const std::string heading(55, 'h');
    RunScript(window, u"select 1 as id, 'a,b' as " + Zentrova::Utf8ToWide(heading) +
                          u", 'say \"hi\"' as q, 'two' || char(10) || 'lines' as n;");
    ASSERT_EQ(window.List().RowCount(), 1);
    const std::string headings = Zentrova::WideToUtf8(window.List().ColumnAt(1).heading);
    ASSERT_EQ(headings.substr(0, heading.size()), heading);

    RightClick(window, RowPoint(window, 0), ID_EXCEL_IT);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QString::fromStdString((dir / "dorvex.csv").string())));
    const std::string line1 = Zentrova::WideToUtf8(window.List().ColumnAt(0).heading) + "," + headings + "," +
                              Zentrova::WideToUtf8(window.List().ColumnAt(2).heading) + "," +
                              Zentrova::WideToUtf8(window.List().ColumnAt(3).heading) + "\r\n";
    // The run's result columns, not its heading column.
    EXPECT_EQ(ReadBytes(dir / "dorvex.csv"), line1 + "1,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n");
    EXPECT_TRUE(m_messages.empty());

    // A semicolon delimiter and UTF-16 files.
    window.Run().Format().delimiter = u";";
    window.Commands().Output().OnToggleUnicode();
    ASSERT_TRUE(window.Settings().output.unicodeFiles);
    View(window).OnExcelIt();
    const std::string bytes = ReadBytes(dir / "dorvex.csv");
    // UTF-16 little-endian with no byte order mark: the file opens directly with the first
    // heading, "id". With ";" as delimiter, "a,b" is written without quotes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("i\0d\0", 4));
    EXPECT_NE(bytes.find(std::string("1\0;\0a\0,\0b\0;\0", 12)), std::string::npos);

    // The desktop has no program for it.
    opens = false;
    View(window).OnExcelIt();
    EXPECT_EQ(m_messages, std::vector<std::u16string>{u"Unable to Locate Excel."});

    // The file cannot be created.
    m_messages.clear();
    host.exportPath = [&] {
        return dir / "missing" / "dorvex.csv";
    };
    View(window).OnExcelIt();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages.front().starts_with(u"An attempt to create the file\n"))
        << Zentrova::WideToUtf8(m_messages.front());
    // Three opens: the first export, the UTF-16 one and the one that found no program. The export
    // whose file could not be created never reached openUrl.
    EXPECT_EQ(opened.size(), 3u);
}

// A script whose results have fewer columns later on: every row keeps all its values.
TEST_F(OutputListCommands, ExcelItWritesEveryResultColumnOfAScript)
{
    CSplitFrame& window = Open();
    TempDir dir("dorvex-excel");
    window.OutputViewHost().exportPath = [&] {
        return dir / "dorvex.csv";
    };
    window.OutputViewHost().openUrl = [](const QUrl&) {
        return true;
    };
    AnswerDialogs();
    RunScript(window, u"select 1 as a, 2 as b, 3 as c, 4 as d;\r\nselect 5 as e, 6 as f;");
    ASSERT_EQ(window.List().RowCount(), 2);
    View(window).OnExcelIt();
    // The headings come from the first result, and the second result's row is padded with empty
    // fields to its four columns.
    EXPECT_EQ(ReadBytes(dir / "dorvex.csv"), "a,b,c,d\r\n1,2,3,4\r\n5,6,,\r\n");
}

// A SQLite data source named so that recognition takes it for the product, holding a table
// laid out as the product's sessions query answers.
struct Product
{
    // Label for SCOPED_TRACE; dsn and file name the data source and its database; table is the SQL
    // that fills s; menu, question and statement are the popup, the kill question and the kill
    // statement expected.
    const char* name;
    const char* dsn;
    const char* file;
    const char* table;
    std::vector<Item> menu;
    std::u16string question;
    std::u16string statement;
};

void CreateSessions(const Product& product)
{
    OdbcConfig& config = OdbcConfig::Instance();
    const auto path = config.ProductDatabasePath(product.file);
    // The old file is removed before the data source is added, so the create table statement does
    // not meet an existing table.
    std::filesystem::remove(path);
    config.AddSqliteDsn(product.dsn, path);
    RawOdbc odbc;
    odbc.Connect(product.dsn);
    odbc.Execute(product.table);
}

// In each table the first row is a usable session and the second holds a non-number where the
// session is read: Oracle sid 'abc', SQL Server spid 'sa', DB2 agent_id ''. For example Oracle's
// sid 123 and serial 4567.0 give the kill statement "'123,4567'" with no decimal part. DB2's
// question takes authid, appl and agent_id.
const std::vector<Product> kProducts = {
    {"Oracle",
     "SessOra",
     "sessions-Oracle.db",
     "create table s as select 'SCOTT' username, 'ACTIVE' status, 'scott' osuser, '' client, 'sqlplus' "
     "program,"
     " 'select 1' sql_text, 123 sid, 4567.0 serial, 1 a, 2 b, 'ALL' c, 3 d, 'today' e"
     " union all select 'ODD', 'x', 'x', 'x', 'x', 'x', 'abc', 1, 1, 1, 'x', 1, 'x'",
     {{ID_START_TRACE, true}, {ID_STOP_TRACE, true}, {ID_KILL_SESSION, true}},
     u"Are you sure you wish to kill the user SCOTT, Sid 123",
     u"Alter system kill session '123,4567';"},
    {"SQL Server",
     "SessMss",
     "sessions-SQLS.db",
     "create table s as select 53 spid, 0 kpid, 0 blocked, 'x' waittype, 0 waittime, 'AWAITING' lastwaittype"
     " union all select 'sa', 0, 0, 'x', 0, 'y'",
     {{ID_START_TRACE, false}, {ID_STOP_TRACE, false}, {ID_KILL_SESSION, true}},
     u"Are you sure you wish to kill the user 53, Sid AWAITING",
     u"KILL 53;"},
    {"DB2",
     "SessDb2",
     "sessions-db2.db",
     "create table s as select 'now' ts, 'SAMPLE' alias, 'SAMPLE' db, 812 agent_id, 'db2bp' appl, 'DB2INST1' "
     "authid"
     " union all select 'now', 'x', 'x', '', 'x', 'x'",
     {{ID_START_TRACE, false}, {ID_STOP_TRACE, false}, {ID_KILL_SESSION, true}},
     u"Are you sure you wish to kill the user DB2INST1 (db2bp), Sid 812",
     u"CALL SYSPROC.ADMIN_CMD( 'force application (812)');"},
};

// A result whose early rows moved to the list's temporary file still shows, copies and
// exports them.
TEST_F(OutputListCommands, SpilledRowsShowCopyAndExport)
{
    CSplitFrame& window = Open();
    TempDir dir("dorvex-spill");
    // A spill directory and a budget of 1 push all but the latest rows out to the temporary file.
    window.List().Rows().SetSpillDirectory(dir.Path());
    window.List().Rows().SetBudget(1);
    // A limit well above the 5000 rows, so the run does not stop to ask about a large result.
    window.Run().Settings().maxRows = 10000;
    COutputViewHost& host = window.OutputViewHost();
    host.exportPath = [&] {
        return dir / "dorvex.csv";
    };
    host.openUrl = [](const QUrl&) {
        return true;
    };

    constexpr int kRows = 5000;
    RunScript(window, u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
                      u"select x, 'n\u00e9 ' || x as name from c;");
    ASSERT_EQ(window.List().RowCount(), kRows);
    EXPECT_GT(window.List().Rows().SpilledBlocks(), 0);
    EXPECT_EQ(window.List().Rows().SpillError(), u"");

    std::u16string all;
    // The clipboard form separates columns with ", " and the CSV form with ","; both end lines
    // with CRLF, and the CSV is UTF-8.
    std::string csv = Zentrova::WideToUtf8(window.List().ColumnAt(0).heading + u"," +
                                           window.List().ColumnAt(1).heading + u"\r\n");
    for (int r = 1; r <= kRows; ++r) {
        const std::u16string n = Zentrova::Utf8ToWide(std::to_string(r));
        all += n + u", n\u00e9 " + n + u"\r\n";
        csv += Zentrova::WideToUtf8(n + u",n\u00e9 " + n + u"\r\n");
    }
    // Shown: the view reads the first rows back.
    QAbstractItemModel& model = *View(window).model();
    ASSERT_EQ(model.rowCount(), kRows);
    // Scrolling to the top makes the view ask for the first rows, which are among those moved to
    // the file.
    View(window).scrollToTop();
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("n\u00e9 2"));
    EXPECT_EQ(model.index(kRows - 1, 1).data().toString(), QStringLiteral("n\u00e9 5000"));

    QClipboard* clipboard = QGuiApplication::clipboard();
    RightClick(window, RowPoint(window, 0), ID_COPY_SELECTED_ROW);
    EXPECT_EQ(clipboard->text(), QStringLiteral("1, n\u00e9 1"));
    View(window).OnCopyAllRows();
    EXPECT_EQ(clipboard->text().toStdU16String(), all);
    View(window).OnExcelIt();
    EXPECT_EQ(ReadBytes(dir / "dorvex.csv"), csv);
}

// The list's temporary file cannot be created: the fetch ends with the rows so far and says why.
TEST_F(OutputListCommands, AFailingTemporaryFileEndsTheFetch)
{
    CSplitFrame& window = Open();
    TempDir dir("dorvex-spill");
    // The spill directory does not exist, so the first spill fails.
    window.List().Rows().SetSpillDirectory(dir / "missing");
    window.List().Rows().SetBudget(1);
    window.Run().Settings().maxRows = 10000;
    RunScript(window, u"with recursive c(x) as (select 1 union all select x + 1 from c where x < 5000) "
                      u"select x from c;");
    const auto rows = Rows(window);
    ASSERT_GT(rows.size(), 2u);
    ASSERT_LT(rows.size(), 5001u);
    EXPECT_EQ(rows[0], u"1");
    // With n rows in all, the data rows are 1 to n - 1, so the row before the message holds n - 1.
    EXPECT_EQ(rows[rows.size() - 2], Zentrova::Utf8ToWide(std::to_string(rows.size() - 1)));
    EXPECT_TRUE(rows.back().starts_with(u"Output list stopped: Cannot create a temporary file in " +
                                        Zentrova::Utf8ToWide((dir / "missing").string())))
        << Zentrova::WideToUtf8(rows.back());
    EXPECT_FALSE(window.Run().IsRunning());
}

TEST_F(OutputListCommands, SessionCommandsPerProduct)
{
    for (const auto& product : kProducts) {
        SCOPED_TRACE(product.name);
        CreateSessions(product);
        // Each product opens its own data source, so product recognition runs anew.
        CSplitFrame& window = Open(product.dsn);
        RunScript(window, u"select * from s;");
        // A session and one whose session value is not a number.
        ASSERT_EQ(window.List().RowCount(), 2);
        // As the sessions command leaves it.
        window.Document().m_bSessionList = true;

        // No row hit: no menu.
        EXPECT_TRUE(RightClick(window, BelowRows(window)).empty());
        EXPECT_EQ(View(window).ClickedRow(), -1);
        EXPECT_EQ(RightClick(window, RowPoint(window, 0)), product.menu);

        // Kill, answered No: nothing runs.
        const std::u16string before = window.Editor().CommandString();
        std::u16string question;
        QString title;
        {
            ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
                question = box.text().toStdU16String();
                title = box.windowTitle();
                box.done(QMessageBox::No);
            });
            RightClick(window, RowPoint(window, 0), ID_KILL_SESSION);
            EXPECT_EQ(answer.Count(), 1);
        }
        EXPECT_EQ(question, product.question);
        EXPECT_EQ(title, QStringLiteral("(Kill Session"));
        EXPECT_EQ(window.Editor().CommandString(), before);
        EXPECT_TRUE(window.Document().m_bSessionList);

        // Kill, answered Yes: the statement runs through the run road, which ends the session list.
        {
            // Yes puts the product's statement in the editor and runs it; ending the session list
            // is checked below.
            ModalAnswer<QMessageBox> answer([&](QMessageBox& box) { box.done(QMessageBox::Yes); });
            RightClick(window, RowPoint(window, 0), ID_KILL_SESSION);
            EXPECT_EQ(answer.Count(), 1);
        }
        EXPECT_EQ(window.Editor().CommandString(), product.statement);
        EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
        EXPECT_FALSE(window.Document().m_bSessionList);
        // The statement run must be a prefix of the product's statement and longer than five
        // characters.
        EXPECT_TRUE(product.statement.starts_with(window.Run().LastSql()))
            << Zentrova::WideToUtf8(window.Run().LastSql());
        EXPECT_GT(window.Run().LastSql().size(), 5u);

        // A row whose session is not an integer: refused before any question.
        RunScript(window, u"select * from s;");
        window.Document().m_bSessionList = true;
        std::u16string refusal;
        {
            ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
                refusal = box.text().toStdU16String();
                box.done(QMessageBox::Ok);
            });
            // Row 1 holds the value that is not a number, so the only box is the refusal and the
            // editor keeps the last statement.
            RightClick(window, RowPoint(window, 1), ID_KILL_SESSION);
            EXPECT_EQ(answer.Count(), 1);
        }
        EXPECT_EQ(refusal, u"Unable to locate a session to kill. Aborted.");
        EXPECT_EQ(window.Editor().CommandString(), product.statement);
        // Stop ends this product's session before the loop opens the next data source.
        Stop();
    }
}

TEST_F(OutputListCommands, OracleTraceRunsWithoutAsking)
{
    CreateSessions(kProducts.front());
    CSplitFrame& window = Open(kProducts.front().dsn);
    RunScript(window, u"select * from s;");
    window.Document().m_bSessionList = true;
    // No ModalAnswer is set up: tracing asks nothing. Both statements use Oracle's sid 123 and
    // serial 4567, with TRUE to start and FALSE to stop.
    RightClick(window, RowPoint(window, 0), ID_START_TRACE);
    EXPECT_EQ(window.Editor().CommandString(),
              u"{Call sys.dbms_system.set_sql_trace_in_session(123,4567,TRUE)};");
    EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
    // The trace run ended the session list, so the sessions are fetched and the mode set again
    // before Stop Trace.
    RunScript(window, u"select * from s;");
    window.Document().m_bSessionList = true;
    RightClick(window, RowPoint(window, 0), ID_STOP_TRACE);
    EXPECT_EQ(window.Editor().CommandString(),
              u"{Call sys.dbms_system.set_sql_trace_in_session(123,4567,FALSE)};");
    EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
}

TEST_F(OutputListCommands, CompilePlsqlShowsItsOutcomeAndEndsTheSessionList)
{
    CSplitFrame& window = Open();
    window.Document().m_bSessionList = true;
    EXPECT_TRUE(m_app->MainFrame().Bars().Action(ID_COMPILE_PLSQL)->isEnabled());
    window.Editor().SetWholeText(u"select 1;");
    std::vector<bool> busy;
    // Records IsBusy at each Changed signal. The expected {true, false} means the compile sends
    // exactly two changes: busy, then done.
    QObject::connect(&window.Document(), &CKivDoc::Changed,
                     [&] { busy.push_back(window.Document().IsBusy()); });
    m_app->MainFrame().Bars().Action(ID_COMPILE_PLSQL)->trigger();
    EXPECT_FALSE(window.Document().m_bSessionList);
    // The statement in the editor names no procedure, so the compile lists a single message under
    // the heading "Statement Not Executed".
    EXPECT_EQ(Rows(window), std::vector<std::u16string>{u"Unable to locate Procedure name."});
    EXPECT_EQ(window.List().ColumnAt(0).heading, u"Statement Not Executed");
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_FALSE(window.Document().IsBusy());

    // The export writes the compile's own listing whole, whatever the last run's columns.
    RunScript(window, u"select id, name from people order by id;");
    ASSERT_FALSE(window.Run().LastSql().empty());
    m_app->MainFrame().Bars().Action(ID_COMPILE_PLSQL)->trigger();
    // The compile leaves no last statement behind.
    EXPECT_EQ(window.Run().LastSql(), u"");
    TempDir dir("dorvex-excel");
    window.OutputViewHost().exportPath = [&] {
        return dir / "dorvex.csv";
    };
    window.OutputViewHost().openUrl = [](const QUrl&) {
        return true;
    };
    View(window).OnExcelIt();
    // The export takes the compile's one-column listing, not the two columns of the earlier people
    // run.
    EXPECT_EQ(ReadBytes(dir / "dorvex.csv"),
              "Statement Not Executed\r\nUnable to locate Procedure name.\r\n");
}

// Pictures for looking at, taken only when DORVEX_SCREENSHOT_DIR names a directory (run under
// Xvfb with the xcb platform): the output list's menu and a compile with errors.
class OutputListScreenshots : public OutputListCommands
{
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("DORVEX_SCREENSHOT_DIR");
        // Skips before the fixture's SetUp, so no program starts when no directory is given.
        if (!dir || !*dir)
            GTEST_SKIP() << "DORVEX_SCREENSHOT_DIR is not set";
        m_dir = dir;
        OutputListCommands::SetUp();
    }

    void Place()
    {
        m_app->MainFrame().move(0, 0);
        m_app->MainFrame().resize(1000, 700);
        // Gives the window manager time to place and size the frame before any picture.
        QTest::qWait(200);
    }

    void Shot(const char* name)
    {
        QTest::qWait(300);
        // Window id 0 grabs the whole screen, so open popups are in the picture too.
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.save(QString::fromStdString((m_dir / name).string())));
    }

    std::filesystem::path m_dir;
};

TEST_F(OutputListScreenshots, MenuAndCompileWithErrors)
{
    {
        CSplitFrame& window = Open();
        Place();
        RunScript(window, u"select id, name from people order by id;");
        COutputView& view = View(window);
        const QPoint at = RowPoint(window, 1);
        // The menu is built directly and opened with popup, which does not block, so the picture
        // can be taken while it shows; the unique_ptr deletes it before Stop.
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(at));
        menu->popup(view.viewport()->mapToGlobal(at));
        Shot("output-list-menu.png");
        menu.reset();
        Stop();
    }
    {
        CreateSessions(kProducts.front());
        CSplitFrame& window = Open(kProducts.front().dsn);
        Place();
        RunScript(window, u"select * from s;");
        window.Document().m_bSessionList = true;
        COutputView& view = View(window);
        const QPoint at = RowPoint(window, 0);
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(at));
        menu->popup(view.viewport()->mapToGlobal(at));
        Shot("output-list-session-menu.png");
        menu.reset();
        Stop();
    }
    // The last picture needs a PostgreSQL server.
    DORVEX_REQUIRE_POSTGRES(server);
    Start({"-o", server->Dsn(), "-i", "64", "-u", "postgres", "-a"});
    CSplitFrame* window = FirstWindow();
    ASSERT_NE(window, nullptr);
    Place();
    // The function body lacks the semicolon after its return line and has stray text after its
    // end, so the compile reports errors; the lone "/" line ends the block.
    window->Editor().SetWholeText(
        u"create or replace function raise_pay(amount numeric) returns numeric\n"
        u"language plpgsql as $$\n"
        u"begin\n"
        u"  return amount * 1.1\n"
        u"end $$ 'an extra text that the parser does not expect here, long enough to "
        u"run past one row of the list';\n/\n");
    m_app->MainFrame().Bars().Action(ID_COMPILE_PLSQL)->trigger();
    // At least two rows are required, so the picture shows an error listing rather than a single
    // message.
    ASSERT_GE(window->List().RowCount(), 2);
    Shot("compile-with-errors.png");
}

} // namespace
