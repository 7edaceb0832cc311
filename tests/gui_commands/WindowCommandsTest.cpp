/*
 * GUI tests that drive the main frame's commands through their QActions against a connection
 * window opened by the KivFixture base, checking check marks, enabled states, editor text, list
 * rows, files on disk and stored settings. The WindowCommands fixture maps command ids to actions
 * and adds helpers that trigger a command while a ModalAnswer, set up beforehand, answers the file
 * dialog or message box it raises, since a modal dialog runs its own event loop and the trigger
 * would not return otherwise. Where several modals may appear one after another, a repeating
 * QTimer answers whatever modal widget is active. The last tests build a CSqlView, a PDF writer or
 * a CKivMessageSink directly, without the fixture, for printing, keys, message box icons and
 * scrolling.
 */
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CKivIconOptions.h"
#include "app/frame/CKivMessageSink.h"
#include "app/frame/CKivSettings.h"
#include "app/frame/CMainFrame.h"
#include "app/services/CKivImages.h"
#include "app/window/CDelimiterDlg.h"
#include "app/window/CFindReplaceDlg.h"
#include "app/window/CKivDoc.h"
#include "app/window/CMaxRowDlg.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSplitFrameCommands.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/CTableView.h"
#include "app/window/CViewSql.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/SqlScriptFile.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/KivFixture.h"
#include "tests/gui_commands/ModalAnswer.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/Process.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/Waiting.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <regex>
#include <sstream>
#include <sys/stat.h>

using namespace Dorvex::Test;

namespace {

// Several tests expect exactly three rows from this query, 1 Ann, 2 Bob and 3 Cid; the order by
// keeps the line-by-line comparisons stable.
constexpr const char16_t* kPeople = u"select id, name from people order by id;";

// Adds command helpers to KivFixture; every test using it first calls Open to get a connection
// window, and the helpers act on the main frame's bars rather than on that window.
class WindowCommands : public KivFixture
{
protected:
    // Trigger and Checked both go through this lookup, so each id passed to them must have an
    // action in the bars.
    QAction* Action(int id) const { return m_app->MainFrame().Bars().Action(id); }
    // Runs the command synchronously: any modal dialog it opens has to be answered by a
    // ModalAnswer or timer created before this call.
    void Trigger(int id) { Action(id)->trigger(); }
    bool Checked(int id) const { return Action(id)->isChecked(); }

    // The mode items that carry a check mark, in menu order.
    std::vector<bool> ModeChecks() const
    {
        // The order is List Only, Edit + List, File + List, File Only, so {true, false, false,
        // false} reads as List Only checked and the others clear.
        return {Checked(ID_OUT_LIST_ONLY), Checked(ID_OUT_EDIT_LIST), Checked(ID_OUT_FILE_LIST),
                Checked(ID_OUT_FILE_ONLY)};
    }

    // Triggers the command and answers its file dialog with the path, or cancels it.
    void TriggerWithFile(int id, const std::filesystem::path& path)
    {
        // Created before Trigger so it is already in place when the dialog opens; callers pass an
        // empty path, written {}, to have the dialog cancelled.
        ModalAnswer<QFileDialog> answer(TypePathOrCancel(path));
        Trigger(id);
        // Exactly one file dialog is expected, so a command that writes to a known file without
        // asking, such as Save on a named script, is triggered with plain Trigger instead.
        EXPECT_EQ(answer.Count(), 1);
    }

    // Triggers the command and answers the message box it shows with the button.
    std::u16string TriggerAnswering(int id, QMessageBox::StandardButton button)
    {
        // Filled inside the callback by reference, before the button closes the box, so the caller
        // can compare the question asked.
        std::u16string text;
        ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
            text = box.text().toStdU16String();
            // The button must be one the box shows; otherwise button() yields null and the click
            // has nothing to act on.
            box.button(button)->click();
        });
        Trigger(id);
        return text;
    }

    // A temporary directory per test for the output files and scripts that the commands write and
    // read.
    TempDir m_files{"dorvex-gui-files"};
};

} // namespace

TEST_F(WindowCommands, OutputModeCommandsMoveTheCheckMarkAndTheRows)
{
    // A new window starts in List Only, which the first check confirms before any command runs.
    CSplitFrame& window = Open();
    const auto path = m_files / "out.lst";
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{true, false, false, false}));

    // Edit + List: the result lines follow the editor's text.
    Trigger(ID_OUT_EDIT_LIST);
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{false, true, false, false}));
    RunScript(window, kPeople);
    // Edit + List appends each result row below the script with a comma delimiter and LF line
    // ends: the script, then "\n1,Ann\n2,Bob\n3,Cid\n".
    EXPECT_EQ(window.Editor().GetWholeText(), std::u16string(kPeople) + u"\n1,Ann\n2,Bob\n3,Cid\n");
    EXPECT_EQ(Rows(window).size(), 3u);

    // File + List: the lines go to the chosen file, the rows to the list.
    TriggerWithFile(ID_OUT_FILE_LIST, path);
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{false, false, true, false}));
    RunScript(window, kPeople);
    EXPECT_EQ(Rows(window).size(), 3u);

    // Cancelling the file dialog of File Only closes the file and leaves List Only.
    TriggerWithFile(ID_OUT_FILE_ONLY, {});
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(window.Run().Output().IsFileOpen());
    // Read only once the file is closed; the lines are written with CR LF, so three rows give
    // "1,Ann\r\n2,Bob\r\n3,Cid\r\n".
    EXPECT_EQ(ReadBytes(path), "1,Ann\r\n2,Bob\r\n3,Cid\r\n");

    // File Only appends (Append to File is on) and leaves the list without rows.
    TriggerWithFile(ID_OUT_FILE_ONLY, path);
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{false, false, false, true}));
    RunScript(window, u"select name from people where id = 2;");
    // Close File ends File Only and returns to List Only, and only then is the file complete for
    // reading.
    Trigger(ID_CLOSE_FILE);
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{true, false, false, false}));
    // One appended row: the earlier three lines followed by "Bob\r\n".
    EXPECT_EQ(ReadBytes(path), "1,Ann\r\n2,Bob\r\n3,Cid\r\nBob\r\n");

    // A file that cannot be opened is reported and leaves List Only.
    AnswerDialogs();
    // The "missing" directory is never created, so the output file cannot be opened and one
    // message is expected.
    TriggerWithFile(ID_OUT_FILE_LIST, m_files / "missing" / "out.lst");
    EXPECT_EQ(m_messages, std::vector<std::u16string>{u"Output File Open Failed!"});
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{true, false, false, false}));
}

