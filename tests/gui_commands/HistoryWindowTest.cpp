// The history commands of a connection window on the main frame's "History" combo, with the
// real clipboard and file dialogs, under the offscreen platform.
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CSplitFrame.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "tests/gui/KivFixture.h"
#include "tests/gui_commands/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

using namespace Dorvex::Test;

namespace {

// Starts the program with one connection window and reaches the main frame's History combo and
// command actions, with the history files kept in a temporary directory.
class HistoryWindow : public KivFixture
{
protected:
    CSplitFrame& Open()
    {
        Start({"-o", kDsn, "-i", "64", "-a"});
        // Points the program directory at the temporary directory, with a trailing slash, so Save
        // History's own file, vyr.hst, is written under m_files.
        m_app->MainFrame().m_strProgramDirectory = m_files.Path().u16string() + u"/";
        return OpenedWindow();
    }

    QComboBox& Combo() const { return *m_app->MainFrame().HistoryCombo(); }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Combo().count(); ++i)
            items << Combo().itemText(i);
        return items;
    }
    QAction* Action(int id) const { return m_app->MainFrame().Bars().Action(id); }
    void Trigger(int id) { Action(id)->trigger(); }
    bool Enabled(int id) const
    {
        // Refreshes the command states first, so the flag that is read matches the current
        // selection and switches.
        m_app->MainFrame().UpdateCommandStates();
        return Action(id)->isEnabled();
    }
    void WaitForRun(CSplitFrame& window)
    {
        EXPECT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
        // Lets the events posted at the end of the run reach the list and the combo before the
        // test reads them.
        QApplication::processEvents();
    }

    // Triggers the command and answers its file dialog with the path, or cancels it.
    void TriggerWithFile(int id, const std::filesystem::path& path)
    {
        // The answer must exist before Trigger, because the file dialog's exec() blocks inside
        // Trigger; a count of 1 shows the dialog appeared once.
        ModalAnswer<QFileDialog> answer(TypePathOrCancel(path));
        Trigger(id);
        EXPECT_EQ(answer.Count(), 1);
    }

    TempDir m_files{"dorvex-gui-history"};
};

TEST_F(HistoryWindow, RunAndF5RecordRunSelectedDoesNot)
{
    CSplitFrame& window = Open();
    // Running the statement with and without the closing semicolon leaves a single entry.
    RunScript(window, u"select name from people where id = 1");
    RunScript(window, u"select name from people where id = 1;");
    EXPECT_EQ(Items(), QStringList{"select name from people where id = 1;"});
    EXPECT_EQ(Combo().currentIndex(), -1);

    RunScript(window, u"select name from people where id = 2;");
    // F5 runs the last statement again (id = 2, giving Bob); because that statement is already the
    // newest entry, the list stays at two entries.
    Trigger(ID_RERUN_LAST_STATEMENT);
    WaitForRun(window);
    EXPECT_EQ(Rows(window).back(), u"Bob");
    EXPECT_EQ(Items(), (QStringList{"select name from people where id = 2;",
                                    "select name from people where id = 1;"}));

    // Run selected runs the entry through the command road: not recorded again.
    Combo().setCurrentIndex(1);
    // Index 1 holds the id = 1 statement, so Ann is the last row.
    Trigger(ID_RUN_HISTORY_COMMAND);
    WaitForRun(window);
    EXPECT_EQ(Rows(window).back(), u"Ann");
    EXPECT_EQ(Items().size(), 2);

    // F5 after it runs that statement again, and records it.
    Trigger(ID_RERUN_LAST_STATEMENT);
    WaitForRun(window);
    // F5 now runs the id = 1 statement run from the history. Because "id = 2" is on top, it is
    // recorded as a new first entry, making three.
    EXPECT_EQ(Items().front(), QStringLiteral("select name from people where id = 1;"));
    EXPECT_EQ(Items().size(), 3);
}

TEST_F(HistoryWindow, EnablingFollowsTheSwitchAndTheSelection)
{
    CSplitFrame& window = Open();
    RunScript(window, u"select 1;");
    // In order: copy, run selected, paste, save, save as, load, load from, clear and F5. The first
    // two need a selected entry.
    const int ids[] = {ID_COPY_FROM_HISTORY, ID_RUN_HISTORY_COMMAND, ID_PASTE_TO_HISTORY,
                       ID_SAVE_HISTORY,      ID_SAVE_HISTORY_AS,     ID_LOAD_HISTORY,
                       ID_LOAD_HISTORY_FROM, ID_CLEAR_HISTORY,       ID_RERUN_LAST_STATEMENT};
    const auto states = [&] {
        std::vector<bool> enabled;
        for (int id : ids)
            enabled.push_back(Enabled(id));
        return enabled;
    };
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true, true, true, true, true, true}));
    Combo().setCurrentIndex(0);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, true, true, true, true}));
    // With the history switched off, copy, run and paste turn off. Save, load, clear and F5 stay
    // on.
    Trigger(ID_SHOW_HISTORY_BARS);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, true, true, true, true, true, true}));
}

