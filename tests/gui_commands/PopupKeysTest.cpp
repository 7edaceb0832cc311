// Keys of the connection window: Esc closes an open pop-up and nothing else, runs the script
// when none is open, and every shortcut the menus show reaches its command.
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CMainFrame.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/CTableView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "tests/gui/KivFixture.h"
#include "tests/support/RawOdbc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Dorvex::Test;

namespace {

// Adds helpers to KivFixture. They open a connection window on kDsn, empty and count the hits
// table through a separate ODBC connection, and press Esc on a pop-up while the pop-up's own event
// loop runs. m_window must be set before EscapeOn, which waits on that window's run controller.
class PopupKeys : public KivFixture
{
protected:
    // Shows the main frame and waits until it is active, so that key clicks sent to its window
    // handle are delivered. The EXPECT checks record a failure but let the test go on.
    CSplitFrame& Open()
    {
        Start({"-o", kDsn, "-i", "64", "-a"});
        CSplitFrame* window = FirstWindow();
        EXPECT_NE(window, nullptr);
        m_app->MainFrame().show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_app->MainFrame()));
        return *window;
    }

    void Activate()
    {
        m_app->MainFrame().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_app->MainFrame()));
    }

    // Opens its own ODBC connection rather than using the app's, so the check goes through nothing
    // the window under test controls.
    static void ClearHits()
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("delete from hits");
    }

    // Returns the count as text from the first row and column, so tests compare it with "0" or
    // "1".
    static std::string Hits()
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        return odbc.Query("select count(*) from hits").at(0).at(0);
    }

    // The pop-up or dialog on top of the main frame, once one shows.
    QWidget* OpenPopup() const
    {
        // An open menu or combo list is found first. Failing that, any visible active window other
        // than the main frame counts, such as a modal dialog.
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup;
        QWidget* active = QApplication::activeWindow();
        return active && active != &m_app->MainFrame() && active->isVisible() ? active : nullptr;
    }

    // Opens a pop-up (the open call may run the pop-up's own loop) and presses Esc on it as
    // the keyboard does; returns once it is gone.
    void EscapeOn(const std::function<void()>& open)
    {
        // A QPointer turns null if the pop-up deletes itself on closing, so the wait below never
        // touches a freed widget.
        QPointer<QWidget> pressed;
        bool done = false;
        // The timer also fires inside whatever event loop open() enters, so Esc reaches a menu or
        // dialog that blocks in its own loop. done makes Esc go only to the first pop-up that
        // shows.
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* popup = OpenPopup();
            if (!popup || done)
                return;
            done = true;
            pressed = popup;
            // Sent to the pop-up's window handle, so the key takes the same path as a real press.
            QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        });
        timer.start();
        open();
        // Passes once the pressed pop-up is deleted or hidden.
        EXPECT_TRUE(WaitUntil([&] { return done && (!pressed || !pressed->isVisible()); }));
        timer.stop();
        QApplication::processEvents();
        // Had Esc leaked through to the main frame, a run would have started. Waiting for it to
        // end makes the hits count checked afterwards final.
        EXPECT_TRUE(WaitUntil([&] { return !m_window->Run().IsRunning(); }));
    }

    CSplitFrame* m_window = nullptr;
};

} // namespace