// A run keeps the mode it started with: the mode items are greyed while it fetches, a mode
// command that still arrives does nothing, and the user's script and its undo stay.
TEST_F(WindowCommands, ModeSwitchDuringALargeFetchLeavesTheScript)
{
    CSplitFrame& window = Open();
    // Raised above the 200000 rows the query yields, so the row cap does not end the run before
    // the mode commands are tried.
    window.Run().Settings().maxRows = 300000;
    const QString script = QStringLiteral(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 200000) select x from c;");
    // The text is typed rather than set: setPlainText clears the undo history, and the test needs
    // an undo step to show that the script was left alone.
    window.Editor().setPlainText(QString());
    QTest::keyClicks(&window.Editor(), script);
    ASSERT_TRUE(window.Editor().document()->isUndoAvailable());
    window.OnSqlRun();
    // The fetch yields to the event loop between blocks of rows.
    ASSERT_TRUE(WaitUntil([&] { return window.List().RowCount() > 2000; }));
    ASSERT_TRUE(window.Run().IsRunning());
    // All four mode items and Close File are greyed while the fetch runs.
    for (int id : {ID_OUT_LIST_ONLY, ID_OUT_EDIT_LIST, ID_OUT_FILE_LIST, ID_OUT_FILE_ONLY, ID_CLOSE_FILE})
        EXPECT_FALSE(Action(id)->isEnabled()) << id;
    Trigger(ID_OUT_EDIT_LIST);
    // Sent straight to the frame, past the greyed action, so the run itself must ignore the
    // command and not merely the disabled menu item.
    m_app->MainFrame().OnCommand(ID_OUT_EDIT_LIST);
    ASSERT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
    // Handles the events still queued when the run ends before the state checks below.
    QApplication::processEvents();

    // All 200000 rows reached the list, so List Only stayed in force for the whole run.
    EXPECT_EQ(Rows(window).size(), 200000u);
    // Edit + List would have appended result lines after the script; the unchanged text and
    // available undo show the late command was not applied.
    EXPECT_EQ(window.Editor().toPlainText(), script);
    EXPECT_TRUE(window.Editor().document()->isUndoAvailable());
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{true, false, false, false}));
    for (int id : {ID_OUT_LIST_ONLY, ID_OUT_EDIT_LIST, ID_OUT_FILE_LIST, ID_OUT_FILE_ONLY, ID_CLOSE_FILE})
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
    // The mode changes once the run is over.
    Trigger(ID_OUT_EDIT_LIST);
    EXPECT_EQ(ModeChecks(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(WindowCommands, DelimiterAndMaximumRowsDialogsTakeTheirValuesOnOkOnly)
{
    CSplitFrame& window = Open();
    // Edit + List puts result rows into the editor, where the prefix and delimiter can be read
    // back.
    Trigger(ID_OUT_EDIT_LIST);
    // Checks that the dialog's first field starts with the current delimiter, writes the new
    // delimiter there and "[" into the second field, then closes with the given button.
    const auto answerDelimiter = [&](const QString& text, QDialogButtonBox::StandardButton button) {
        ModalAnswer<CDelimiterDlg> answer([&](CDelimiterDlg& dialog) {
            EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1007"))->text(),
                      QString::fromStdU16String(window.Run().Format().delimiter));
            dialog.findChild<QLineEdit*>(QStringLiteral("1007"))->setText(text);
            dialog.findChild<QLineEdit*>(QStringLiteral("1027"))->setText(QStringLiteral("["));
            dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        });
        Trigger(ID_SET_FILE_DELIMITER);
        EXPECT_EQ(answer.Count(), 1);
    };
    // Cancel after editing both fields must keep the comma delimiter and the empty prefix.
    answerDelimiter(QStringLiteral("|"), QDialogButtonBox::Cancel);
    EXPECT_EQ(window.Run().Format().delimiter, u",");
    EXPECT_EQ(window.Run().Format().prefix, u"");
    answerDelimiter(QStringLiteral("|"), QDialogButtonBox::Ok);
    // Emptied so the expected editor text is just the statement followed by its one result line.
    window.Editor().SetWholeText(u"");
    RunScript(window, u"select id, name from people where id = 1;");
    // With "|" as delimiter and "[" as prefix, row 1 appears as "[1|Ann".
    EXPECT_EQ(window.Editor().GetWholeText(), u"select id, name from people where id = 1;\n[1|Ann\n");

    // The same pattern for the maximum rows dialog: its field must start with the current limit
    // before it is overwritten.
    const auto answerRows = [&](const QString& text, QDialogButtonBox::StandardButton button) {
        ModalAnswer<CMaxRowDlg> answer([&](CMaxRowDlg& dialog) {
            EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1006"))->text(),
                      QString::number(window.Run().Settings().maxRows));
            dialog.findChild<QLineEdit*>(QStringLiteral("1006"))->setText(text);
            dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        });
        Trigger(ID_SET_MAX_ROWS);
        EXPECT_EQ(answer.Count(), 1);
    };
    const int before = window.Run().Settings().maxRows;
    answerRows(QStringLiteral("2"), QDialogButtonBox::Cancel);
    EXPECT_EQ(window.Run().Settings().maxRows, before);
    answerRows(QStringLiteral("2"), QDialogButtonBox::Ok);
    EXPECT_EQ(window.Run().Settings().maxRows, 2);
    // Back to List Only so the capped rows go to the list, where the abort line can be seen.
    Trigger(ID_OUT_LIST_ONLY);
    // Toggled only when off, because each trigger flips the switch.
    if (!Checked(ID_AUTO_QUIT_MAX_ROWS))
        Trigger(ID_AUTO_QUIT_MAX_ROWS);
    ASSERT_TRUE(window.Run().Settings().autoQuitMaxRows);
    RunScript(window, kPeople);
    // With a limit of 2 and auto quit on, the third person is not fetched and the list ends with
    // the abort line; the "|" delimiter set earlier still shapes the list rows.
    EXPECT_EQ(Rows(window), (std::vector<std::u16string>{u"1|Ann", u"2|Bob", u"Aborted after Max rows"}));
}

TEST_F(WindowCommands, SwitchesFlipTheirCheckMarksAndUnicodeIsSaved)
{
    CSplitFrame& window = Open();
    // Each switch is flipped twice, so it ends where it started and the single flips below begin
    // from the window's initial state.
    for (int id : {ID_APPEND_TO_FILE, ID_AUTO_QUIT_MAX_ROWS, ID_SHOW_HISTORY_BARS}) {
        SCOPED_TRACE(id);
        const bool before = Checked(id);
        Trigger(id);
        EXPECT_EQ(Checked(id), !before);
        Trigger(id);
        EXPECT_EQ(Checked(id), before);
    }
    // The switches are now flipped once more each, to check that the setting objects follow the
    // check marks and not only the menu.
    const bool history = window.Settings().history;
    Trigger(ID_SHOW_HISTORY_BARS);
    EXPECT_EQ(window.Settings().history, !history);
    const bool autoQuit = window.Run().Settings().autoQuitMaxRows;
    Trigger(ID_AUTO_QUIT_MAX_ROWS);
    EXPECT_EQ(window.Run().Settings().autoQuitMaxRows, !autoQuit);
    // Append to File starts on, which the output mode test relies on.
    ASSERT_TRUE(window.Settings().output.appendToFile);
    Trigger(ID_APPEND_TO_FILE);
    EXPECT_FALSE(window.Settings().output.appendToFile);

    ASSERT_FALSE(Checked(ID_TOGGLE_UNICODE));
    Trigger(ID_TOGGLE_UNICODE);
    EXPECT_TRUE(Checked(ID_TOGGLE_UNICODE));
    EXPECT_TRUE(window.Settings().output.unicodeFiles);
    // The Unicode choice is copied into the main frame's output settings and written to the store
    // file, read back here through a fresh CKivSettings.
    EXPECT_TRUE(m_app->MainFrame().m_output.unicodeFiles);
    EXPECT_TRUE(CKivSettings(m_app->Store().File()).ReadUnicodeFiles());

    // Written as UTF-16 from now on, and appending no more; File Only writes only the rows.
    const auto path = m_files / "wide.lst";
    // The file holds "old" beforehand; since appending was switched off above, File Only must
    // replace it rather than add to it.
    Dorvex::Test::WriteBytes(path, "old");
    TriggerWithFile(ID_OUT_FILE_ONLY, path);
    RunScript(window, u"select name from people where id = 3;");
    Trigger(ID_CLOSE_FILE);
    // The whole file is the one row encoded as UTF-16LE with an LF line end, and the earlier "old"
    // is gone.
    EXPECT_EQ(ReadBytes(path), Dorvex::Test::Utf16LeBytes(u"Cid\n"));
}