TEST_F(HistoryWindow, CopyAndPasteGoThroughTheClipboard)
{
    CSplitFrame& window = Open();
    RunScript(window, u"select name from people where id = 3;");
    Combo().setCurrentIndex(0);
    Trigger(ID_COPY_FROM_HISTORY);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select name from people where id = 3;"));

    // Without a selection the command is greyed and the clipboard keeps its text.
    Combo().setCurrentIndex(-1);
    EXPECT_FALSE(Enabled(ID_COPY_FROM_HISTORY));
    Trigger(ID_COPY_FROM_HISTORY);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select name from people where id = 3;"));

    QApplication::clipboard()->setText(QStringLiteral("select 1\r\nfrom people;"));
    // Paste puts the clipboard text on top and selects it. The list shows its first line with the
    // " ..." marker.
    Trigger(ID_PASTE_TO_HISTORY);
    EXPECT_EQ(Items().front(), QStringLiteral("select 1 ...")) << "the list shows the first line";
    EXPECT_EQ(Combo().currentIndex(), 0);
    EXPECT_EQ(Items().size(), 2);
    QApplication::clipboard()->clear();
    // The entry went into the history whole: copying it back gives both lines and the CRLF.
    Trigger(ID_COPY_FROM_HISTORY);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 1\r\nfrom people;"))
        << "copied whole";
}

TEST_F(HistoryWindow, SaveLoadAndClear)
{
    CSplitFrame& window = Open();
    RunScript(window, u"select name from people where id = 1;");
    QApplication::clipboard()->setText(QStringLiteral("select 2\r\nfrom people;"));
    Trigger(ID_PASTE_TO_HISTORY);
    const QStringList saved = Items();

    const auto path = m_files / "saved.hst";
    TriggerWithFile(ID_SAVE_HISTORY_AS, path);
    // The oldest entry is written first and each entry ends in CRLF. The pasted entry's inner
    // "\r\n" is written as "\r\r\n".
    EXPECT_EQ(ReadBytes(path), "select name from people where id = 1;\r\nselect 2\r\r\nfrom people;\r\n");
    TriggerWithFile(ID_SAVE_HISTORY_AS, {}); // cancelled: nothing happens

    Trigger(ID_SAVE_HISTORY);
    // Save History without a dialog writes vyr.hst in the program directory set in Open, with the
    // same bytes as Save As.
    EXPECT_EQ(ReadBytes(m_files / "vyr.hst"), ReadBytes(path));

    Trigger(ID_CLEAR_HISTORY);
    EXPECT_EQ(Combo().count(), 0);
    // Load From appends what it reads, so after Clear the list matches the saved one.
    TriggerWithFile(ID_LOAD_HISTORY_FROM, path);
    EXPECT_EQ(Items(), saved);
    Trigger(ID_LOAD_HISTORY);
    EXPECT_EQ(Items(), saved + saved) << "loading again doubles the loaded entries";
}

// A statement run with line feeds inside (a new script, a file with Linux line ends) keeps
// its lines through Save History and Load History, in both file modes.
TEST_F(HistoryWindow, AStatementWithLineFeedsComesBackAsOneEntry)
{
    CSplitFrame& window = Open();
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "UTF-16" : "narrow");
        // The same round trip runs once with narrow files and once with UTF-16 files.
        m_app->MainFrame().m_output.unicodeFiles = unicode;
        Trigger(ID_CLEAR_HISTORY);
        RunScript(window, u"select name\nfrom people\nwhere id = 2;");
        EXPECT_EQ(Rows(window).back(), u"Bob");
        RunScript(window, u"select 1;");
        ASSERT_EQ(Combo().count(), 2);

        Trigger(ID_SAVE_HISTORY);
        Trigger(ID_CLEAR_HISTORY);
        Trigger(ID_LOAD_HISTORY);
        const Zentrova::StatementHistory& history = m_app->MainFrame().History();
        ASSERT_EQ(history.Count(), 2u);
        EXPECT_EQ(history.Entry(0), u"select 1;");
        // The line feeds come back as CRLF inside one entry, not as three entries.
        EXPECT_EQ(history.Entry(1), u"select name\r\nfrom people\r\nwhere id = 2;");
        // The oldest entry is last in the list and shows only its first line with the marker.
        EXPECT_EQ(Items().back(), QStringLiteral("select name ..."));

        // The loaded entry runs as the statement it was.
        Combo().setCurrentIndex(1);
        Trigger(ID_RUN_HISTORY_COMMAND);
        WaitForRun(window);
        EXPECT_EQ(Rows(window).back(), u"Bob");
    }
}

// In a program directory that every user may write to, the history file of another user is
// left alone, whatever its mode lets this user do: Save and Load History use the per-user file.
TEST_F(HistoryWindow, AnotherUsersHistoryFileBesideTheProgramIsLeftAlone)
{
    // Giving a file to another user through chown needs root, so other users skip the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user's needs root";
    CSplitFrame& window = Open();
    const auto theirs = m_files / "vyr.hst";
    const std::string before = "select theirs;\r\n";
    WriteBytes(theirs, before);
    // A user id other than the one running the test.
    constexpr uid_t kOtherUser = 65534;
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    // The file and its directory are both writable by every user, so only ownership tells the
    // program to leave the file alone.
    ASSERT_EQ(::chmod(m_files.Path().c_str(), 0777), 0);

    RunScript(window, u"select 1;");
    Trigger(ID_SAVE_HISTORY);
    struct stat info
    {};
    ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
    // Owner, mode and content of the other user's file are all unchanged after Save History.
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadBytes(theirs), before);
    // The save went to the per-user file under the configuration directory instead.
    EXPECT_EQ(ReadBytes(m_config / "Zentrova" / "vyr.hst"), "select 1;\r\n");

    Trigger(ID_CLEAR_HISTORY);
    Trigger(ID_LOAD_HISTORY);
    // Load History reads the per-user file too, so only "select 1;" comes back, not the other
    // user's entry.
    EXPECT_EQ(Items(), QStringList{"select 1;"});
    ::chmod(m_files.Path().c_str(), 0700);
}

} // namespace
