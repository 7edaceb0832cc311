/*
 * Drives the whole application through its real dialogs, as a user would, against a SQLite data
 * source the suite registers under ODBC. Each test triggers a menu command and answers the modal
 * dialog it opens through AnswerNextDialog. That answer must be scheduled before the trigger,
 * because the trigger does not return until the dialog closes. The tests cover opening a
 * connection and running a query, cancelling the logon, and Options changing the settings and the
 * profile file. The last test covers a profile file put beside the program by another user.
 */
#include "app/frame/CKiv.h"
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/logon/CLogon.h"
#include "app/logon/CProfile.h"
#include "app/shell/ProfileFile.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/KivFixture.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using Dorvex::Test::OdbcConfig;
using Dorvex::Test::RawOdbc;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

// Matches the button's exact visible text and returns null when no button has it.
QPushButton* ButtonOf(QWidget* dialog, const char* text)
{
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String(text))
            return button;
    }
    return nullptr;
}

// Answers the next modal dialog of type Dialog once it shows, as a user would.
template <typename Dialog> void AnswerNextDialog(std::function<void(Dialog&)> answer)
{
    // The timer fires inside the dialog's own event loop. Until the active modal widget is a
    // Dialog it re-arms itself every 10 ms, so the answer runs exactly once, on the first such
    // dialog.
    QTimer::singleShot(10, [answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            AnswerNextDialog<Dialog>(answer);
            return;
        }
        answer(*dialog);
    });
}

// Dorvex started without a command line, over the demo data source, with its settings and
// profile file in the fixture's temp dir.
class InteractiveRoadTest : public Dorvex::Test::KivFixture
{
protected:
    // Runs once per suite. The table is emptied and refilled, so every run sees exactly the three
    // rows whatever an earlier run left behind.
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "road-demo.db";
        config.AddSqliteDsn("DorvexDemo", database);
        RawOdbc odbc;
        odbc.Connect("DorvexDemo");
        odbc.Execute("create table if not exists people (id integer, name varchar(20))");
        odbc.Execute("delete from people");
        odbc.Execute("insert into people values (1, 'Ada')");
        odbc.Execute("insert into people values (2, 'Brian')");
        odbc.Execute("insert into people values (3, 'Clara')");
    }

    void SetUp() override
    {
        KivFixture::SetUp();
        Start();
    }

    void TearDown() override
    {
        // Closed before the main frame goes: its destruction with windows still open calls
        // back into it (see the report).
        if (m_app) {
            m_app->MainFrame().MdiArea()->closeAllSubWindows();
            // Closed subwindows may only be scheduled for deletion; flushing deferred deletes and
            // then pending events destroys them here rather than during the frame's teardown.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        KivFixture::TearDown();
    }

    void Trigger(int id) { m_app->MainFrame().Bars().Action(id)->trigger(); }
    int WindowCount() { return static_cast<int>(m_app->MainFrame().MdiArea()->subWindowList().size()); }

    // Types only a prefix of the name and relies on the picker completing it to DorvexDemo. The
    // password stays empty, and the result is null if no connection window became active.
    CSplitFrame* NewConnectionOnTheDemo()
    {
        AnswerNextDialog<CLogon>([](CLogon& logon) {
            auto* picker = logon.findChild<QLineEdit*>(QStringLiteral("dsnEdit"));
            QTest::keyClicks(picker, QStringLiteral("DorvexDe"));
            logon.findChild<QLineEdit*>(QString::number(CLogon::IDC_USER))->setText(QStringLiteral("demo"));
            QTest::mouseClick(ButtonOf(&logon, "OK"), Qt::LeftButton);
        });
        Trigger(ID_FILE_NEW);
        return m_app->MainFrame().ActiveConnectionWindow();
    }

    // Where Options is expected to write the profile file, inside the fixture's config directory.
    std::filesystem::path m_profilePath = m_config / "pellam.ini";
};