TEST_F(PopupKeys, EscapeOnAPopupClosesItAndRunsNothing)
{
    CSplitFrame& window = Open();
    m_window = &window;
    // One history entry gives the history combo a list to show.
    m_app->MainFrame().History().Record(u"select 1;");
    CMainFrame& frame = m_app->MainFrame();
    COutputView& list = *window.OutputPane().View();
    CTableView& tree = *window.TablePane().Tree();
    // Each entry pairs a name, printed when its check fails, with the call that opens that pop-up.
    const struct
    {
        const char* popup;
        std::function<void()> open;
    } popups[] = {
        {"history list",
         [&] {
             frame.HistoryCombo()->showPopup();
         }},
        {"editor menu",
         [&] {
             const QPoint at(5, 5);
             QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                     window.Editor().viewport()->mapToGlobal(at));
             QApplication::sendEvent(window.Editor().viewport(), &event);
         }},
        {"output list menu",
         [&] {
             list.OnRButtonDown(QPoint(5, 5));
         }},
        {"table tree menu",
         [&] {
             // Return on a selected tree item opens its table menu. The tree therefore needs a
             // top-level item, which is why the tables are refreshed before the loop.
             tree.setFocus();
             tree.setCurrentItem(tree.topLevelItem(0));
             QTest::keyClick(&tree, Qt::Key_Return);
         }},
        {"Edit menu",
         [&] {
             // Takes menu-bar action 1 as the Edit menu. popup() returns at once, and the timer in
             // EscapeOn then finds the menu as the active pop-up.
             frame.menuBar()->actions().at(1)->menu()->popup(frame.mapToGlobal(QPoint(10, 10)));
         }},
        {"Find dialog",
         [&] {
             frame.Bars().Action(ID_EDIT_FIND)->trigger();
         }},
        {"Replace dialog",
         [&] {
             frame.Bars().Action(ID_EDIT_REPLACE)->trigger();
         }},
        {"legend",
         [&] {
             frame.Bars().Action(ID_TABLE_LEGEND)->trigger();
         }},
    };
    frame.Bars().Action(ID_REFRESH_TABLES_ONLY)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !window.IsLoadingTables() && tree.topLevelItemCount() > 0; }));
    // Each round empties hits and puts an insert in the editor. If a stray Esc ran the script, the
    // count would read "1" instead of "0".
    for (const auto& popup : popups) {
        Activate();
        ClearHits();
        window.Editor().SetWholeText(u"insert into hits values (1);");
        window.Editor().setFocus();
        EscapeOn(popup.open);
        EXPECT_EQ(Hits(), "0") << popup.popup;
    }

    // With nothing open Esc runs the script.
    Activate();
    window.Editor().setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_Escape);
    // Polls because the run may finish only after the key click has returned.
    EXPECT_TRUE(WaitUntil([&] { return Hits() == "1"; }));
}

namespace {

// Records the actions a shortcut reaches, and keeps their commands from running.
class ShortcutCatcher : public QObject
{
public:
    // Installed on menu actions only. A Shortcut event delivered to an action is logged and
    // swallowed by returning true, so the command never runs; every other event passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        reached.push_back(static_cast<QAction*>(watched));
        return true;
    }
    std::vector<QAction*> reached;
};

} // namespace

TEST_F(PopupKeys, EveryShortcutTheMenusShowReachesItsCommand)
{
    CSplitFrame& window = Open();
    CMainFrame& frame = m_app->MainFrame();
    ShortcutCatcher catcher;
    std::vector<std::pair<QString, QAction*>> shown;
    for (QAction* menu : frame.menuBar()->actions()) {
        for (QAction* action : menu->menu()->actions()) {
            // A menu item shows its key after a tab in its text; "Find\tCtrl+F", for example,
            // yields "Ctrl+F". Items with no tab are skipped.
            const qsizetype tab = action->text().indexOf(u'\t');
            if (tab < 0)
                continue;
            shown.emplace_back(action->text().mid(tab + 1), action);
            // Enabling is another matter: here every item takes its key.
            action->setEnabled(true);
            action->installEventFilter(&catcher);
        }
    }
    // Exactly fourteen menu items show a key.
    EXPECT_EQ(shown.size(), 14u);
    // Focus on a widget that keeps no editing key for itself.
    window.OutputPane().View()->setFocus();
    for (const auto& [key, action] : shown) {
        catcher.reached.clear();
        // Presses only the first chord of the shown sequence.
        const QKeyCombination combination = QKeySequence(key)[0];
        QTest::keyClick(frame.windowHandle(), combination.key(), combination.keyboardModifiers());
        // The "Del" item shows the key but owns no shortcut, so the editor keeps Del for itself.
        if (key == "Del") {
            // The editor's own key: pressed in the output list it reaches no command.
            EXPECT_TRUE(action->shortcut().isEmpty());
            EXPECT_TRUE(catcher.reached.empty());
            continue;
        }
        EXPECT_EQ(action->shortcut(), QKeySequence(key)) << key.toStdString();
        // The key must reach that action and no other.
        EXPECT_EQ(catcher.reached, std::vector<QAction*>{action}) << key.toStdString();
    }
}

TEST_F(PopupKeys, DelErasesTheEditorsSelectionAndNothingElsesFocus)
{
    CSplitFrame& window = Open();
    CMainFrame& frame = m_app->MainFrame();
    CSqlView& editor = window.Editor();
    editor.setPlainText("select 1;");
    editor.selectAll();
    // With focus in the output list, Del must leave the editor's selected text alone. Only once
    // the editor has focus does Del erase the selection.
    window.OutputPane().View()->setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(editor.toPlainText(), "select 1;");
    editor.setFocus();
    QTest::keyClick(frame.windowHandle(), Qt::Key_Delete);
    EXPECT_EQ(editor.toPlainText(), "");
}
