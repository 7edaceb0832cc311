#pragma once

#include <QObject>

#include <map>

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;

// The command bars of the main frame: one action per command, shared by the menu bar, the
// toolbars "Standard" and "History Bar" and the accelerators, and the "History" combo box.
// Triggering an action emits Command with its identifier.
class CKivCommandBars : public QObject
{
    Q_OBJECT

public:
    // Builds the actions, which carry the accelerators; the toolbars and the menu bar come
    // when one of them is first asked for, so a frame that is never shown goes without them.
    explicit CKivCommandBars(QMainWindow& frame);

    // The action of a command; null for an identifier without one.
    QAction* Action(int id) const;
    const std::map<int, QAction*>& Actions() const noexcept { return m_actions; }
    QToolBar* StandardBar();
    QToolBar* HistoryBar();
    // The menu bar's "&Window" menu, which ends with the list of windows; null before the bars.
    QMenu* WindowMenu() const noexcept { return m_windowMenu; }
    // Adds the toolbars and fills the frame's menu bar, once.
    void CreateBars();
    // Null until AddHistoryCombo.
    QComboBox* HistoryCombo() const noexcept { return m_combo; }
    // Puts the "History" combo box into its toolbar, once; its edit box is the first text a
    // window lays out, so a frame that is never shown goes without it.
    void AddHistoryCombo();

signals:
    void Command(int id);
    // A menu of the menu bar is about to open.
    void MenuAboutToShow();

private:
    void CreateActions();
    void CreateToolBars();
    void CreateMenuBar();
    QAction* AddAction(int id);

    QMainWindow& m_frame;
    std::map<int, QAction*> m_actions;
    QToolBar* m_standard = nullptr;
    QToolBar* m_history = nullptr;
    QComboBox* m_combo = nullptr;
    QMenu* m_windowMenu = nullptr;
    // The history toolbar's action that follows the combo box; null when it comes last.
    QAction* m_afterCombo = nullptr;
};
