/*
 * Exercises the main frame through the KivFixture application and, in the MainFrameNeverShown
 * tests, through a CMainFrame built directly over a temporary Kiv.ini and a recording message
 * sink. Fixture tests call Start or Open to bring the application up and Stop to close it, so a
 * second Start reads back what the first run saved. The frame-only tests check what exists before
 * the first show and what showing builds. The remaining tests cover the output item model's
 * batching of appended rows, the fatal error box on a platform without a display, and the lock-key
 * status panes driven through a fake ILockKeyState.
 */
#include "OdbcClientLib/ZnOdbcDispatcher.h"
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CKivSettings.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CXkbLockKeyState.h"
#include "app/frame/ILockKeyState.h"
#include "app/services/CFatalErrorBox.h"
#include "app/window/COutputItemModel.h"
#include "app/window/CSplitFrame.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/FakeWindowServices.h"
#include "tests/gui/KivFixture.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace Dorvex::Test;

namespace {

// Adds nothing to KivFixture, so these tests get the fixture's Start, Stop, Open, m_app and
// m_messages under the MainFrame name.
class MainFrame : public KivFixture
{};

} // namespace

TEST_F(MainFrame, BarsPanesAndTitleOfAFreshStart)
{
    // The texts checked below are what the frame shows when no earlier run has saved settings.
    Start();
    CMainFrame& frame = m_app->MainFrame();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Dorvex"));
    // The run-state text ends in three spaces, and the comparison matches them exactly.
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_RUN_STATE), QStringLiteral("Waiting ...   "));
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_USER), QStringLiteral("User Id:  Uknown User"));
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_ODBC), QStringLiteral("Odbc: Unknown Odbc Connect"));
    EXPECT_EQ(frame.Bars().StandardBar()->objectName(), QStringLiteral("Standard"));
    EXPECT_EQ(frame.Bars().HistoryBar()->objectName(), QStringLiteral("History Bar"));
    EXPECT_EQ(frame.HistoryCombo()->width(), 250);
    EXPECT_TRUE(frame.HistoryCombo()->isEditable());

    // Menu texts and accelerators carry the commands' resources.
    QAction* run = frame.Bars().Action(ID_SQL_RUN);
    // The tab in the action text separates the label from the accelerator the menu displays, and
    // the real shortcut is set to Escape as well.
    EXPECT_EQ(run->text(), QStringLiteral("&Run\tEsc"));
    EXPECT_EQ(run->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(frame.Bars().Action(ID_COMPILE_PLSQL)->statusTip(),
              QStringLiteral("Compile a procedure or function"));
    EXPECT_EQ(frame.Bars().Action(ID_LOAD_SQL_SCRIPT)->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")))
        << "the key the menu shows";
    QStringList menus;
    for (QAction* menu : frame.menuBar()->actions())
        menus << menu->text();
    // Twelve top-level menus in this order; the ampersand marks each mnemonic, e.g. "O&utput"
    // underlines the u.
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Sql", "O&utput", "Sh&ow", "S&ystem", "S&chema",
                                  "H&istory", "&Tools", "&Window", "&Help"}));
}

TEST_F(MainFrame, SettingsAreWrittenAndReadBack)
{
    Start();
    {
        CMainFrame& frame = m_app->MainFrame();
        // Defaults read from an empty Kiv.ini: Tahoma at height -11, weight 400, table toolbar on,
        // non-Unicode files, theme 2 with the 2003 item checked.
        EXPECT_EQ(frame.m_editorFont, (FontSetting{u"Tahoma", -11, 400}));
        EXPECT_TRUE(frame.m_bTableToolbar);
        EXPECT_FALSE(frame.m_output.unicodeFiles);
        EXPECT_EQ(frame.m_nTheme, 2);
        EXPECT_TRUE(frame.Bars().Action(ID_THEME_2003)->isChecked());

        frame.m_editorFont = {u"DejaVu Sans Mono", -15, 700};
        frame.m_outputFont = {u"DejaVu Sans", -12, 400};
        frame.m_treeFont = {u"DejaVu Serif", -10, 300};
        frame.m_bTableToolbar = false;
        // SaveSettings stores the three fonts and the table-toolbar flag; the Unicode flag changes
        // only after it and goes through SaveFileFormat, so the reread shows each call stores its
        // own values.
        frame.SaveSettings();
        frame.m_output.unicodeFiles = true;
        frame.SaveFileFormat();
        // Triggering the 2005 item moves the check off the 2003 item and changes m_nTheme; after
        // the restart the theme reads 4.
        frame.Bars().Action(ID_THEME_2005)->trigger();
        EXPECT_TRUE(frame.Bars().Action(ID_THEME_2005)->isChecked());
        EXPECT_FALSE(frame.Bars().Action(ID_THEME_2003)->isChecked());
        // The hidden history bar survives only through the command-bar layout that Stop saves.
        frame.Bars().HistoryBar()->hide();
    }
    Stop(); // the command-bar layout is saved when the frame closes

    Start();
    CMainFrame& frame = m_app->MainFrame();
    EXPECT_EQ(frame.m_editorFont, (FontSetting{u"DejaVu Sans Mono", -15, 700}));
    EXPECT_EQ(frame.m_outputFont, (FontSetting{u"DejaVu Sans", -12, 400}));
    EXPECT_EQ(frame.m_treeFont, (FontSetting{u"DejaVu Serif", -10, 300}));
    EXPECT_FALSE(frame.m_bTableToolbar);
    EXPECT_TRUE(frame.m_output.unicodeFiles);
    EXPECT_EQ(frame.m_nTheme, 4);
    EXPECT_TRUE(frame.Bars().Action(ID_THEME_2005)->isChecked());
    EXPECT_TRUE(frame.Bars().HistoryBar()->isHidden());
    EXPECT_FALSE(frame.Bars().StandardBar()->isHidden());
    // The file holds the settings under their sections.
    CKivSettings stored(m_config / "Zentrova" / "Kiv.ini");
    EXPECT_EQ(stored.ReadTheme(), 4);
    // A non-empty value under "KivCommandBars" shows the layout reached the file.
    EXPECT_FALSE(stored.ReadLayout(QStringLiteral("KivCommandBars")).isEmpty());
}