TEST_F(WindowCommands, ContextMenuCommentsAndUncommentsTheSelectedLines)
{
    CSplitFrame& window = Open();
    CSqlView& editor = window.Editor();
    editor.SetWholeText(u"select 1;\nselect 2;\nselect 3;");
    QTextCursor cursor = editor.textCursor();
    // "select 1;\n" is 10 characters, so a selection from 3 to 14 reaches 4 characters into the
    // second line and touches both of the first two lines.
    cursor.setPosition(3);
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);

    // The test owns the returned menu; the unique_ptr deletes it, and reset below replaces it with
    // a new one.
    std::unique_ptr<QMenu> menu(editor.CreateContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts,
              (QStringList{"Undo", "Cut", "Copy", "Paste", "Delete", "Select All", "Comment", "Uncomment"}));
    // Items are found by object name, which is "ID_" followed by the command id, as the names
    // built with ID_%1 further down show.
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("ID_57634"))->isEnabled());
    menu->findChild<QAction*>(QStringLiteral("ID_32891"))->trigger();
    // Every line the selection touches gets "--" at its start, the third line stays as it was.
    EXPECT_EQ(editor.GetWholeText(), u"--select 1;\n--select 2;\nselect 3;");
    // "--select 1;\n" is 12 characters and "--select 2;" 11 more, so the caret ends at 23, after
    // the last commented line, and the selection is dropped.
    EXPECT_EQ(editor.textCursor().position(), 23); // after "--select 2;"
    EXPECT_FALSE(editor.textCursor().hasSelection());
    EXPECT_TRUE(window.Document().IsModified());

    // Copy is greyed without a selection; Uncomment takes the caret's line.
    cursor.setPosition(2);
    editor.setTextCursor(cursor);
    // A new menu is built so that its enabled states come from the cursor now without a selection.
    menu.reset(editor.CreateContextMenu());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("ID_57634"))->isEnabled());
    menu->findChild<QAction*>(QStringLiteral("ID_32892"))->trigger();
    // Uncomment with only a caret acts on that caret's line, the first one, and leaves the second
    // commented.
    EXPECT_EQ(editor.GetWholeText(), u"select 1;\n--select 2;\nselect 3;");
    // One undo restores the single uncomment step, and the earlier comment step stays.
    editor.undo();
    EXPECT_EQ(editor.GetWholeText(), u"--select 1;\n--select 2;\nselect 3;");
}

TEST_F(WindowCommands, ContextMenuItemsFollowTheEditorsState)
{
    CSplitFrame& window = Open();
    CSqlView& editor = window.Editor();
    // Returns the enabled flag of each menu item in menu order, the same order as Case::enabled.
    const auto menuStates = [&] {
        std::unique_ptr<QMenu> menu(editor.CreateContextMenu());
        std::vector<bool> states;
        for (QAction* action : menu->actions())
            states.push_back(action->isEnabled());
        return states;
    };
    struct Case
    {
        const char* name;
        bool select;
        bool edit;
        const char* clipboard; // null: an empty clipboard
        // Undo, Cut, Copy, Paste, Delete, Select All, Comment, Uncomment.
        std::vector<bool> enabled;
    };
    // A fresh text has nothing to undo, a selection enables Cut, Copy and Delete, an edit enables
    // Undo and clipboard text enables Paste; Select All, Comment and Uncomment are enabled in all
    // three cases.
    const Case cases[] = {
        {"fresh text", false, false, nullptr, {false, false, false, false, false, true, true, true}},
        {"a selection", true, false, nullptr, {false, true, true, false, true, true, true, true}},
        {"an edit, clipboard text", false, true, "x", {true, false, false, true, false, true, true, true}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Reset at the start of each case, and the first case shows that this leaves nothing to
        // undo.
        editor.SetWholeText(u"select 1;");
        if (test.clipboard)
            QGuiApplication::clipboard()->setText(QString::fromLatin1(test.clipboard));
        else
            QGuiApplication::clipboard()->clear();
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(0);
        if (test.select)
            cursor.setPosition(6, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        if (test.edit)
            editor.insertPlainText(QStringLiteral("-"));
        EXPECT_EQ(menuStates(), test.enabled);
    }

    // Paste puts the clipboard's text at the caret; Undo takes it back.
    editor.moveCursor(QTextCursor::End);
    std::unique_ptr<QMenu> menu(editor.CreateContextMenu());
    menu->findChild<QAction*>(QStringLiteral("ID_%1").arg(ID_EDIT_PASTE))->trigger();
    EXPECT_EQ(editor.GetWholeText(), u"-select 1;x");
    menu->findChild<QAction*>(QStringLiteral("ID_%1").arg(ID_EDIT_UNDO))->trigger();
    EXPECT_EQ(editor.GetWholeText(), u"-select 1;");
}

TEST_F(WindowCommands, LoadAndSaveScriptsInBothEncodings)
{
    CSplitFrame& window = Open();
    const auto narrow = m_files / "narrow.sql";
    const auto wide = m_files / "wide.zns";
    // A UTF-8 é written as two bytes, trailing blanks and CR LF line ends, which Load must keep as
    // they are.
    Dorvex::Test::WriteBytes(narrow, "select 'caf\xc3\xa9';  \r\n\r\nselect 2;\r\n");
    // The same kind of content as UTF-16LE bytes, without a final line end.
    Dorvex::Test::WriteBytes(wide, Dorvex::Test::Utf16LeBytes(u"select 3;\r\n\r\n  \r\nselect 4;"));

    TriggerWithFile(ID_LOAD_SQL_SCRIPT, narrow);
    // The é arrives as U+00E9, so the bytes were decoded as UTF-8, and the blanks and CR LF stay
    // in the editor text.
    EXPECT_EQ(window.Editor().GetWholeText(), u"select 'caf\u00e9';  \r\n\r\nselect 2;\r\n");
    // The title is the file name without its extension.
    EXPECT_EQ(window.Document().Title(), QStringLiteral("narrow"));
    EXPECT_FALSE(window.Document().IsModified());
    TriggerWithFile(ID_LOAD_SQL_SCRIPT, wide);
    EXPECT_EQ(window.Editor().GetWholeText(), u"select 3;\r\n\r\n  \r\nselect 4;");
    // The loaded path becomes the document's path, so a later Save goes back to this file without
    // asking.
    EXPECT_EQ(window.Document().PathName(), QString::fromStdString(wide.string()));

    // Save writes to the loaded file in the window's file format; Save As names a new one.
    window.Editor().moveCursor(QTextCursor::End);
    // The typed LF line ends are written as CR LF, matching the rest of the file.
    window.Editor().insertPlainText(QStringLiteral("\n-- more\n"));
    ASSERT_TRUE(window.Document().IsModified());
    // Plain Trigger, since Save on a named file opens no dialog.
    Trigger(ID_FILE_SAVE);
    EXPECT_FALSE(window.Document().IsModified());
    // The file was UTF-16LE when loaded but is written back as 8-bit bytes, because the Unicode
    // switch is still off: Save follows the window's format, not the file's.
    EXPECT_EQ(ReadBytes(wide), "select 3;\r\n\r\n  \r\nselect 4;\r\n-- more\r\n");
    // With Unicode on, Save As writes the same text as UTF-16LE bytes.
    Trigger(ID_TOGGLE_UNICODE);
    const auto copy = m_files / "copy.sql";
    TriggerWithFile(ID_FILE_SAVE_AS, copy);
    EXPECT_EQ(ReadBytes(copy),
              Dorvex::Test::Utf16LeBytes(u"select 3;\r\n\r\n  \r\nselect 4;\r\n-- more\r\n"));
    EXPECT_EQ(window.Document().Title(), QStringLiteral("copy"));

    // Save As onto an existing file asks first; No leaves it.
    window.Editor().SetWholeText(u"changed");
    std::u16string question;
    {
        ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
            question = box.text().toStdU16String();
            box.button(QMessageBox::No)->click();
        });
        TriggerWithFile(ID_FILE_SAVE_AS, narrow);
    }
    // The expected text is compared exactly, including the blank after the line break.
    EXPECT_EQ(question,
              u"The file " + Zentrova::PathText(narrow) + u" already exists.\n Do you want to replace it?");
    // No leaves the existing file's bytes and the document's title untouched.
    EXPECT_EQ(ReadBytes(narrow), "select 'caf\xc3\xa9';  \r\n\r\nselect 2;\r\n");
    EXPECT_EQ(window.Document().Title(), QStringLiteral("copy"));
}

