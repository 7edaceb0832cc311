#pragma once

#include "app/frame/CHistoryComboView.h"
#include "app/frame/CKivSettings.h"
#include "app/shell/MainFrameOutputSettings.h"
#include "app/workspace/CommandTable.h"
#include "app/workspace/StatementHistory.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CKivCommandBars;
class CLockKeyPanes;
class ILockKeyState;
class CKivDoc;
class CKivIconOptions;
class CSplitFrame;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;

namespace Zentrova {
class IMessageSink;
}

// The main window: the MDI frame of the connection windows with the menu bar, the toolbars
// "Standard" and "History Bar" (with the "History" combo box) and the status panes, and the
// settings shared by all connection windows: fonts, table toolbar, file format, theme, the
// program directory and the command line's output settings.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the commands' actions, applies the theme and reads the settings. The menu bar,
    // the toolbars, the history combo box, the status bar and the stored layout come when the
    // frame is first shown or one of them is first asked for: a batch run's frame never is.
    CMainFrame(CKivSettings& settings, Zentrova::IMessageSink& messages);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const noexcept { return m_mdiArea; }
    CKivCommandBars& Bars();
    QComboBox* HistoryCombo();
    // The selected entry of the "History" combo box; -1 for none, as before it is built.
    int HistorySelection() const;
    CSplitFrame* ActiveConnectionWindow() const;
    std::vector<CSplitFrame*> ConnectionWindows() const;
    // Shows a new connection window maximized in the MDI area.
    void AddConnectionWindow(CSplitFrame* window);
    // A batch run's connection window, which is never shown, stays out of the MDI area: it is
    // the active window at once and goes with the frame.
    void AddBatchWindow(CSplitFrame* window);

    // The text becomes the frame's title, shown before the active document's title.
    void SetConnectionText(const QString& text);
    QString ConnectionText() const { return m_strTitle; }
    // The text of a status pane (101, 102, 103, or an indicator).
    QString StatusPaneText(int id);
    // The status pane of the identifier; null for none. Builds the window's bars first.
    QLabel* StatusPane(int id);
    // What lights the CAP, NUM and SCRL panes; null keeps them greyed. The platform's reader
    // by default.
    void SetLockKeyState(std::unique_ptr<ILockKeyState> state);

    // Records a statement at the top of the history: nothing when it equals the top entry;
    // a statement longer than 1024 characters becomes several entries.
    void RecordHistory(const std::u16string& statement);
    // The application's statement history; the "History" combo box shows it.
    Zentrova::StatementHistory& History() noexcept { return m_history; }

    // Settings: fonts and table toolbar ("Format"), file format ("Option"), theme ("Settings").
    void LoadSettings();
    void SaveSettings();
    void LoadFileFormat();
    void SaveFileFormat();
    void SaveTheme();
    // Theme 2 is the 2003 look, 4 the 2005 look; stored and applied as the program's palette.
    void ApplyTheme(int theme);
    // The icon options of the command bars ("&Bright Icons", "&Large Icons").
    CKivIconOptions& IconOptions() const noexcept { return *m_icons; }

    // Commands of the frame.
    const Zentrova::CommandTable& Commands() const noexcept { return m_table; }
    void OnHelpTopics();
    // "&Customize": the customize dialog of the command bars, modal; what it changes is
    // stored with the command-bar layout at once.
    void OnCustomize();
    // "Print Setup...": the page set-up dialog for the printer that Print uses.
    void OnFilePrintSetup();
    // The printer of Print and Print Preview, built when first asked for.
    QPrinter& Printer();
    void OnAppExit();
    // A command's way: the active connection window's tables, the frame's, the application's.
    Zentrova::CommandRoute Route() const;
    // Runs a command along the route, then brings every command's state up to date; false
    // when no owner handles it.
    bool OnCommand(int id);
    // Enables and checks every command by the active window's state and the program's look;
    // nothing until the window is completed, which does it then.
    void UpdateCommandStates();
    // The application's commands, last on the route; the table must outlive the frame's use.
    void SetApplicationCommands(const Zentrova::CommandTable& table);

    // The command line's output settings; unicodeFiles also holds the "File_Format" setting.
    Zentrova::MainFrameOutputSettings m_output;
    FontSetting m_editorFont;
    FontSetting m_outputFont;
    FontSetting m_treeFont;
    bool m_bTableToolbar = true;
    int m_nTheme = 2;
    // The program's directory, ending with a separator.
    std::u16string m_strProgramDirectory;

signals:
    // The frame closed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

public:
    void setVisible(bool visible) override;

private:
    // Adds the bars with the history combo box, the status bar and the stored layout, once.
    void CompleteWindow();
    void CreateStatusBar();
    void CreateLockPanes();
    // Stores the window state and the customization as the command-bar layout.
    void SaveCommandBars();
    void AddCommands();
    void OnTheme(int theme);
    void OnSubWindowActivated(QMdiSubWindow* window);
    // Ctrl+F6: the next connection window.
    void OnNextWindow();
    // The Window menu lists the connection windows, the active one checked.
    void FillWindowMenu();
    // The window's document drives the panes, the caption and the command states.
    void OnWindowActivated(CSplitFrame* window);
    void UpdateStatusPanes();
    void UpdateCaption();

    CKivSettings& m_settings;
    Zentrova::IMessageSink& m_messages;
    QMdiArea* m_mdiArea;
    CKivCommandBars* m_bars;
    std::unique_ptr<CKivIconOptions> m_icons;
    std::map<int, QLabel*> m_panes;
    QString m_strTitle;
    // Null once the window goes.
    QPointer<CKivDoc> m_activeDoc;
    Zentrova::CommandTable m_table;
    const Zentrova::CommandTable* m_applicationCommands = nullptr;
    Zentrova::StatementHistory m_history;
    std::unique_ptr<CHistoryComboView> m_historyView;
    bool m_bComplete = false;
    QPointer<CSplitFrame> m_batchWindow;
    std::unique_ptr<QPrinter> m_printer;
    // The lock-key reader until the panes take it.
    std::unique_ptr<ILockKeyState> m_lockKeyState;
    std::unique_ptr<CLockKeyPanes> m_lockPanes;
    // The Window menu's list of windows, rebuilt each time the menu opens.
    std::vector<QAction*> m_windowItems;
};