TEST_F(MainFrame, PaneLayoutIsKeptForTheNextWindow)
{
    // Open brings up a connection window; its hidden output dock is saved as part of the pane
    // layout when Stop closes the application.
    Open().OutputDock()->hide();
    Stop();

    // The next window restores that layout: the output dock stays hidden while the untouched table
    // dock stays shown.
    CSplitFrame& window = Open();
    EXPECT_TRUE(window.OutputDock()->isHidden());
    EXPECT_FALSE(window.TableDock()->isHidden());
}

TEST_F(MainFrame, HelpTopicsWithoutHelpFolderSaysSo)
{
    Start();
    // AnswerDialogs is set up before the trigger so the message the command raises lands in
    // m_messages, which WaitUntil polls.
    AnswerDialogs();
    m_app->MainFrame().Bars().Action(ID_HELP_TOPICS)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !m_messages.empty(); }));
    EXPECT_TRUE(
        m_messages.front().starts_with(u"The help files are not installed.\nThey were looked for in\n"));
    // The message ends with the folder that was looked for, and the frame stays open after
    // reporting it.
    EXPECT_TRUE(m_messages.front().ends_with(u"/HTMLHelp/VYR_KIV_HTML5"));
    EXPECT_TRUE(m_app->MainFrame().isVisible());
}

TEST_F(MainFrame, HistoryKeepsTheTopEntryOnceAndSplitsLongStatements)
{
    Start();
    CMainFrame& frame = m_app->MainFrame();
    // Only a repeat of the newest entry is dropped: the second "select 1;" is skipped, but the
    // later one after "select 2;" is kept.
    frame.RecordHistory(u"select 1;");
    frame.RecordHistory(u"select 1;");
    frame.RecordHistory(u"select 2;");
    frame.RecordHistory(u"select 1;");
    // A 2000-character statement becomes two entries, newest first: its first 1024 characters,
    // then "--" followed by the remaining 976 (1024 + 976 = 2000).
    frame.RecordHistory(std::u16string(2000, u'x'));
    QComboBox* combo = frame.HistoryCombo();
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(frame.History().Entry(0), std::u16string(1024, u'x'));
    EXPECT_EQ(frame.History().Entry(1), u"--" + std::u16string(976, u'x'));
    // The list shows long entries cut.
    EXPECT_EQ(combo->itemText(0), QString(200, u'x') + QStringLiteral(" ..."));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("--") + QString(198, u'x') + QStringLiteral(" ..."));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("select 1;"));
    EXPECT_EQ(combo->itemText(3), QStringLiteral("select 2;"));
    EXPECT_EQ(combo->itemText(4), QStringLiteral("select 1;"));
}