// A script reaches the database with the blanks and line ends its file holds, whether the
// command line, Load or Open brought it, and Save writes its line ends back.
TEST_F(WindowCommands, ScriptsRunAndSaveWithTheLineEndsOfTheirFile)
{
    // Reads the table and then empties it, so each route is checked on its own rows.
    const auto values = [] {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        auto rows = odbc.Query("select v from lit");
        odbc.Execute("delete from lit");
        return rows;
    };
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        // Created once for all cases, since the loop only deletes rows.
        odbc.Execute("create table if not exists lit (v varchar(20))");
    }
    const struct
    {
        const char* name;
        std::string eol;
    } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& eol = c.eol;
        const auto path = m_files / "l.sql";
        // The quoted value spans a line end, so the stored string shows which line end reached the
        // database, for example "a   \r\nb" in the CR LF case.
        const std::string script =
            "-- a comment line" + eol + "insert into lit values('a   " + eol + "b');" + eol + eol;
        const std::vector<std::vector<std::string>> stored{{"a   " + eol + "b"}};
        WriteBytes(path, script);

        // The -c argument runs the script as the window opens; the wait also needs a row in the
        // list, so the run has really taken place.
        CSplitFrame& window = Open(kDsn, {"-c", path.string()});
        ASSERT_TRUE(WaitUntil([&] { return !window.Run().IsRunning() && window.List().RowCount() > 0; }));
        EXPECT_EQ(values(), stored) << "command line";

        // Marked unmodified so Load does not first ask to save the script the command line
        // brought.
        window.Editor().document()->setModified(false);
        TriggerWithFile(ID_LOAD_SQL_SCRIPT, path);
        window.OnSqlRun();
        ASSERT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
        EXPECT_EQ(values(), stored) << "Load";
        window.Editor().moveCursor(QTextCursor::End);
        window.Editor().insertPlainText(QStringLiteral("-- saved\n"));
        Trigger(ID_FILE_SAVE);
        // The typed "-- saved\n" is written with the file's own line end, "-- saved\r\n" in the CR
        // LF case.
        EXPECT_EQ(ReadBytes(path), script + "-- saved" + eol);

        AnswerDialogs(); // the logon dialog of the opened script's window
        // Opens the script in a second connection window; null would mean it was not opened.
        CSplitFrame* opened = m_app->OnFileNew(QString::fromStdString(path.string()));
        ASSERT_NE(opened, nullptr);
        opened->OnSqlRun();
        ASSERT_TRUE(WaitUntil([&] { return !opened->Run().IsRunning(); }));
        EXPECT_EQ(values(), stored) << "Open";
        // Called before the next case, which opens its own window on the same path.
        Stop();
    }
}

// A script file that cannot be read is one message box, for Load and for Open alike: a FIFO
// is not waited for and a device is not read.
TEST_F(WindowCommands, ScriptFileThatCannotBeReadIsOneMessage)
{
    CSplitFrame& window = Open();
    // An unmodified text that every failed read must leave in place, and that does not trigger a
    // save question.
    window.Editor().SetWholeText(u"keep");
    window.Editor().document()->setModified(false);
    const auto fifo = m_files / "script.fifo";
    // Asserted because the FIFO cases mean nothing without the pipe.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = m_files / "zero.sql";
    // A device behind a symbolic link, so the file check has to look at what the link points to.
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto missing = m_files / "missing.sql";
    const auto notRegular = [](const std::filesystem::path& path) {
        return u"The file\n" + Zentrova::PathText(path) + u"\nis not a regular file and was not read.";
    };
    const struct
    {
        const char* name;
        std::filesystem::path path;
        std::u16string message;
        bool open; // through Open, else through Load
    } cases[] = {
        {"Load of a FIFO", fifo, notRegular(fifo), false},
        {"Load of a link to a device", zero, notRegular(zero), false},
        {"Open of a FIFO", fifo, notRegular(fifo), true},
        {"Open of a link to a device", zero, notRegular(zero), true},
        {"Open of a missing file", missing,
         u"An attempt to open the file\n" + Zentrova::PathText(missing) + u"\nHas Failed.!!", true},
    };
    const FifoWriterStandIn writer(fifo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> boxes;
        // Repeats every 10 ms because one case may raise a logon dialog and then a message box;
        // file dialogs are left to TriggerWithFile's ModalAnswer.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&boxes] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes.push_back(box->text().toStdU16String());
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal);
                       dialog && !qobject_cast<QFileDialog*>(modal)) {
                dialog->accept(); // the logon dialog of Open's window
            }
        });
        answer.start(10);
        if (c.open)
            EXPECT_EQ(m_app->OnFileNew(QString::fromStdString(c.path.string())), nullptr);
        else
            TriggerWithFile(ID_LOAD_SQL_SCRIPT, c.path);
        // Exactly one box per case, with that case's text.
        EXPECT_EQ(boxes, std::vector<std::u16string>{c.message});
        EXPECT_EQ(window.Editor().GetWholeText(), u"keep");
    }
}

