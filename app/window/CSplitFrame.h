#pragma once

#include "app/window/CRunningDlg.h"
#include "app/window/CTableView.h"
#include "app/window/IWindowCommandsHost.h"
#include "app/window/WindowSettings.h"
#include "app/workspace/CommandTable.h"
#include "app/workspace/IRunHost.h"
#include "app/workspace/IWindowThread.h"
#include "app/workspace/OutputListModel.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class CKivDoc;
class COutputItemModel;
class COutputPane;
class COutputViewHost;
class CSplitFrameCommands;
class CSqlView;
class CTablePane;
class IConnectionWindowServices;
class QDockWidget;

namespace Zentrova {
class CatalogCommandRunner;
class DdlConstruction;
class OdbcQueryConnection;
class RunController;
class TableTreeLoad;
class WindowWorker;
class WorkspaceConnection;
} // namespace Zentrova

// A connection window: one per ODBC connection, inside the main frame's MDI area. It holds the
// editor under its "SQL Editor" caption bar, the docked "Output" and "Table Browser" panes, the
// connection (WorkspaceConnection) and the run road (RunController), whose host it is.
class CSplitFrame : public QMainWindow,
                    public Zentrova::IRunHost,
                    public Zentrova::IWindowThread,
                    public ITableBrowserHost,
                    public IWindowCommandsHost
{
    Q_OBJECT

public:
    // The services must outlive the window.
    explicit CSplitFrame(IConnectionWindowServices& services);
    // Ends a running statement and waits for it before the connections are freed.
    ~CSplitFrame() override;

    // Takes the application's connection settings and builds the panes (a batch window's come
    // when asked for); false when the window is not to be created.
    bool Create();
    // Every activation hands the caption to the main frame; the first one also connects,
    // starts a batch run and runs the command line's SQL text.
    void ActivateFrame();
    // Asks about unsaved text as closing does: true when the window may close.
    bool QueryClose();
    // The next close does not ask: the program's exit asked every window first.
    void SkipCloseQuestion() noexcept { m_bCloseAsked = true; }

    // The window's command tables, first to last on the command route.
    std::vector<const Zentrova::CommandTable*> CommandTables() const;
    void OnSqlRun();
    // IWindowCommandsHost: runs a command's own text through the run road, as the editor's
    // command string; the window is its commands' dialog parent.
    void RunEditorText(const std::u16string& text) override;
    QWidget& DialogParent() override { return *this; }
    bool TableToolbarShown() override;
    void OnAbortQuery();
    void OnExecuteBlock();
    void OnToggleView();
    void OnShowConnectionDetails();
    // "Compile PL/SQL" (32799): the editor's whole text compiled on this thread, the outcome
    // in the output list. Refused while a run is under way.
    void OnCompilePlsql();
    // The look's caption bar: 22 pixels high in the 2003 look (theme 2), else 18.
    void ApplyTheme(int theme);
    // "Options..." (32790): the application's profile dialog, then the switches and the
    // maximum rows taken again from the application.
    void OnToolsOptions();

    // The table tree: the four refresh commands (kind 1 tables only, 2 my tables only, 3 my
    // tables and columns, any other tables and columns); ignored while a load runs.
    void RefreshTables(int kind);
    bool IsLoadingTables() const noexcept;
    // "Table Browser Toolbar Visible" (32896) and "Table Browser Legend" (32780).
    void OnTableToolbarVisible();
    void OnTableLegend();

    // ITableBrowserHost.
    void RunTreeQuery(const std::u16string& text) override;
    bool RunForTable(const Zentrova::BrowserCommand& command, const Zentrova::MenuTarget& target,
                     const std::vector<int>& presets) override;
    void RefreshTablesOnly() override { RefreshTables(1); }
    void DisplayTableColumns(Zentrova::TreeItemId item, const std::u16string& owner,
                             const std::u16string& table) override;
    Zentrova::BrowserProduct Product() const override;

    // The commands around the run: script files, printing, find, the Output menu and others.
    CSplitFrameCommands& Commands() const noexcept { return *m_commands; }
    CKivDoc& Document() const noexcept { return *m_doc; }
    // What the window connects with and its switches.
    const WindowSettings& Settings() const noexcept { return m_settings; }
    CSqlView& Editor() const noexcept { return *m_view; }
    Zentrova::RunController& Run() noexcept { return *m_run; }
    // The window's worker thread for blocking calls.
    Zentrova::WindowWorker& Worker() noexcept { return *m_worker; }
    const Zentrova::OutputListModel& List() const noexcept { return m_list; }
    Zentrova::OutputListModel& List() noexcept { return m_list; }
    const Zentrova::WorkspaceConnection& Connection() const noexcept { return *m_connection; }
    // The panes: a batch window, which is never shown, builds them when one is first asked for.
    COutputPane& OutputPane();
    COutputViewHost& OutputViewHost();
    CTablePane& TablePane();
    QDockWidget* OutputDock();
    QDockWidget* TableDock();
    // The running dialog while it is shown, else null.
    CRunningDlg* RunningDialog() const;
    const std::u16string& Caption() const noexcept { return m_strCaption; }
    const std::vector<QIcon>& TreeImages() const noexcept { return m_treeImages; }

    // IWindowThread.
    void Post(std::function<void()> call) override;
    // IRunHost.
    std::u16string EditorSelectedText() override;
    std::u16string EditorText() override;
    void SetEditorText(const std::u16string& text) override;
    std::u16string CommandString() override;
    void SetCommandString(const std::u16string& text) override;
    void ShowRunningDialog(const std::u16string& text) override;
    void SetRunningDialogText(const std::u16string& text) override;
    void CloseRunningDialog() override;
    int AskLargeResultChoice() override;
    void SetBusy(bool busy) override;
    void RefreshViews() override;
    void ClearSessionList() override;
    void SetSessionList() override;
    void RecordHistory(const std::u16string& statement) override;
    void SetExitCode(int code) override;
    void PostAppExit() override;
    int ShowMessage(const std::u16string& text, unsigned style) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The one place the application's connection settings come in: all of them when the
    // window is created, the switches and row limits after "Options...".
    void TakeSettings(bool logon);
    // The logon dialog; false when it was cancelled.
    bool RunLogon();
    void CreateClient();
    // The "Output" and "Table Browser" panes in their docks, once.
    void CreatePanes();
    void Connect();
    void InitImageLists();
    bool StartBatch();
    void RunCommandLineSql();
    void ChooseFont(int id);
    void SavePaneLayout();
    void OnTableListDone();
    void AddCommands();

    IConnectionWindowServices& m_services;
    WindowSettings m_settings;
    CKivDoc* m_doc;
    CSqlView* m_view = nullptr;
    Zentrova::OutputListModel m_list;
    COutputItemModel* m_listModel;
    COutputPane* m_outputPane = nullptr;
    std::unique_ptr<COutputViewHost> m_outputViewHost;
    CTablePane* m_tablePane = nullptr;
    QDockWidget* m_outputDock = nullptr;
    QDockWidget* m_tableDock = nullptr;
    // One for the window's life, shown while a statement executes.
    QPointer<CRunningDlg> m_runningDlg;
    std::vector<QIcon> m_treeImages;

    std::u16string m_strCaption = u"Connecting ...";
    bool m_bActivated = false;
    bool m_bSaveLayout = false;
    bool m_bCloseAsked = false;

    // Declared in this order so that the worker and the run road end before the connection
    // is freed.
    std::unique_ptr<Zentrova::WorkspaceConnection> m_connection;
    std::unique_ptr<Zentrova::WindowWorker> m_worker;
    std::unique_ptr<Zentrova::RunController> m_run;
    std::unique_ptr<Zentrova::OdbcQueryConnection> m_mainQueries;
    std::unique_ptr<Zentrova::OdbcQueryConnection> m_secondQueries;
    std::unique_ptr<Zentrova::CatalogCommandRunner> m_catalog;
    std::unique_ptr<CSplitFrameCommands> m_commands;
    std::unique_ptr<Zentrova::TableTreeLoad> m_tableLoad;
    std::unique_ptr<Zentrova::DdlConstruction> m_ddl;
    Zentrova::IdentifierRules m_identifierRules;
    // The commands of the window itself; those around the run are in m_commands.
    Zentrova::CommandTable m_table;
};