TEST_F(InteractiveRoadTest, NewConnectionOnTheDemoRunsAQuery)
{
    EXPECT_TRUE(m_app->MainFrame().isVisible());
    EXPECT_EQ(WindowCount(), 0) << "no window opens without a command line";

    CSplitFrame* window = NewConnectionOnTheDemo();
    ASSERT_TRUE(window);
    EXPECT_EQ(WindowCount(), 1);
    EXPECT_TRUE(window->Connection().IsConnected());
    EXPECT_EQ(window->Settings().dataSource.name, u"DorvexDemo");
    EXPECT_EQ(window->Settings().dataSource.architecture, Zentrova::Architecture::Bits64);
    EXPECT_EQ(window->Settings().user, u"demo");
    // The caption is the user followed by the data source and its architecture in parentheses.
    EXPECT_EQ(window->Caption(), u"demo (DorvexDemo (64bit))");

    window->Editor().setPlainText(QStringLiteral("select id, name from people order by id"));
    Trigger(ID_SQL_RUN);
    // The run is asynchronous, so this polls until it has finished and the list holds at least the
    // three seeded rows.
    ASSERT_TRUE(WaitUntil([&] { return !window->Run().IsRunning() && window->List().RowCount() >= 3; }));
    const Zentrova::OutputListModel& list = window->List();
    ASSERT_GE(list.ColumnCount(), 2);
    std::vector<std::u16string> names;
    for (int row = 0; row < list.RowCount(); ++row)
        names.push_back(list.Cell(row, 1));
    for (const std::u16string name : {u"Ada", u"Brian", u"Clara"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << testing::PrintToString(name);
}

TEST_F(InteractiveRoadTest, CancelledLogonCreatesNoWindow)
{
    AnswerNextDialog<CLogon>(
        [](CLogon& logon) { QTest::mouseClick(ButtonOf(&logon, "Cancel"), Qt::LeftButton); });
    Trigger(ID_FILE_NEW);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_FALSE(m_app->MainFrame().ActiveConnectionWindow());
}

TEST_F(InteractiveRoadTest, OptionsChangesTheSettingsOfTheWindowAndOfNewOnes)
{
    CSplitFrame* window = NewConnectionOnTheDemo();
    ASSERT_TRUE(window);
    AnswerNextDialog<CProfile>([](CProfile& profile) {
        QTest::mouseClick(profile.findChild<QPushButton*>(QString::number(CProfile::IDC_ADD)),
                          Qt::LeftButton);
        QTest::keyClicks(profile.findChild<QLineEdit*>(QString::number(CProfile::IDC_PROFILE_NAME)),
                         QStringLiteral("Demo"));
        auto* picker = profile.findChild<QLineEdit*>(QStringLiteral("dsnEdit"));
        picker->setFocus();
        // Selecting all first makes the typed prefix replace the picker's current text instead of
        // appending to it.
        picker->selectAll();
        QTest::keyClicks(picker, QStringLiteral("DorvexDe"));
        profile.findChild<QLineEdit*>(QString::number(CProfile::IDC_USER))->setText(QStringLiteral("reader"));
        profile.findChild<QLineEdit*>(QString::number(CProfile::IDC_MAX_ROWS))->setText(QStringLiteral("2"));
        profile.findChild<QLineEdit*>(QString::number(CProfile::IDC_MAX_HALT))->setText(QStringLiteral("Y"));
        QTest::mouseClick(ButtonOf(&profile, "OK"), Qt::LeftButton);
    });
    Trigger(ID_TOOLS_OPTIONS);

    const Zentrova::ConnectionSettings& settings = m_app->Settings();
    EXPECT_EQ(settings.profileName, u"Demo");
    EXPECT_EQ(settings.user, u"reader");
    EXPECT_EQ(settings.dataSource.name, u"DorvexDemo");
    EXPECT_EQ(settings.maximumRows, 2);
    EXPECT_TRUE(settings.haltAtMaximum);
    // Options pushes the row limit and halt flag into the already open window but leaves that
    // window's connection alone.
    EXPECT_EQ(window->Run().Settings().maxRows, 2) << "the open window copies the maximum rows again";
    EXPECT_TRUE(window->Run().Settings().autoQuitMaxRows);
    EXPECT_EQ(window->Settings().user, u"demo") << "its user and data source stay";

    Zentrova::ProfileFile file;
    ASSERT_TRUE(file.LoadProfiles(m_profilePath, m_app->Messages()));
    EXPECT_EQ(file.Content().defaultProfileName, u"Demo");
    EXPECT_EQ(file.Content().maxRows, 2);

    // The next window's logon dialog starts from the new profile.
    AnswerNextDialog<CLogon>([](CLogon& logon) {
        // The logon dialog starts from the profile just saved, and the picker shows the data
        // source's display text.
        EXPECT_EQ(logon.windowTitle(), QStringLiteral("Dorvex (Profile: Demo)"));
        EXPECT_EQ(logon.findChild<QLineEdit*>(QStringLiteral("dsnEdit"))->text(),
                  QStringLiteral("DorvexDemo (64-bit)"));
        EXPECT_EQ(logon.findChild<QLineEdit*>(QString::number(CLogon::IDC_USER))->text(),
                  QStringLiteral("reader"));
        QTest::mouseClick(ButtonOf(&logon, "OK"), Qt::LeftButton);
    });
    Trigger(ID_FILE_NEW);
    EXPECT_EQ(WindowCount(), 2);
}

// In a program directory every user may write to, the profile file is looked for at each use:
// one that another user puts beside the program after the start is neither shown by Options
// nor replaced on OK; the user's own file in the per-user directory serves.
TEST_F(InteractiveRoadTest, OptionsNeverUsesAProfileFileThatAnotherUserPutBesideTheProgramLater)
{
    // Only root can hand a file to another user with chown, so the test runs only as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user's needs root";
    TempDir program("dorvex-program");
    // Any user may write to this program directory, so the profile file left in it must not be
    // trusted.
    ASSERT_EQ(::chmod(program.Path().c_str(), 0777), 0);
    Stop();
    // The profile location is fixed at start, so the app is stopped and restarted with the profile
    // file looked for beside the program.
    m_profileFile = Zentrova::ProfileLocation::BesideProgramIn(program.Path());
    Start();

    const auto theirs = program / "pellam.ini";
    const std::string text = "[defaults]\r\nProfile=Theirs\r\nHistory=Y\r\nMax_Halt=N\r\nMax_Rows=100\r\n"
                             "SystemTable=Y\r\nSynonym=N\r\nEncrypt=No\r\n[odbc]\r\nProfile=Theirs\r\n"
                             "ODBC=DorvexDemo\r\nDSN Architecture=64\r\nUser=them\r\nPassword=x\r\n";
    WriteBytes(theirs, text);
    constexpr uid_t kOtherUser = 65534;
    // The file now belongs to a user other than the one running the app, and anyone may write to
    // it.
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);

    QStringList shown;
    AnswerNextDialog<CProfile>([this, &shown](CProfile& profile) {
        auto* list = profile.findChild<QListWidget*>(QString::number(CProfile::IDC_PROFILE_LIST));
        for (int row = 0; list && row < list->count(); ++row)
            shown << list->item(row)->text();
        QTest::mouseClick(ButtonOf(&profile, "OK"), Qt::LeftButton);
    });
    Trigger(ID_TOOLS_OPTIONS);

    // The other user's profile is not listed, not made current, and its bytes, owner and
    // permission bits are unchanged after OK.
    EXPECT_FALSE(shown.contains(QStringLiteral("Theirs")));
    EXPECT_NE(m_app->Settings().profileName, u"Theirs");
    EXPECT_EQ(ReadBytes(theirs), text);
    struct stat info = {};
    ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    // OK saved the profile into the per-user directory instead of beside the program.
    EXPECT_TRUE(std::filesystem::exists(m_config / "Zentrova" / "pellam.ini"));
}

} // namespace