TEST(MainFrameNeverShown, RecordsHistoryAndShowsItOnceTheComboIsBuilt)
{
    // The frame is built on its own settings in a temporary folder and is never shown.
    TempDir config("dorvex-frame");
    CKivSettings settings(config / "Kiv.ini");
    RecordingMessageSink messages;
    CMainFrame frame(settings, messages);
    frame.RecordHistory(u"select 1;");
    frame.RecordHistory(u"select 2;");
    // Entries recorded before the combo exists are held in History, and nothing is selected yet
    // (-1).
    EXPECT_EQ(frame.History().Count(), 2u);
    EXPECT_EQ(frame.HistorySelection(), -1);

    // HistoryCombo builds the combo on first call, filled newest first and with no current item or
    // text.
    QComboBox* combo = frame.HistoryCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("select 2;"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("select 1;"));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QString());
    // Once the combo exists, a new entry goes straight to its index 0.
    frame.RecordHistory(u"select 3;");
    EXPECT_EQ(combo->itemText(0), QStringLiteral("select 3;"));
    // The status panes and the checked status-bar item exist even though the frame was never
    // shown.
    EXPECT_EQ(frame.StatusPaneText(ID_INDICATOR_RUN_STATE), QStringLiteral("Waiting ...   "));
    EXPECT_TRUE(frame.Bars().Action(ID_VIEW_STATUS_BAR)->isChecked());
}

TEST(MainFrameNeverShown, HasTheActionsAndBuildsTheBarsWhenFirstShown)
{
    TempDir config("dorvex-frame");
    CKivSettings settings(config / "Kiv.ini");
    RecordingMessageSink messages;
    CMainFrame frame(settings, messages);
    // Before the first show there is no tool bar and no menu bar, yet each command's action
    // already exists as a child named "ID_" plus its command number.
    EXPECT_TRUE(frame.findChildren<QToolBar*>().isEmpty());
    EXPECT_EQ(frame.findChild<QMenuBar*>(), nullptr);
    // The accelerators work without the bars.
    auto* run = frame.findChild<QAction*>(QStringLiteral("ID_%1").arg(ID_SQL_RUN));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->shortcut(), QKeySequence(Qt::Key_Escape));
    // The action is added to the frame itself, so its Escape shortcut works while no bar exists.
    EXPECT_TRUE(frame.actions().contains(run));

    // Showing builds exactly two tool bars and the twelve menus, and the standard bar holds the
    // same action object found above.
    frame.show();
    QStringList bars;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        bars << bar->objectName();
    EXPECT_EQ(bars, (QStringList{"Standard", "History Bar"}));
    EXPECT_TRUE(frame.Bars().StandardBar()->actions().contains(run));
    ASSERT_NE(frame.findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(frame.menuBar()->actions().size(), 12);
    EXPECT_NE(frame.findChild<QComboBox*>(QStringLiteral("History")), nullptr);
    frame.hide();
}

TEST(MainFrameNeverShown, KeepsABatchWindowOutOfTheMdiAreaAndClosesIt)
{
    TempDir config("dorvex-frame");
    CKivSettings settings(config / "Kiv.ini");
    RecordingMessageSink messages;
    Dorvex::Test::FakeWindowServices services;
    // A data source that does not exist, logon skipped and batch mode set, so the window's connect
    // fails and the batch run ends.
    services.settings.dataSource = {u"NoSuchDsn", u"", Zentrova::Architecture::Bits64};
    services.settings.skipLogon = true;
    services.settings.batchMode = true;
    // QPointer turns null when the window is deleted, which lets the test see when it is
    // destroyed.
    QPointer<CSplitFrame> window;
    {
        CMainFrame frame(settings, messages);
        window = new CSplitFrame(services);
        ASSERT_TRUE(window->Create());
        frame.AddBatchWindow(window);
        // Activated at once: the failed connect and the batch run's end have run.
        EXPECT_EQ(window->Caption(), u"ODBC Connection Failed");
        EXPECT_EQ(services.exits, 1);
        // The batch window stays out of the MDI area yet is the active and only connection window.
        EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
        EXPECT_EQ(frame.ActiveConnectionWindow(), window);
        EXPECT_EQ(frame.ConnectionWindows(), std::vector<CSplitFrame*>{window});
        frame.show();
        // Showing the frame does not show the batch window.
        EXPECT_FALSE(window->isVisible());
        QSignalSpy closed(&frame, &CMainFrame::Closed);
        // Closing emits Closed once but leaves the window alive; it is destroyed only with the
        // frame when the block ends.
        EXPECT_TRUE(frame.close());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(window.isNull());
    }
    EXPECT_TRUE(window.isNull());
}

TEST(OutputItemModel, ShowsAppendedRowsInBlocks)
{
    Zentrova::OutputListModel list;
    COutputItemModel model(list);
    list.InsertColumn(0, u"n", 80);
    list.InsertColumn(1, u"text", 80);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Five thousand appended rows are batched: the model reports none until events are processed,
    // then one rowsInserted covers all 5000.
    for (int i = 0; i < 5000; ++i) {
        const int row = list.InsertRow(i, std::u16string(u"row"));
        list.SetCell(row, 1, u"cell");
    }
    EXPECT_EQ(model.rowCount(), 0); // not yet told
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.data(model.index(4999, 1)), QStringLiteral("cell"));

    // A row inserted on top, as "... Previous Data not displayed", shows at once.
    list.InsertRow(0, u"top");
    // An insert at row 0 is reported at once instead of waiting for the batch.
    EXPECT_EQ(model.rowCount(), 5001);
    EXPECT_EQ(model.data(model.index(0, 0)), QStringLiteral("top"));
    // RemoveAllRows drops the rows but keeps both columns; Clear drops the columns too.
    list.RemoveAllRows();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 2);
    list.Clear();
    EXPECT_EQ(model.columnCount(), 0);
}