// After New Sql Script with its name prompt cancelled, the script has no file: Save asks for
// a name instead of overwriting the file of the script before.
TEST_F(WindowCommands, NewScriptLeftUnnamedNeverOverwritesTheFileBefore)
{
    CSplitFrame& window = Open();
    // The title a window shows when its script has no file, expected again after New.
    const QString connectionTitle = window.Document().Title();
    const auto first = m_files / "s1.sql";
    window.Editor().SetWholeText(u"select 1;");
    TriggerWithFile(ID_FILE_SAVE_AS, first);
    ASSERT_EQ(window.Document().Title(), QStringLiteral("s1"));

    // New with its name prompt cancelled leaves the script with no path.
    TriggerWithFile(ID_NEW_SQL_SCRIPT, {});
    EXPECT_EQ(window.Document().PathName(), QString());
    EXPECT_EQ(window.Document().Title(), connectionTitle);
    QTest::keyClicks(&window.Editor(), QStringLiteral("select 2;"));
    const auto second = m_files / "s2.sql";
    // Save on a script without a path must open the file dialog, which the Count check inside
    // TriggerWithFile confirms.
    TriggerWithFile(ID_FILE_SAVE, second);
    // The earlier file keeps its text, and no line end was added on save.
    EXPECT_EQ(ReadBytes(first), "select 1;");
    EXPECT_EQ(ReadBytes(second), "select 2;");
    EXPECT_EQ(window.Document().Title(), QStringLiteral("s2"));
}

// A Save As that fails names the file and the cause in a box with icons, and the script keeps
// its file and title.
TEST_F(WindowCommands, FailedSaveAsKeepsTheScriptsFileAndSaysWhy)
{
    CSplitFrame& window = Open();
    const auto first = m_files / "s1.sql";
    window.Editor().SetWholeText(u"select 1;");
    TriggerWithFile(ID_FILE_SAVE_AS, first);
    window.Editor().moveCursor(QTextCursor::End);
    window.Editor().insertPlainText(QStringLiteral(" -- 2"));

    // A path under /proc that cannot be created, so the save fails with "No such file or
    // directory".
    const std::filesystem::path target = "/proc/x.sql";
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QImage windowIcon;
    {
        ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
            text = box.text();
            icon = box.icon();
            windowIcon = box.windowIcon().pixmap(16, 16).toImage();
            box.button(QMessageBox::Ok)->click();
        });
        TriggerWithFile(ID_FILE_SAVE_AS, target);
        EXPECT_EQ(answer.Count(), 1);
    }
    // The box text names the failure, the path and the system's cause on three lines.
    EXPECT_EQ(text, QStringLiteral("Output File Open Failed!\n/proc/x.sql\nNo such file or directory"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(windowIcon, CKivImages::BitmapIcon(IDR_MAINFRAME).pixmap(16, 16).toImage());
    // After the failure the script still has its earlier file and title and is still modified.
    EXPECT_EQ(window.Document().Title(), QStringLiteral("s1"));
    EXPECT_EQ(window.Document().PathName(), QString::fromStdString(first.string()));
    EXPECT_TRUE(window.Document().IsModified());
    // Save, needing no dialog, still goes to the first file and clears the modified flag.
    Trigger(ID_FILE_SAVE);
    EXPECT_EQ(ReadBytes(first), "select 1; -- 2");
    EXPECT_FALSE(window.Document().IsModified());
}

TEST_F(WindowCommands, CancelOnSaveChangesKeepsTheText)
{
    CSplitFrame& window = Open();
    window.Editor().setPlainText(QStringLiteral("select 42;"));
    // Marked modified explicitly so both commands ask to save first.
    window.Editor().document()->setModified(true);
    const QString title = window.Document().Title();
    // Both New and Load ask the same question, and Cancel stops them before any file dialog,
    // leaving text, modified flag and title.
    for (int id : {ID_NEW_SQL_SCRIPT, ID_LOAD_SQL_SCRIPT}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(TriggerAnswering(id, QMessageBox::Cancel),
                  u"Save changes to " + title.toStdU16String() + u"?");
        EXPECT_EQ(window.Editor().toPlainText(), QStringLiteral("select 42;"));
        EXPECT_TRUE(window.Document().IsModified());
        EXPECT_EQ(window.Document().Title(), title);
    }
    // No gives the text up: New empties the editor, whatever the file dialog says.
    {
        // Cancels New's name prompt, which comes after the save question is answered No.
        ModalAnswer<QFileDialog> cancel([](QFileDialog& dialog) { dialog.reject(); });
        TriggerAnswering(ID_NEW_SQL_SCRIPT, QMessageBox::No);
    }
    // No drops the text even though no name was given.
    EXPECT_EQ(window.Editor().toPlainText(), QString());
    EXPECT_FALSE(window.Document().IsModified());
}

// Exit, closing the main frame and closing a connection window ask before unsaved editor
// text goes: Yes saves (a failed save keeps everything open), No drops the text, Cancel keeps
// the program and the window.
TEST_F(WindowCommands, ClosingWithUnsavedTextAsksFirst)
{
    enum class How
    {
        Exit,
        CloseFrame,
        CloseWindow,
    };
    struct Case
    {
        const char* name;
        How how;
        QMessageBox::StandardButton answer;
        bool writable; // the script's path can be written
        bool closes;
    };
    const Case cases[] = {
        {"exit, cancel", How::Exit, QMessageBox::Cancel, true, false},
        {"exit, no", How::Exit, QMessageBox::No, true, true},
        {"exit, yes", How::Exit, QMessageBox::Yes, true, true},
        {"exit, yes, save fails", How::Exit, QMessageBox::Yes, false, false},
        {"frame, cancel", How::CloseFrame, QMessageBox::Cancel, true, false},
        {"frame, no", How::CloseFrame, QMessageBox::No, true, true},
        {"window, cancel", How::CloseWindow, QMessageBox::Cancel, true, false},
        {"window, yes", How::CloseWindow, QMessageBox::Yes, true, true},
        {"window, yes, save fails", How::CloseWindow, QMessageBox::Yes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplitFrame& window = Open();
        // A path in a directory that does not exist, so a Yes answer cannot save and the window
        // must stay open.
        const auto path = c.writable ? m_files / "kept.sql" : m_files / "missing" / "kept.sql";
        // Removed first, so its existence at the end shows whether Yes saved.
        std::filesystem::remove(path);
        // With a path set, Yes saves straight to it without a file dialog.
        window.Document().SetPathName(QString::fromStdString(path.string()));
        window.Editor().setPlainText(QString());
        QTest::keyClicks(&window.Editor(), QStringLiteral("select 42;"));
        ASSERT_TRUE(window.Document().IsModified());
        const QString title = window.Document().Title();
        bool frameClosed = false;
        // Set when the main frame closes; checked against the case except when only a window is
        // closed.
        QObject::connect(&m_app->MainFrame(), &CMainFrame::Closed, [&] { frameClosed = true; });

        // Answers the question with the case's button and any other box with OK.
        std::vector<std::u16string> texts;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.push_back(box->text().toStdU16String());
            // The case's button answers only the first box, the save question; any later box, such
            // as the save failure, gets OK.
            if (QAbstractButton* button = box->button(c.answer); button && texts.size() == 1)
                button->click();
            else
                box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        switch (c.how) {
        case How::Exit:
            Trigger(ID_APP_EXIT);
            break;
        case How::CloseFrame:
            m_app->MainFrame().close();
            break;
        case How::CloseWindow:
            window.parentWidget()->close();
            break;
        }
        // Stopped before the checks, then queued events are handled so any closing that was
        // started can finish.
        answer.stop();
        QApplication::processEvents();

        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), u"Save changes to " + title.toStdU16String() + u"?");
        // An unwritable path gives two boxes: the question, then "Output File Open Failed!", the
        // path and "No such file or directory".
        if (!c.writable)
            EXPECT_EQ(texts, (std::vector<std::u16string>{
                                 texts.front(), u"Output File Open Failed!\n" + Zentrova::PathText(path) +
                                                    u"\nNo such file or directory"}));
        else
            EXPECT_EQ(texts.size(), 1u);
        // Waits up to 30 seconds when the windows should close, but only 200 ms when they should
        // stay, which keeps the open cases short.
        EXPECT_EQ(WaitUntil([&] { return m_app->MainFrame().ConnectionWindows().empty(); },
                            std::chrono::milliseconds(c.closes ? 30000 : 200)),
                  c.closes);
        // Closing one connection window leaves the main frame, so the frame flag is compared only
        // for Exit and frame close.
        if (c.how != How::CloseWindow) {
            EXPECT_EQ(frameClosed, c.closes);
        }
        if (!c.closes) {
            EXPECT_FALSE(frameClosed);
            EXPECT_EQ(window.Editor().toPlainText(), QStringLiteral("select 42;"));
            EXPECT_TRUE(window.Document().IsModified());
        }
        // The file appears only after a Yes with a writable path, and then holds exactly the typed
        // text.
        EXPECT_EQ(std::filesystem::exists(path), c.answer == QMessageBox::Yes && c.writable);
        if (c.answer == QMessageBox::Yes && c.writable) {
            EXPECT_EQ(ReadBytes(path), "select 42;");
        }
        Stop();
    }
}

