/*
 * Runs the real application against a SQLite ODBC data source set up in a temporary configuration.
 * SetUp redirects the settings directory and builds the database once. Start then constructs CKiv
 * and runs its start-up, and Stop closes and destroys it. The helpers in between pump the Qt event
 * loop until windows open or runs end. AnswerDialogs polls for modal dialogs and closes them, so
 * tests never block on user input.
 */
#include "tests/gui/KivFixture.h"

#include "app/frame/CMainFrame.h"
#include "app/window/CKivDoc.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/OutputListRows.h"
#include "tests/support/RawOdbc.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <stdexcept>

namespace Dorvex::Test {

namespace {

void CreateDatabase()
{
    // The database is built once per test process, so each later test sees whatever earlier tests
    // wrote to people or hits.
    static bool created = false;
    if (created)
        return;
    OdbcConfig& config = OdbcConfig::Instance();
    const auto database = config.DataDirectory() / "guilite.db";
    // Removes a file left by an earlier run, so the create table statements start from an empty
    // database.
    std::filesystem::remove(database);
    config.AddSqliteDsn("GuiLite", database);
    RawOdbc odbc;
    odbc.Connect("GuiLite");
    odbc.Execute("create table people (id integer primary key, name varchar(20))");
    odbc.Execute("insert into people values (1, 'Ann')");
    odbc.Execute("insert into people values (2, 'Bob')");
    odbc.Execute("insert into people values (3, 'Cid')");
    odbc.Execute("create table hits (n integer)");
    created = true;
}

} // namespace

void KivFixture::SetUp()
{
    ::setenv("XDG_CONFIG_HOME", m_config.Path().c_str(), 1);
    CreateDatabase();
}

void KivFixture::TearDown()
{
    // The application is stopped before the timer goes, so dialogs raised while windows close are
    // still answered.
    Stop();
    m_answerTimer.reset();
}

CKiv& KivFixture::Start(std::vector<std::string> arguments)
{
    m_app = std::make_unique<CKiv>(std::move(arguments), m_profileFile);
    // EXPECT rather than ASSERT: a failed start-up is reported, but the application is still
    // returned.
    EXPECT_TRUE(m_app->InitInstance());
    return *m_app;
}

void KivFixture::Stop()
{
    if (!m_app)
        return;
    // Unsaved editor text would ask before the windows close.
    for (CSplitFrame* window : m_app->MainFrame().ConnectionWindows())
        window->Document().SetModifiedFlag(false);
    m_app->MainFrame().close();
    // Lets the close and its deferred events run while the application still exists; the second
    // pass flushes what its destruction posted.
    QApplication::processEvents();
    m_app.reset();
    QApplication::processEvents();
}

CSplitFrame* KivFixture::FirstWindow()
{
    // The window opens from a posted command, so it may not exist yet; after 30 seconds without
    // one, this returns nullptr.
    WaitUntil([&] { return !m_app->MainFrame().ConnectionWindows().empty(); });
    const auto windows = m_app->MainFrame().ConnectionWindows();
    return windows.empty() ? nullptr : windows.front();
}

CSplitFrame& KivFixture::OpenedWindow()
{
    CSplitFrame* window = FirstWindow();
    if (!window)
        throw std::runtime_error("no connection window opened");
    return *window;
}

CSplitFrame& KivFixture::Open(const std::string& dsn, std::vector<std::string> extra)
{
    std::vector<std::string> arguments{"-o", dsn, "-i", "64", "-a"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    Start(std::move(arguments));
    return OpenedWindow();
}

bool KivFixture::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one already true returns true even with a
    // zero limit. Each pass runs events for at most 20 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void KivFixture::RunScript(CSplitFrame& window, const std::u16string& script)
{
    window.Editor().SetWholeText(script);
    window.OnSqlRun();
    // A run still going after 30 seconds fails the test, but the test continues.
    EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
    QApplication::processEvents();
}

std::vector<std::u16string> KivFixture::Rows(const CSplitFrame& window)
{
    return OutputListRows(window.List());
}

void KivFixture::AnswerDialogs()
{
    m_answerTimer = std::make_unique<QTimer>();
    m_answerTimer->setInterval(20);
    // Every 20 ms the active modal widget is checked.
    QObject::connect(m_answerTimer.get(), &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // QMessageBox derives from QDialog, so it must be matched first, or its text would not be
        // recorded.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_messages.push_back(box->text().toStdU16String());
            // Closes with the default button's standard result, or with Ok when there is no
            // default button.
            box->done(box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::Ok);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->accept();
        }
    });
    m_answerTimer->start();
}

} // namespace Dorvex::Test
