#pragma once

#include "app/frame/CommandBarCustomization.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;

// The command bars of the main frame: one action per command, shared by the menu bar, the
// toolbars "Standard" and "History Bar" and the accelerators, and the "History" combo box.
// Triggering an action emits Command with its identifier. What the toolbars hold and the bars'
// options follow a customization, which the stored layout keeps.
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

    // The toolbars' contents and options as they are now.
    Zentrova::CommandBarCustomization Customization();
    // Fills the toolbars and sets the options as the customization says.
    void ApplyCustomization(const Zentrova::CommandBarCustomization& customization);
    // The stored layout: the frame's window state with the customization. RestoreLayout applies
    // the customization in it and gives the window state back; a layout stored before
    // customizations were kept is a window state alone.
    QByteArray SaveLayout(const QByteArray& windowState);
    QByteArray RestoreLayout(const QByteArray& stored);

signals:
    void Command(int id);
    // A menu of the menu bar is about to open.
    void MenuAboutToShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateToolBars();
    void CreateMenuBar();
    QAction* AddAction(int id);
    // Refills both toolbars from the customization.
    void FillToolBars();
    void FillToolBar(QToolBar& bar, const Zentrova::ToolbarContents& contents);
    void ApplyTips();

    QMainWindow& m_frame;
    std::map<int, QAction*> m_actions;
    // The tooltips of the commands' resources.
    std::map<int, QString> m_tips;
    QToolBar* m_standard = nullptr;
    QToolBar* m_history = nullptr;
    QComboBox* m_combo = nullptr;
    QLabel* m_comboLabel = nullptr;
    // The toolbar's actions of the label and the combo box, kept while the bar is refilled.
    QAction* m_comboLabelAction = nullptr;
    QAction* m_comboAction = nullptr;
    QMenu* m_windowMenu = nullptr;
    // The menu bar's popups, in order, for the built-in menu buttons.
    std::vector<QMenu*> m_popups;
    // The drop-downs of the new menus on the toolbars, replaced when the bars are refilled.
    std::vector<QMenu*> m_newMenus;
    Zentrova::CommandBarCustomization m_customization = Zentrova::CommandBarCustomization::BuiltIn();
};