TEST_F(WindowCommands, ViewLastSqlShowsTheStatementLastExecuted)
{
    CSplitFrame& window = Open();
    // The second statement is the one last executed, so the dialog must show the count(*) query.
    RunScript(window, u"select name from people where id = 1;\nselect count(*) from people;");
    QString shown;
    ModalAnswer<CViewSql> answer([&](CViewSql& dialog) {
        shown = dialog.Text();
        dialog.accept();
    });
    Trigger(ID_VIEW_LAST_SQL);
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(shown, QString::fromStdU16String(window.Run().LastSql()));
    EXPECT_TRUE(shown.contains(QStringLiteral("count(*)")));
}

TEST_F(WindowCommands, LookCommandsCheckTheirItems)
{
    CSplitFrame& window = Open();
    CMainFrame& frame = m_app->MainFrame();
    const auto captionHeight = [&] {
        return window.findChild<QWidget*>(QStringLiteral("SqlEditorCaptionBar"))->height();
    };
    // The caption bar height follows the theme: 22 at the start, 18 after the second theme, 22
    // again after going back.
    EXPECT_EQ(captionHeight(), 22);
    Trigger(ID_THEME_2005);
    EXPECT_EQ(frame.m_nTheme, 4);
    EXPECT_EQ(captionHeight(), 18);
    EXPECT_FALSE(Checked(ID_THEME_2003));
    EXPECT_TRUE(Checked(ID_THEME_2005));
    // Triggering the same theme twice keeps it checked, so theme items act as a choice and not as
    // a toggle.
    Trigger(ID_THEME_2003);
    Trigger(ID_THEME_2003);
    EXPECT_EQ(frame.m_nTheme, 2);
    EXPECT_EQ(captionHeight(), 22);
    EXPECT_TRUE(Checked(ID_THEME_2003));
    EXPECT_FALSE(Checked(ID_THEME_2005));

    EXPECT_TRUE(Checked(ID_BRIGHT_ICONS));
    Trigger(ID_BRIGHT_ICONS);
    EXPECT_FALSE(Checked(ID_BRIGHT_ICONS));
    EXPECT_TRUE(frame.IconOptions().FadedIcons());
    const QIcon run = Action(ID_SQL_RUN)->icon();
    // With bright icons off the icons are faded, so the normal and active pixmaps of the run icon
    // differ.
    EXPECT_NE(run.pixmap(16, 16, QIcon::Normal).toImage(), run.pixmap(16, 16, QIcon::Active).toImage());
    Trigger(ID_BRIGHT_ICONS);
    EXPECT_TRUE(Checked(ID_BRIGHT_ICONS));

    EXPECT_FALSE(Checked(ID_LARGE_ICONS));
    Trigger(ID_LARGE_ICONS);
    EXPECT_TRUE(Checked(ID_LARGE_ICONS));
    // Large icons set 28 by 24 on both bars, and switching back gives 16 by 16.
    EXPECT_EQ(frame.Bars().StandardBar()->iconSize(), QSize(28, 24));
    EXPECT_EQ(frame.Bars().HistoryBar()->iconSize(), QSize(28, 24));
    Trigger(ID_LARGE_ICONS);
    EXPECT_EQ(frame.Bars().StandardBar()->iconSize(), QSize(16, 16));

    // The narrow split belongs to the active connection window, so its state is read there before
    // and after the command.
    const bool narrow = m_app->MainFrame().ActiveConnectionWindow()->Commands().IsNarrowSplit();
    Trigger(ID_NARROW_SPLIT);
    EXPECT_NE(m_app->MainFrame().ActiveConnectionWindow()->Commands().IsNarrowSplit(), narrow);
}

TEST_F(WindowCommands, EnablingFollowsTheWindowAndItsDataSource)
{
    // Recognition reads product names in the database path: this file makes a SQL Server.
    OdbcConfig& config = OdbcConfig::Instance();
    const auto database = config.ProductDatabasePath("SQLSgui.db");
    config.AddSqliteDsn("GuiSqls", database);
    {
        RawOdbc odbc;
        odbc.Connect("GuiSqls");
    }
    CSplitFrame& window = Open("GuiSqls");
    Zentrova::CommandContext context;
    // FillContext copies the window's state into the context from which command rules decide what
    // is enabled.
    window.Commands().FillContext(context);
    EXPECT_TRUE(context.windowActive);
    EXPECT_TRUE(context.sqlServer);
    // With a SQL Server source recognised, the rule for commands not meant for SQL Server disables
    // them.
    EXPECT_EQ(Zentrova::CommandRules::NotForSqlServer(context).enabled, false);

    // The history's current selection is part of the state.
    QComboBox* history = m_app->MainFrame().HistoryCombo();
    // Recording one entry and selecting index 0 gives the history combo a current selection.
    m_app->MainFrame().RecordHistory(u"select 1;");
    history->setCurrentIndex(0);
    window.Commands().FillContext(context);
    EXPECT_TRUE(context.historySelected);

    // Every window command is greyed once no window is left.
    EXPECT_TRUE(Action(ID_OUT_LIST_ONLY)->isEnabled());
    EXPECT_TRUE(Action(ID_NEW_SQL_SCRIPT)->isEnabled());
    // Closing the window's parent closes the connection window, which the wait below confirms.
    window.parentWidget()->close();
    ASSERT_TRUE(WaitUntil([&] { return m_app->MainFrame().ConnectionWindows().empty(); }));
    // With no window left, window commands are greyed and lose their check marks, while File New,
    // which needs no window, stays enabled.
    EXPECT_FALSE(Action(ID_OUT_LIST_ONLY)->isEnabled());
    EXPECT_FALSE(Action(ID_OUT_LIST_ONLY)->isChecked());
    EXPECT_FALSE(Action(ID_NEW_SQL_SCRIPT)->isEnabled());
    EXPECT_TRUE(Action(ID_FILE_NEW)->isEnabled());
}

