/*
 * Tests main frame commands by triggering their actions from the command bars. The areas covered
 * are titles and Window menu entries for a failed connection, switching and arranging connection
 * windows, exit questions that Cancel can stop, one printer shared by Print Setup, Print and Print
 * Preview, and toolbar customization that survives a restart. Triggering an action that opens a
 * modal dialog blocks until the dialog closes. Dialogs are therefore answered from inside that
 * modal loop, either by ModalAnswer callbacks or by timers that poll the active modal widget.
 * Several tests call Stop and Start to build a new main frame and check what it restores.
 */
#include "app/frame/CKivCommandBars.h"
#include "app/frame/CKivCustomizeDlg.h"
#include "app/frame/CMainFrame.h"
#include "app/window/CKivDoc.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WorkspaceConnection.h"
#include "tests/gui/KivFixture.h"
#include "tests/gui_commands/ModalAnswer.h"
#include "tests/support/OdbcConfig.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Dorvex::Test;

namespace {

class FrameCommands : public KivFixture
{
protected:
    CMainFrame& Frame() const { return m_app->MainFrame(); }
    // Finds a command's QAction by its resource id in the frame's command bars.
    QAction* Action(int id) const { return Frame().Bars().Action(id); }

    // Starts with one window and opens more through "New Connection" (its logon dialog
    // answered with OK).
    std::vector<CSplitFrame*> OpenWindows(std::size_t count)
    {
        Open();
        AnswerDialogs();
        // Loops until the frame lists count windows, so a count of 1 opens nothing beyond the
        // window Open gives.
        while (Frame().ConnectionWindows().size() < count)
            EXPECT_NE(m_app->OnFileNew(), nullptr);
        m_answerTimer.reset();
        return Frame().ConnectionWindows();
    }

    // The window entries of the Window menu as it shows now: text and check mark.
    std::vector<std::pair<QString, bool>> WindowEntries() const
    {
        QMenu* menu = Frame().Bars().WindowMenu();
        // Emitted as opening the menu would emit it, so the entries the menu builds at that moment
        // are the ones read back.
        emit menu->aboutToShow();
        std::vector<std::pair<QString, bool>> entries;
        for (QAction* action : menu->actions()) {
            // Window entries are the checkable actions; the check mark shows which window is
            // active.
            if (action->isCheckable() && !action->isSeparator())
                entries.emplace_back(action->text(), action->isChecked());
        }
        return entries;
    }

    QAction* WindowEntry(int index) const
    {
        QMenu* menu = Frame().Bars().WindowMenu();
        emit menu->aboutToShow();
        QList<QAction*> entries;
        for (QAction* action : menu->actions()) {
            if (action->isCheckable())
                entries << action;
        }
        // Index counts checkable actions only; value() gives nullptr for an index past the end.
        return entries.value(index);
    }
};

} // namespace

// A window whose data source would not connect names the data source and the architecture it
// tried: in its title, the main frame's caption and the Window menu; closing it asks about the
// text only once the user changed it, and names the window.
TEST_F(FrameCommands, AFailedConnectionsWindowNamesTheDataSourceItTried)
{
    OdbcConfig& config = OdbcConfig::Instance();
    // The database path lies inside a folder that does not exist, so the connection to this data
    // source fails.
    config.AddSqliteDsn("GuiUnopenable", config.DataDirectory() / "no-such-folder" / "x.db");
    Start({"-o", "GuiUnopenable", "-i", "64", "-a", "-s", "select 1;"});
    CSplitFrame& window = OpenedWindow();
    ASSERT_TRUE(WaitUntil([&] { return !window.Run().IsRunning(); }));
    // Text given with -s does not count as a user change, so closing before typing asks nothing.
    EXPECT_EQ(window.Editor().GetWholeText(), u"select 1;")
        << "the command line's text, which the user did not type";
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    ASSERT_FALSE(window.Connection().IsConnected());
    // The title pairs the data source name with the architecture that "-i 64" selects.
    const QString title = QStringLiteral("GuiUnopenable (64-bit)");
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_EQ(window.Document().Title(), title);
    EXPECT_TRUE(Frame().windowTitle().startsWith(QStringLiteral("ODBC Connection Failed - ")))
        << Frame().windowTitle().toStdString();
    EXPECT_TRUE(Frame().windowTitle().contains(title)) << Frame().windowTitle().toStdString();
    EXPECT_EQ(WindowEntries(), (std::vector<std::pair<QString, bool>>{{"&1 " + title, true}}));

    // The first pass closes without typing, and QueryClose returns true with no box. The second
    // pass types first, so the box appears, and its Cancel makes QueryClose return false.
    for (const bool typed : {false, true}) {
        if (typed)
            QTest::keyClicks(&window.Editor(), QStringLiteral("select 1;"));
        QString question;
        ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(window.QueryClose(), !typed) << "Cancel keeps a window with text to save";
        EXPECT_EQ(answer.Count(), typed ? 1 : 0);
        EXPECT_EQ(question, typed ? "Save changes to " + title + "?" : QString());
    }
}