TEST(FatalErrorBox, WithoutADisplayTheReportGoesToStderrOnly)
{
    // The widget tests run on the offscreen platform: no box, in batch mode or not.
    EXPECT_FALSE(CFatalErrorBox::CanShowBox(false));
    EXPECT_FALSE(CFatalErrorBox::CanShowBox(true));
    // The threadsafe style runs the death statement in a freshly started copy of the test binary
    // instead of a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With showing off, the installed handler reports to stderr and ends the process; the expected
    // output is the fixed text, a blank line, then the exception's message.
    EXPECT_DEATH(
        {
            auto& dispatcher = Zentrova::ZnOdbcDispatcher::Instance();
            CFatalErrorBox::Install(dispatcher, CFatalErrorBox::CanShowBox(false));
            dispatcher.ReportFatalException(std::make_exception_ptr(std::runtime_error("boom")));
        },
        "An internal error has occurred and this application will exit.\n\nboom");
}

namespace {

// Lock indicators that the test sets; nothing read when it holds none.
class FakeLockKeyState : public ILockKeyState
{
public:
    // The optional is shared with the test through a shared_ptr, so the test can change what Read
    // returns after the frame owns the reader.
    explicit FakeLockKeyState(std::shared_ptr<std::optional<LockKeys>> keys) : m_keys(std::move(keys)) {}
    // Returns the current value each time; std::nullopt means the reader cannot tell the state.
    std::optional<LockKeys> Read() override { return *m_keys; }

private:
    std::shared_ptr<std::optional<LockKeys>> m_keys;
};

} // namespace

TEST(MainFrameNeverShown, LockPanesFollowTheLockKeys)
{
    TempDir config("dorvex-frame");
    CKivSettings settings(config / "Kiv.ini");
    RecordingMessageSink messages;
    CMainFrame frame(settings, messages);
    // The offscreen platform tells no lock state: the panes stay greyed.
    EXPECT_EQ(CXkbLockKeyState::ForPlatform(), nullptr);
    QLabel* caps = frame.StatusPane(ID_INDICATOR_CAPS);
    QLabel* num = frame.StatusPane(ID_INDICATOR_NUM);
    QLabel* scroll = frame.StatusPane(ID_INDICATOR_SCRL);
    ASSERT_TRUE(caps && num && scroll);
    const auto lit = [&] {
        return std::vector<bool>{caps->isEnabled(), num->isEnabled(), scroll->isEnabled()};
    };
    // A pane is lit when enabled, in the order caps, num, scroll; the run-state pane is not a lock
    // pane and stays enabled.
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(frame.StatusPane(ID_INDICATOR_RUN_STATE)->isEnabled());

    auto keys = std::make_shared<std::optional<LockKeys>>(LockKeys{false, true, false});
    // Setting a reader reads it at once, so only the num pane lights.
    frame.SetLockKeyState(std::make_unique<FakeLockKeyState>(keys));
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false}));
    frame.show();
    struct Case
    {
        Qt::Key key;
        LockKeys keys;
    };
    const Case cases[] = {
        {Qt::Key_CapsLock, {true, true, false}},
        {Qt::Key_ScrollLock, {true, true, true}},
        {Qt::Key_NumLock, {true, false, true}},
        {Qt::Key_CapsLock, {false, false, true}},
    };
    // Each lock-key press reads the reader again, so the panes follow what the fake holds at that
    // moment; e.g. the third case presses NumLock and num goes dark while caps and scroll stay
    // lit.
    for (const Case& c : cases) {
        **keys = c.keys;
        QTest::keyClick(&frame, c.key);
        EXPECT_EQ(lit(), (std::vector<bool>{c.keys.caps, c.keys.num, c.keys.scroll})) << c.key;
    }
    // Other keys do not read; coming back to the program does (toggled elsewhere).
    **keys = LockKeys{true, true, true};
    // Pressing A does not read, so the panes keep the last case's false, false, true; only the
    // activation event below picks up all three.
    QTest::keyClick(&frame, Qt::Key_A);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, true}));
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &activate);
    EXPECT_EQ(lit(), (std::vector<bool>{true, true, true}));
    // A reader that cannot tell greys them.
    *keys = std::nullopt;
    // A reader returning nothing greys all three panes.
    QTest::keyClick(&frame, Qt::Key_CapsLock);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false}));
    frame.hide();
}