TEST_F(WindowCommands, FindOpensOneModelessDialogOnTheEditor)
{
    CSplitFrame& window = Open();
    window.Editor().SetWholeText(u"select a;\nselect b;");
    Trigger(ID_EDIT_FIND);
    // Find gives the window a visible, modeless dialog that acts on this editor.
    CFindReplaceDlg* find = window.Commands().FindReplaceDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    find->SetFindText(QStringLiteral("select b"));
    // Searching from the caret finds the second line, and its text becomes the editor's selection.
    EXPECT_TRUE(find->FindNext());
    EXPECT_EQ(window.Editor().textCursor().selectedText(), QStringLiteral("select b"));
    Trigger(ID_EDIT_REPLACE);
    ASSERT_NE(window.Commands().FindReplaceDialog(), nullptr);
    // After Replace the window's dialog is in replace mode.
    EXPECT_TRUE(window.Commands().FindReplaceDialog()->IsReplace());
}

namespace {

// A word of a PDF as pdftotext places it, in points from the page's top left.
struct PdfWord
{
    // Zero-based index of the page the word was read under.
    int page;
    double left, top, right, bottom;
    std::string text;
};

struct PdfLayout
{
    // Page sizes in points, in the order the pages appear.
    std::vector<QSizeF> pages;
    std::vector<PdfWord> words;
};

// Runs pdftotext with bounding boxes into an HTML file and scans it line by line with two regular
// expressions; a page tag adds a size and a word tag adds a word tied to the latest page, so this
// relies on one tag per line.
PdfLayout ReadPdfLayout(const std::filesystem::path& pdf, const TempDir& dir)
{
    const auto html = dir / "layout.html";
    // Expects exit code 0; the tool's output goes to a log file in the same directory.
    EXPECT_EQ(RunCommand({"pdftotext", "-bbox", pdf.string(), html.string()}, dir / "pdftotext.log"), 0)
        << "pdftotext (poppler-utils) reads the printed page";
    const std::string text = ReadBytes(html);
    const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    PdfLayout layout;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page))
            layout.pages.emplace_back(std::stod(m[1]), std::stod(m[2]));
        else if (std::regex_search(line, m, word))
            layout.words.push_back({static_cast<int>(layout.pages.size()) - 1, std::stod(m[1]),
                                    std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return layout;
}

} // namespace

// The printed text has the editor font's size in points, starts half an inch from the page's
// left and top edges on every page and fills the page that was set up.
TEST(EditorPrinting, PrintsAtTheEditorsSizeWithinHalfInchMarginsOnThePageSetUp)
{
    TempDir dir{"dorvex-print"};
    const auto path = dir / "script.pdf";
    CSqlView view;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(16); // 12 points at the screen's 96 dots an inch
    view.setFont(font);
    // The point size is taken from the font actually in use and serves as the reference for the
    // printed height.
    const double points = QFontInfo(view.font()).pointSizeF();
    ASSERT_GT(points, 8.0);
    std::u16string script;
    // Sixty numbered lines, each starting with "select", followed by one line that starts with a
    // tab.
    for (int i = 1; i <= 60; ++i)
        script += u"select " + QString::number(i).toStdU16String() + u" from dual;\r\n";
    script += u"\tindented;\r\n";
    view.SetWholeText(script);
    // A tab reaches as far on paper as on the screen, in points.
    const double tabPoints = view.tabStopDistance() * 72.0 / view.logicalDpiX();
    const QPageSize a5(QPageSize::A5);
    {
        QPdfWriter pdf(QString::fromStdString(path.string()));
        pdf.setPageSize(a5);
        pdf.setPageOrientation(QPageLayout::Landscape);
        view.PrintTo(pdf);
        // Half an inch on each side equals the 36 points the word positions are checked against.
        EXPECT_EQ(pdf.pageLayout().margins(QPageLayout::Inch), QMarginsF(0.5, 0.5, 0.5, 0.5));
    }
    ASSERT_EQ(ReadBytes(path).substr(0, 4), "%PDF");
    const PdfLayout layout = ReadPdfLayout(path, dir);
    // Sixty lines of 12 points need about 720 points, while landscape A5 leaves about 348 between
    // its margins, so at least two pages are expected.
    ASSERT_GE(layout.pages.size(), 2u) << "60 lines of 12 points fill more than one A5 page";
    const QSizeF a5Points = a5.size(QPageSize::Point);
    for (const QSizeF& page : layout.pages) {
        // Landscape swaps A5's sides, so the page width equals A5's portrait height.
        EXPECT_NEAR(page.width(), a5Points.height(), 1.0) << "landscape";
        EXPECT_NEAR(page.height(), a5Points.width(), 1.0);
    }
    std::vector<bool> pageStarts(layout.pages.size(), false);
    int lines = 0;
    for (const PdfWord& word : layout.words) {
        if (word.text != "select")
            continue;
        ++lines;
        SCOPED_TRACE(lines);
        EXPECT_NEAR(word.left, 36.0, 1.5) << "half an inch from the left edge";
        EXPECT_GE(word.top, 36.0 - 0.5);
        EXPECT_LE(word.bottom, layout.pages[static_cast<std::size_t>(word.page)].height() - 36.0 + 0.5);
        // The word's box is about 1.17 times the font size, with a quarter of the size allowed
        // either way.
        EXPECT_NEAR(word.bottom - word.top, points * 1.17, points * 0.25)
            << "the height of the editor's font";
        // A line starting within one line height of the top margin marks that its page begins at
        // the margin.
        if (word.top < 36.0 + points)
            pageStarts[static_cast<std::size_t>(word.page)] = true;
    }
    EXPECT_EQ(lines, 60);
    const auto indented = std::find_if(layout.words.begin(), layout.words.end(),
                                       [](const PdfWord& word) { return word.text == "indented;"; });
    ASSERT_NE(indented, layout.words.end());
    // The tab moves the word right by the same number of points it spans on screen.
    EXPECT_NEAR(indented->left, 36.0 + tabPoints, 1.5);
    for (std::size_t i = 0; i < pageStarts.size(); ++i)
        EXPECT_TRUE(pageStarts[i]) << "page " << i << " starts at the top margin";
}

TEST(EditorKeys, EnterReplacesTheSelectionByOneLineBreak)
{
    CSqlView view;
    view.SetWholeText(u"select a, b from t;");
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(8);
    // Positions 8 to 11 select ", b".
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    // Enter replaces the three selected characters with one line break.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.GetWholeText(), u"select a\n from t;");
    // Shift+Enter with nothing selected adds a second plain "\n" at the caret.
    QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view.GetWholeText(), u"select a\n\n from t;");
}

TEST_F(WindowCommands, MessageBoxesCarryTheProgramsNameAndIcon)
{
    Open();
    const QImage programIcon = CKivImages::BitmapIcon(IDR_MAINFRAME).pixmap(16, 16).toImage();
    // Each of these commands shows one message box, whose title and window icon are compared.
    for (int id : {ID_SHOW_CONNECTION_DETAILS, ID_TABLE_TOOLBAR_VISIBLE, ID_HELP_TOPICS}) {
        QString title;
        QImage icon;
        ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
            title = box.windowTitle();
            icon = box.windowIcon().pixmap(16, 16).toImage();
            box.done(QMessageBox::Ok);
        });
        Trigger(id);
        ASSERT_EQ(answer.Count(), 1) << id;
        EXPECT_EQ(title, QStringLiteral("Dorvex")) << id;
        EXPECT_EQ(icon, programIcon) << id;
    }
}