TEST_F(FrameCommands, WindowMenuListsTheWindowsAndActivatesTheOther)
{
    const auto windows = OpenWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    const QString first = windows[0]->windowTitle();
    const QString second = windows[1]->windowTitle();
    // The window opened last is the active one.
    EXPECT_EQ(Frame().ActiveConnectionWindow(), windows[1]);
    EXPECT_EQ(WindowEntries(),
              (std::vector<std::pair<QString, bool>>{{"&1 " + first, false}, {"&2 " + second, true}}));

    // Triggering the first entry activates its window and moves the check mark to it.
    WindowEntry(0)->trigger();
    EXPECT_EQ(Frame().ActiveConnectionWindow(), windows[0]);
    EXPECT_EQ(WindowEntries(),
              (std::vector<std::pair<QString, bool>>{{"&1 " + first, true}, {"&2 " + second, false}}));

    // Ctrl+F6 moves on to the next window, and round again.
    QAction* next = Frame().findChild<QAction*>(QStringLiteral("NextWindow"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->shortcut(), QKeySequence(QStringLiteral("Ctrl+F6")));
    // With two windows, NextWindow goes from the first to the second and then wraps back to the
    // first.
    next->trigger();
    EXPECT_EQ(Frame().ActiveConnectionWindow(), windows[1]);
    next->trigger();
    EXPECT_EQ(Frame().ActiveConnectionWindow(), windows[0]);
}

TEST_F(FrameCommands, ArrangingCommandsAndCaptionFollowTheOpenWindows)
{
    const int arranging[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE};
    CSplitFrame* window = OpenWindows(1).front();
    // The arranging commands are enabled only while some connection window is open.
    for (int id : arranging)
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
    // The data source has no user: the caption starts with the bracket, not a blank.
    EXPECT_EQ(Frame().ConnectionText(), QStringLiteral("(GuiLite (64bit))"));
    EXPECT_TRUE(Frame().windowTitle().startsWith(QStringLiteral("(GuiLite (64bit))")))
        << Frame().windowTitle().toStdString();
    EXPECT_EQ(WindowEntries().size(), 1u);

    // The parent widget is the window's frame in the MDI area; closing it closes the connection
    // window.
    window->parentWidget()->close();
    // With no window left, the caption goes back to the bare application name.
    ASSERT_TRUE(WaitUntil([&] { return Frame().windowTitle() == QStringLiteral("Dorvex"); }));
    for (int id : arranging)
        EXPECT_FALSE(Action(id)->isEnabled()) << id;
    EXPECT_TRUE(WindowEntries().empty());
}

// Exit asks every window with unsaved text before any closes: Cancel at any question stops
// the whole exit, with no further question and every window kept.
TEST_F(FrameCommands, CancelAtAnyExitQuestionKeepsEveryWindow)
{
    using Button = QMessageBox::StandardButton;
    struct Case
    {
        const char* name;
        std::vector<Button> answers;
        bool exits;
    };
    // Answers are given to the questions in the order they are asked; exits tells whether the
    // frame's Closed signal should fire.
    const Case cases[] = {
        {"cancel first", {QMessageBox::Cancel}, false},
        {"no, then cancel", {QMessageBox::No, QMessageBox::Cancel}, false},
        {"no to both", {QMessageBox::No, QMessageBox::No}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto windows = OpenWindows(2);
        ASSERT_EQ(windows.size(), 2u);
        for (CSplitFrame* window : windows) {
            // The editor is emptied before typing, so the text is exactly "select 42;" and the
            // document is marked modified.
            window->Editor().setPlainText(QString());
            QTest::keyClicks(&window->Editor(), QStringLiteral("select 42;"));
            ASSERT_TRUE(window->Document().IsModified());
        }
        bool closed = false;
        QObject::connect(&Frame(), &CMainFrame::Closed, [&] { closed = true; });

        std::vector<QString> questions;
        // The timer polls every 10 ms from inside the modal loop while the exit trigger blocks. It
        // answers the visible message box and records its question.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            questions.push_back(box->text());
            // The second question in "no, then cancel" gets c.answers[1], which is Cancel. A
            // question beyond the list also gets Cancel, so an extra question cannot hang the test
            // and shows up in the count.
            const Button button =
                questions.size() <= c.answers.size() ? c.answers[questions.size() - 1] : QMessageBox::Cancel;
            box->button(button)->click();
        });
        answer.start();
        Action(ID_APP_EXIT)->trigger();
        answer.stop();

        // "cancel first" expects a single question: after Cancel, the other window is never asked.
        EXPECT_EQ(questions.size(), c.answers.size());
        for (const QString& question : questions)
            EXPECT_TRUE(question.startsWith(QStringLiteral("Save changes to "))) << question.toStdString();
        EXPECT_EQ(closed, c.exits);
        if (c.exits) {
            EXPECT_TRUE(WaitUntil([&] { return Frame().ConnectionWindows().empty(); }));
        } else {
            // Lets any pending closes run before the window list is compared.
            QApplication::processEvents();
            ASSERT_EQ(Frame().ConnectionWindows(), windows);
            for (CSplitFrame* window : windows) {
                EXPECT_TRUE(window->Document().IsModified());
                EXPECT_EQ(window->Editor().toPlainText(), QStringLiteral("select 42;"));
            }
            // A window answered No before the Cancel still asks when it closes by itself.
            int asked = 0;
            // Whatever was answered at exit, closing the first window on its own asks exactly
            // once; that Cancel keeps both windows open.
            QTimer cancel;
            cancel.setInterval(10);
            QObject::connect(&cancel, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++asked;
                    box->button(QMessageBox::Cancel)->click();
                }
            });
            cancel.start();
            windows[0]->parentWidget()->close();
            cancel.stop();
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(Frame().ConnectionWindows().size(), 2u);
        }
        // Ends this application before the next case, which starts again through OpenWindows.
        Stop();
    }
}

// "Print Setup..." edits the one printer that Print and Print Preview use, so the page
// chosen there is the page they print on.
TEST_F(FrameCommands, PrintSetupChoosesThePageThatPrintUses)
{
    CSplitFrame* window = OpenWindows(1).front();
    ASSERT_TRUE(Action(ID_FILE_PRINT_SETUP)->isEnabled());
    QPrinter* setUp = nullptr;
    {
        ModalAnswer<QPageSetupDialog> answer([&](QPageSetupDialog& dialog) {
            setUp = dialog.printer();
            dialog.reject();
        });
        Action(ID_FILE_PRINT_SETUP)->trigger();
        EXPECT_EQ(answer.Count(), 1);
    }
    // The setup dialog edits the frame's own printer object rather than a copy.
    ASSERT_EQ(setUp, &Frame().Printer());
    // What the dialog's OK does: the printer takes the chosen page.
    const QPageLayout chosen(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10));
    // The dialog was rejected, so the layout is set directly, as OK would set it.
    setUp->setPageLayout(chosen);

    QPageLayout printed;
    QPrinter* printer = nullptr;
    {
        ModalAnswer<QPrintDialog> answer([&](QPrintDialog& dialog) {
            printer = dialog.printer();
            printed = printer->pageLayout();
            dialog.reject();
        });
        Action(ID_FILE_PRINT)->trigger();
        EXPECT_EQ(answer.Count(), 1);
    }
    // Print opens on that same printer, which already carries the A5 landscape page.
    EXPECT_EQ(printer, setUp);
    EXPECT_EQ(printed.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printed.orientation(), QPageLayout::Landscape);
    {
        ModalAnswer<QPrintPreviewDialog> answer([&](QPrintPreviewDialog& dialog) {
            printer = dialog.printer();
            dialog.reject();
        });
        Action(ID_FILE_PRINT_PREVIEW)->trigger();
        EXPECT_EQ(answer.Count(), 1);
    }
    // Print Preview uses the same printer object too.
    EXPECT_EQ(printer, setUp);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NE(window, nullptr);
}