// "Output File Open Failed!", "Unable to Locate Excel." and the others name no icon: the box
// shows its kind's, beside the program's.
TEST(MessageBoxIcons, ABoxThatNamesNoIconShowsItsKinds)
{
    using Sink = Zentrova::IMessageSink;
    // A style that names no icon gets Warning for OK or OK-Cancel and Question for the Yes-No
    // styles; a named icon is kept.
    const struct
    {
        unsigned style;
        QMessageBox::Icon icon;
    } cases[] = {
        {Sink::MB_OK, QMessageBox::Warning},
        {Sink::MB_OKCANCEL, QMessageBox::Warning},
        {Sink::MB_YESNO, QMessageBox::Question},
        {Sink::MB_YESNOCANCEL, QMessageBox::Question},
        {Sink::MB_OK | Sink::MB_ICONINFORMATION, QMessageBox::Information},
        {Sink::MB_OK | Sink::MB_ICONSTOP, QMessageBox::Critical},
    };
    const QImage programIcon = CKivImages::BitmapIcon(IDR_MAINFRAME).pixmap(16, 16).toImage();
    CKivMessageSink sink;
    for (const auto& c : cases) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QImage windowIcon;
        ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
            icon = box.icon();
            windowIcon = box.windowIcon().pixmap(16, 16).toImage();
            // Any result closes the box, since only its icon and window icon are checked.
            box.done(0);
        });
        sink.ShowMessage(u"Unable to Locate Excel.", c.style);
        ASSERT_EQ(answer.Count(), 1) << c.style;
        EXPECT_EQ(icon, c.icon) << c.style;
        EXPECT_EQ(windowIcon, programIcon) << c.style;
    }
}

TEST_F(WindowCommands, AFaceNotInstalledGivesWayToOneFamilyThatTheFontDialogOpensOn)
{
    // A face that is not installed, written to the store before Open so the new window reads it.
    const FontSetting missing{u"Nowhere Sans Zq", -13, 400};
    CKivSettings(m_config / "Zentrova" / "Kiv.ini").WriteFormat(missing, missing, missing, true);
    CSplitFrame& window = Open();
    const QString editorFamily = QFontInfo(window.Editor().font()).family();
    EXPECT_NE(editorFamily, QStringLiteral("Nowhere Sans Zq"));
    // The editor's QFont carries the family actually shown, not the missing name.
    EXPECT_EQ(window.Editor().font().family(), editorFamily) << "the font names what it shows";
    // The table tree uses that same family.
    EXPECT_EQ(QFontInfo(window.TablePane().Tree()->font()).family(), editorFamily);

    QFont opened;
    ModalAnswer<QFontDialog> answer([&](QFontDialog& dialog) {
        opened = dialog.currentFont();
        dialog.reject();
    });
    Trigger(ID_EDIT_PANE_FONT);
    ASSERT_EQ(answer.Count(), 1);
    EXPECT_EQ(opened.family(), editorFamily);
    // The dialog starts at the editor's point size, within half a point.
    EXPECT_NEAR(opened.pointSizeF(), QFontInfo(window.Editor().font()).pointSizeF(), 0.5);
}

// Each font dialog opens on the face, style and size its pane shows, not on another style of
// the family's ("Oblique", "Condensed"); OK without a change keeps the pane's font and the stored setting,
// OK with another size takes it.
TEST_F(WindowCommands, FontDialogsOpenOnTheFontInUseAndOkWithoutAChangeKeepsIt)
{
    const FontSetting editor{u"DejaVu Sans Mono", -13, 400};
    const FontSetting output{u"DejaVu Sans", -15, 700};
    const FontSetting tree{u"DejaVu Sans", -12, 400};
    const auto ini = m_config / "Zentrova" / "Kiv.ini";
    // Three different faces, sizes and weights, so each dialog can be checked against its own
    // pane.
    CKivSettings(ini).WriteFormat(editor, output, tree, true);
    CSplitFrame& window = Open();
    using Font = CKivSettings::Font;
    const struct
    {
        int id;
        QWidget* pane;
        Font stored;
        FontSetting setting;
    } cases[] = {
        {ID_EDIT_PANE_FONT, &window.Editor(), Font::Editor, editor},
        {ID_OUTPUT_PANE_FONT, window.OutputPane().View(), Font::Output, output},
        {ID_TABLE_PANE_FONT, window.TablePane().Tree(), Font::Tree, tree},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QFont before = c.pane->font();
        // Requires the stored face to be installed; otherwise the comparisons below would test a
        // fallback.
        ASSERT_EQ(QFontInfo(before).family(), QString::fromStdU16String(c.setting.faceName));
        QFont opened;
        ModalAnswer<QFontDialog> unchanged([&](QFontDialog& dialog) {
            opened = dialog.currentFont();
            dialog.accept();
        });
        Trigger(c.id);
        ASSERT_EQ(unchanged.Count(), 1);
        EXPECT_EQ(opened.family(), QString::fromStdU16String(c.setting.faceName));
        // The dialog opens on the style the pane shows, not on another style of the same family.
        EXPECT_EQ(opened.styleName(), QFontInfo(before).styleName()) << "the style the pane shows";
        EXPECT_FALSE(opened.italic()) << opened.styleName().toStdString();
        EXPECT_EQ(opened.weight(), c.setting.weight) << opened.styleName().toStdString();
        EXPECT_NEAR(opened.pointSizeF(), QFontInfo(before).pointSizeF(), 0.5);
        // OK without a change leaves the pane's font and the stored setting as they were.
        EXPECT_EQ(c.pane->font(), before);
        EXPECT_FALSE(QFontInfo(c.pane->font()).italic());
        EXPECT_EQ(CKivSettings(ini).ReadFont(c.stored), c.setting);

        ModalAnswer<QFontDialog> larger([&](QFontDialog& dialog) {
            QFont font = dialog.currentFont();
            // Four points larger, so both the pane's pixel size and the stored height must change.
            font.setPointSize(font.pointSize() + 4);
            dialog.setCurrentFont(font);
            dialog.accept();
        });
        Trigger(c.id);
        ASSERT_EQ(larger.Count(), 1);
        EXPECT_GT(QFontInfo(c.pane->font()).pixelSize(), QFontInfo(before).pixelSize());
        EXPECT_FALSE(QFontInfo(c.pane->font()).italic());
        // Stored heights are negative here, so a larger font gives a lower value, such as one
        // below -13.
        EXPECT_LT(CKivSettings(ini).ReadFont(c.stored).height, c.setting.height);
    }
}

TEST(SqlViewComments, CommentAndUncommentKeepTheLineStartInView)
{
    for (const bool comment : {true, false}) {
        CSqlView editor;
        editor.resize(120, 80);
        // No wrap lets the long line scroll sideways in the small editor.
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.show();
        // Waits until the editor is shown, so moving the caret to the end scrolls it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.SetWholeText(std::u16string(comment ? u"" : u"--") +
                            u"select a_long_column_name, another_long_column_name from t;");
        editor.moveCursor(QTextCursor::End);
        ASSERT_GT(editor.horizontalScrollBar()->value(), 0) << "the caret at the line's end scrolls sideways";
        if (comment)
            editor.CommentLines();
        else
            editor.UncommentLines();
        EXPECT_EQ(editor.toPlainText().startsWith(QStringLiteral("--")), comment);
        // After commenting or uncommenting, the view scrolls back so the line's start is visible.
        EXPECT_EQ(editor.horizontalScrollBar()->value(), 0) << (comment ? "Comment" : "Uncomment");
    }
}