namespace {

// Acts on the customize dialog that "&Customize" opens, then closes it.
void Customize(CMainFrame& frame, const std::function<void(CKivCustomizeDlg&)>& act)
{
    ModalAnswer<CKivCustomizeDlg> answer([&](CKivCustomizeDlg& dialog) {
        EXPECT_TRUE(dialog.isModal());
        act(dialog);
        // The dialog is closed through its Close button, as a user would close it.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    });
    frame.Bars().Action(ID_CUSTOMIZE)->trigger();
    EXPECT_EQ(answer.Count(), 1);
}

void Choose(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    // A failed ASSERT here returns only from Choose; the calling lambda goes on.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.front());
}

void Click(QWidget& dialog, const char* button)
{
    // The button is looked up by object name, and findChild returns nullptr when no child has that
    // name.
    dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

bool OnStandard(CMainFrame& frame, int id)
{
    // Membership is judged by action identity, so a command counts only as the same QAction the
    // bars hold.
    return frame.Bars().StandardBar()->actions().contains(frame.Bars().Action(id));
}

} // namespace

TEST_F(FrameCommands, CustomizeAddsACommandToAToolbarThatStaysAfterARestart)
{
    Start();
    ASSERT_TRUE(Action(ID_CUSTOMIZE)->isEnabled());
    EXPECT_FALSE(OnStandard(Frame(), ID_TOOLS_OPTIONS));
    Customize(Frame(), [&](CKivCustomizeDlg& dialog) {
        auto* categories = dialog.findChild<QListWidget*>(QStringLiteral("Categories"));
        QStringList names;
        for (int row = 0; row < categories->count(); ++row)
            names << categories->item(row)->text();
        // Only the last four categories are checked, and in this order.
        EXPECT_EQ(names.mid(names.size() - 4),
                  (QStringList{"Help", "All Commands", "Built-in Menus", "New Menu"}));
        Choose(categories, QStringLiteral("All Commands"));
        Choose(dialog.findChild<QListWidget*>(QStringLiteral("Commands")), QStringLiteral("Options..."));
        Click(dialog, "Add");
        // The bar follows while the dialog is open.
        EXPECT_TRUE(OnStandard(Frame(), ID_TOOLS_OPTIONS));
        // A built-in menu becomes a drop-down button; the options page sets large icons.
        Choose(categories, QStringLiteral("Built-in Menus"));
        Choose(dialog.findChild<QListWidget*>(QStringLiteral("Commands")), QStringLiteral("Window"));
        Click(dialog, "Add");
        dialog.findChild<QCheckBox*>(QStringLiteral("LargeIcons"))->setChecked(true);
        // With shortcuts taken out of tooltips, the tooltip is the bare command text.
        dialog.findChild<QCheckBox*>(QStringLiteral("ShortcutsInTips"))->setChecked(false);
    });
    EXPECT_EQ(Action(ID_FILE_NEW)->toolTip(), QStringLiteral("New Connection"));
    Stop();

    // The stored layout should bring back the added command, the Window menu as a drop-down
    // button, large 28 by 24 icons, and the history combo in its own bar.
    Start(); // a new main frame, from the stored layout
    EXPECT_TRUE(OnStandard(Frame(), ID_TOOLS_OPTIONS));
    EXPECT_TRUE(Frame().Bars().StandardBar()->actions().contains(Frame().Bars().WindowMenu()->menuAction()));
    EXPECT_EQ(Frame().Bars().StandardBar()->iconSize(), QSize(28, 24));
    EXPECT_TRUE(Frame().Bars().Action(ID_LARGE_ICONS)->isChecked());
    EXPECT_EQ(Action(ID_FILE_NEW)->toolTip(), QStringLiteral("New Connection"));
    ASSERT_NE(Frame().HistoryCombo(), nullptr);
    EXPECT_TRUE(Frame().Bars().HistoryBar()->isAncestorOf(Frame().HistoryCombo()));

    // Removing takes the command off; Reset returns to the built-in bars.
    Customize(Frame(), [&](CKivCustomizeDlg& dialog) {
        auto* items = dialog.findChild<QTreeWidget*>(QStringLiteral("ToolbarItems"));
        const auto found = items->findItems(QStringLiteral("Options..."), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        items->setCurrentItem(found.front());
        Click(dialog, "Remove");
        EXPECT_FALSE(OnStandard(Frame(), ID_TOOLS_OPTIONS));
        // Reset follows Remove, so the next start must show the built-in standard bar.
        Click(dialog, "Reset");
    });
    Stop();
    Start();
    QList<QAction*> commands;
    for (QAction* action : Frame().Bars().StandardBar()->actions()) {
        if (!action->isSeparator())
            commands << action;
    }
    QList<QAction*> builtIn;
    // Zero ids in kStandardToolbar have no action and are skipped, just as separators are dropped
    // from the bar's list above.
    for (int id : kStandardToolbar) {
        if (id != 0)
            builtIn << Action(id);
    }
    EXPECT_EQ(commands, builtIn);
}

TEST_F(FrameCommands, CustomizeTakesCommandsDroppedOnAToolbarAndIntoANewMenu)
{
    Start();
    Customize(Frame(), [&](CKivCustomizeDlg& dialog) {
        auto* categories = dialog.findChild<QListWidget*>(QStringLiteral("Categories"));
        auto* commands = dialog.findChild<QListWidget*>(QStringLiteral("Commands"));
        auto* items = dialog.findChild<QTreeWidget*>(QStringLiteral("ToolbarItems"));
        Choose(categories, QStringLiteral("New Menu"));
        // The current item is cleared before Add, and the new menu then appears as the last
        // top-level item.
        items->setCurrentItem(nullptr);
        Click(dialog, "Add");
        // Dropped on the new menu: the command goes into it.
        Choose(categories, QStringLiteral("Help"));
        Choose(commands, QStringLiteral("About Dorvex..."));
        QTreeWidgetItem* menu = items->topLevelItem(items->topLevelItemCount() - 1);
        ASSERT_EQ(menu->text(0), QStringLiteral("New Menu"));
        // mimeData returns a new object that the caller owns, hence the unique_ptr; it carries the
        // selected "About Dorvex..." command.
        std::unique_ptr<QMimeData> data(commands->model()->mimeData({commands->currentIndex()}));
        ASSERT_NE(data, nullptr);
        items->scrollToItem(menu);
        // As a drag does it: entering the list, then dropping.
        const QPoint at = items->visualItemRect(menu).center();
        // The drop reaches the viewport only after an accepted drag-enter, as a real drag does.
        // Both events target the center of the new menu's row.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(items->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(items->viewport(), &drop);
        ASSERT_EQ(items->topLevelItem(items->topLevelItemCount() - 1)->childCount(), 1);
    });
    // The new menu is the only QMenu under the standard bar, holds just About, and its menu action
    // is the bar's last action.
    const auto menus = Frame().Bars().StandardBar()->findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.front()->title(), QStringLiteral("New Menu"));
    EXPECT_EQ(menus.front()->actions(), QList<QAction*>{Action(ID_APP_ABOUT)});
    EXPECT_EQ(Frame().Bars().StandardBar()->actions().back(), menus.front()->menuAction());
}
