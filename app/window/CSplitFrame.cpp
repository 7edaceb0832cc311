/*
 * A connection window: a main window whose centre is the SQL editor under a caption bar, and whose
 * docks hold the output list and the table tree. The constructor builds the document, list model,
 * connection, worker, run controller and catalogue runner, each later one taking earlier ones by
 * reference. Create takes the settings, runs the logon and builds the panes. ActivateFrame then
 * connects once and starts the tree load, the batch run or the command-line SQL. The run
 * controller calls back through the IRunHost and IWindowThread methods, which drive the editor,
 * the running dialog, the views and the exit code. Commands reach the window through its own
 * command table and the one CSplitFrameCommands builds.
 */
#include "app/window/CSplitFrame.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/logon/CLogon.h"
#include "app/services/CKivImages.h"
#include "app/services/FatalEdge.h"
#include "app/window/CBigSqlDlg.h"
#include "app/window/CKivDoc.h"
#include "app/window/CLegend.h"
#include "app/window/COutputItemModel.h"
#include "app/window/COutputPane.h"
#include "app/window/COutputView.h"
#include "app/window/COutputViewHost.h"
#include "app/window/CPaneFontDialog.h"
#include "app/window/CRunningDlg.h"
#include "app/window/CSplitFrameCommands.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/ConnectionBatchStart.h"
#include "app/window/IConnectionWindowServices.h"
#include "app/workspace/CatalogCommandRunner.h"
#include "app/workspace/ColumnReading.h"
#include "app/workspace/DbmsInfoReader.h"
#include "app/workspace/DdlConstruction.h"
#include "app/workspace/IdentifierRules.h"
#include "app/workspace/ProcedureCompiler.h"
#include "app/workspace/QueryStatement.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/TableTreeLoader.h"
#include "app/workspace/TableTreeRules.h"
#include "app/workspace/WindowWorker.h"
#include "app/workspace/WorkspaceConnection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

using Zentrova::IMessageSink;

// The key under which the dock layout is read in Create and written by SavePaneLayout through the
// services.
const QString kPaneLayout = QStringLiteral("KivPaneLayout");
constexpr int kCaptionBarHeight = 22;
// The caption bar is lower in the 2005 look.
constexpr int kCaptionBarHeight2005 = 18;
// The theme value for which ApplyTheme keeps the taller caption bar; every other value gets
// kCaptionBarHeight2005.
constexpr int kTheme2003 = 2;

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Turns a UTF-16 file name into a path by way of UTF-8; text whose conversion throws
// std::range_error gives an empty path instead of an exception.
std::filesystem::path PathOf(const std::u16string& text)
{
    try {
        return Zentrova::WideToUtf8(text);
    } catch (const std::range_error&) {
        return {};
    }
}

} // namespace

CSplitFrame::CSplitFrame(IConnectionWindowServices& services)
    : m_services(services), m_doc(new CKivDoc(this)), m_listModel(new COutputItemModel(m_list, this)),
      m_connection(std::make_unique<Zentrova::WorkspaceConnection>()),
      m_worker(std::make_unique<Zentrova::WindowWorker>(*this)),
      m_run(std::make_unique<Zentrova::RunController>(*this, *m_worker, m_list)),
      m_catalog(std::make_unique<Zentrova::CatalogCommandRunner>(*m_run, *this, m_list))
{
    setWindowIcon(CKivImages::BitmapIcon(IDR_MAINFRAME));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // Only the line end and the Unicode-file switch are copied from the output settings here; the
    // rest comes through TakeSettings during Create.
    m_run->Format().lineEnd = services.OutputSettings().lineEnd;
    m_settings.output.unicodeFiles = services.OutputSettings().unicodeFiles;
    // The document is initialised before its title is read, and the Changed connection keeps the
    // title current from then on.
    m_doc->OnNewDocument();
    connect(m_doc, &CKivDoc::Changed, this, [this] { setWindowTitle(m_doc->Title()); });
    setWindowTitle(m_doc->Title());
    // The client must exist before CSplitFrameCommands, which takes the editor view by reference,
    // and before ApplyTheme, which looks up the caption widgets by object name.
    CreateClient();
    m_commands = std::make_unique<CSplitFrameCommands>(*this, m_settings, *m_run, *m_connection, services,
                                                       *m_view, *m_doc);
    AddCommands();
    ApplyTheme(services.Theme());
}

void CSplitFrame::ApplyTheme(int theme)
{
    // Example: a theme equal to kTheme2003 sets 22 pixels on both caption widgets, and any other
    // theme sets 18. The findChild results are used unchecked, so the object names set in
    // CreateClient must stay as they are.
    const int height = theme == kTheme2003 ? kCaptionBarHeight : kCaptionBarHeight2005;
    findChild<QWidget*>(QStringLiteral("SqlEditorCaptionBar"))->setFixedHeight(height);
    findChild<QWidget*>(QStringLiteral("SqlEditorCaption"))->setFixedHeight(height);
}

CSplitFrame::~CSplitFrame()
{
    // Cancels what runs on the workers and stops them within a bounded time: the table
    // loader's first, as its load stops between two catalogue rows.
    if (m_tableLoad)
        m_tableLoad->Stop();
    m_worker->Stop();
    m_run->Shutdown();
    // The running dialog belongs to the main frame: it goes with its window.
    delete m_runningDlg;
    // m_bSaveLayout is set in Connect, so a window that never reached Connect does not write its
    // layout here.
    if (m_bSaveLayout)
        SavePaneLayout();
    // The list's views go before the list they show.
    delete m_outputDock;
    delete m_listModel;
}

void CSplitFrame::TakeSettings(bool logon)
{
    // logon is true only from Create, where the identity, the data source and the batch switches
    // are taken; the options path (false) refreshes only history, output, table and row-limit
    // settings.
    const Zentrova::ConnectionSettings& settings = m_services.Settings();
    if (logon) {
        m_settings.profileName = settings.profileName;
        m_settings.dataSource = settings.dataSource;
        m_settings.user = settings.user;
        m_settings.password = settings.password;
        m_run->Settings().batch = settings.batchMode;
        m_run->SetBatchPolicy(m_services.BatchPolicy());
    }
    m_settings.history = settings.history;
    m_settings.output.appendToFile = settings.append;
    m_settings.tables.synonyms = settings.synonyms;
    m_settings.tables.systemTables = settings.systemTables;
    m_run->Settings().autoQuitMaxRows = settings.haltAtMaximum;
    m_run->Settings().maxRows = settings.maximumRows;
}

// Returns false only when the logon dialog is cancelled; a skipped or accepted logon returns true.
bool CSplitFrame::Create()
{
    TakeSettings(true);
    // Only the first window after the command line skips the logon dialog.
    const bool skipLogon = m_services.Settings().skipLogon;
    m_services.Settings().skipLogon = false;
    if (!skipLogon && !RunLogon())
        return false;
    // The DDL builder is made after the logon and before ActivateFrame's Connect, which hands it
    // the connection only when it exists.
    m_ddl = std::make_unique<Zentrova::DdlConstruction>(m_list, m_run->Output(), *this);
    // A batch window is never shown: it goes without the panes unless they are asked for.
    if (!m_run->Settings().batch) {
        CreatePanes();
        // restoreState needs the docks, with their object names, to exist already, so it follows
        // CreatePanes.
        restoreState(m_services.ReadLayout(kPaneLayout));
    }
    return true;
}

// The dialog opens on the current settings. On OK only the user, password and data source are
// taken back; the profile name stays as it was.
bool CSplitFrame::RunLogon()
{
    CLogon logon(m_services.Directory(), m_services.Messages(), m_services.DialogOwner());
    logon.SetUser(m_settings.user);
    logon.SetPassword(m_settings.password);
    logon.SetProfileName(m_settings.profileName);
    logon.SetDataSource(m_settings.dataSource);
    if (logon.exec() != QDialog::Accepted)
        return false;
    m_settings.user = logon.User();
    m_settings.password = logon.Password();
    // A logon that yields no data source stores a default-constructed one.
    m_settings.dataSource = logon.DataSource().value_or(Zentrova::OdbcDsnPickerDsn{});
    return true;
}

void CSplitFrame::CreateClient()
{
    // The caption bar is an icon and a bold label on the button colour above the editor;
    // ApplyTheme later resizes both parts by object name.
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(client);
    caption->setObjectName(QStringLiteral("SqlEditorCaption"));
    caption->setFixedHeight(kCaptionBarHeight);
    caption->setText(QStringLiteral("SQL Editor"));
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Button);
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    caption->setFont(captionFont);
    auto* captionBar = new QWidget(client);
    captionBar->setObjectName(QStringLiteral("SqlEditorCaptionBar"));
    auto* captionLayout = new QHBoxLayout(captionBar);
    captionLayout->setContentsMargins(4, 0, 0, 0);
    auto* icon = new QLabel(captionBar);
    icon->setPixmap(CKivImages::BitmapIcon(IDB_SQL_EDITOR_CAPTION).pixmap(16, 16));
    captionLayout->addWidget(icon);
    captionLayout->addWidget(caption, 1);
    captionBar->setAutoFillBackground(true);
    captionBar->setBackgroundRole(QPalette::Button);
    captionBar->setFixedHeight(kCaptionBarHeight);
    m_view = new CSqlView(client);
    m_view->SetEditorFont(m_services.FontOf(IConnectionWindowServices::Font::Editor));
    layout->addWidget(captionBar);
    layout->addWidget(m_view, 1);
    setCentralWidget(client);
    // modificationChanged also fires when undo brings the text back to its unmodified state, so
    // the document's flag clears then too.
    connect(m_view, &QPlainTextEdit::modificationChanged, m_doc, &CKivDoc::SetModifiedFlag);
}

void CSplitFrame::CreatePanes()
{
    // Built once: every pane accessor below calls this first, so the panes appear on first use
    // even in a batch window, where Create skipped them.
    if (m_outputPane)
        return;
    m_outputPane = new COutputPane(*m_listModel, m_services.FontOf(IConnectionWindowServices::Font::Output));
    // The host reads the document, connection, run, list and settings when asked, and runs
    // statements back through this window as its IEditorTextRunner.
    m_outputViewHost = std::make_unique<COutputViewHost>(*m_doc, *m_connection, *m_run, m_list, m_settings,
                                                         m_services.Messages(), *this);
    m_outputPane->View()->SetHost(m_outputViewHost.get());
    // The view's rows count against the list's memory budget.
    m_list.Rows().SetRowCharge(COutputView::kBytesPerRow);
    m_outputDock = new QDockWidget(QStringLiteral("Output"), this);
    // saveState and restoreState match docks by object name, so these names key the stored layout.
    m_outputDock->setObjectName(QStringLiteral("Output"));
    m_outputDock->setWidget(m_outputPane);
    m_outputDock->setWindowIcon(CKivImages::BitmapIcon(IDB_OUTPUT_PANE));
    addDockWidget(Qt::BottomDockWidgetArea, m_outputDock);
    resizeDocks({m_outputDock}, {280}, Qt::Vertical);

    m_tablePane = new CTablePane(m_services.FontOf(IConnectionWindowServices::Font::Tree),
                                 m_services.TableToolbarVisible(), *this);
    connect(m_tablePane, &CTablePane::RefreshTables, this, &CSplitFrame::RefreshTables);
    // The loader fills the pane's tree, so it can be made only once the tree exists.
    m_tableLoad = std::make_unique<Zentrova::TableTreeLoad>(*this, *m_tablePane->Tree());
    // Images that InitImageLists loaded before the panes existed are applied here.
    if (!m_treeImages.empty())
        m_tablePane->Tree()->SetImages(m_treeImages);
    m_tableDock = new QDockWidget(QStringLiteral("Table Browser"), this);
    m_tableDock->setObjectName(QStringLiteral("Table Browser"));
    m_tableDock->setWidget(m_tablePane);
    m_tableDock->setWindowIcon(CKivImages::BitmapIcon(IDB_TABLE_PANE));
    addDockWidget(Qt::LeftDockWidgetArea, m_tableDock);
    resizeDocks({m_tableDock}, {230}, Qt::Horizontal);
}

COutputPane& CSplitFrame::OutputPane()
{
    CreatePanes();
    return *m_outputPane;
}

COutputViewHost& CSplitFrame::OutputViewHost()
{
    CreatePanes();
    return *m_outputViewHost;
}

CTablePane& CSplitFrame::TablePane()
{
    CreatePanes();
    return *m_tablePane;
}

QDockWidget* CSplitFrame::OutputDock()
{
    CreatePanes();
    return m_outputDock;
}

QDockWidget* CSplitFrame::TableDock()
{
    CreatePanes();
    return m_tableDock;
}

void CSplitFrame::ActivateFrame()
{
    // The connect, the image load and the start-up runs happen on the first activation only; every
    // activation republishes the caption to the services.
    if (!m_bActivated) {
        m_bActivated = true;
        Connect();
        InitImageLists();
        Zentrova::ConnectionSettings& settings = m_services.Settings();
        if (settings.tableTreeAtStart && !settings.batchMode)
            RefreshTables(1);
        // A batch run that fails to start returns before the command-line SQL, leaving the title
        // and the start-up tree switch as they were.
        if (settings.batchMode && !StartBatch())
            return;
        RunCommandLineSql();
        // Cleared so that later windows do not load the tree at start.
        settings.tableTreeAtStart = false;
        m_doc->UpdateTitle();
    }
    m_services.SetConnectionText(Text(m_strCaption));
}

void CSplitFrame::Connect()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // From here on the destructor writes the pane layout, whether or not the connect succeeds.
    m_bSaveLayout = true;
    const Zentrova::OdbcDsnPickerDsn& dataSource = m_settings.dataSource;
    const auto architecture = dataSource.architecture;
    const std::u16string dataSourceText = Zentrova::DataSourceText(dataSource.name, architecture);
    // A connect may wait on a server that does not answer: in batch mode an end taken over
    // meets it here.
    m_run->GetBatchInterrupt().BeginWait();
    const bool connected =
        m_connection->Connect(dataSource.name, m_settings.user, m_settings.password, architecture);
    m_run->GetBatchInterrupt().EndWait();
    // On failure nothing is handed to the run, the DDL builder or the catalogue runner, so they
    // keep no connection from this call.
    if (!connected) {
        const auto& failure = *m_connection->LastFailure();
        Zentrova::ShowConnectFailure(m_list, failure);
        // The window's title names the data source and the architecture that were tried; the
        // status panes keep saying that nothing is connected.
        m_doc->m_architecture = architecture;
        m_doc->m_strUser = m_settings.user;
        m_doc->m_strDataSourceText = dataSourceText;
        m_doc->UpdateTitle();
        m_strCaption = u"ODBC Connection Failed";
        m_services.SetConnectionText(Text(m_strCaption));
        // Only a batch run gets the failure as message-box text; an interactive window shows it in
        // the list through ShowConnectFailure.
        if (m_run->Settings().batch)
            m_services.Messages().ShowMessage(
                u"ODBC Connection Failed\n" + Zentrova::ConnectFailureText(failure), IMessageSink::MB_OK);
        QApplication::restoreOverrideCursor();
        return;
    }
    m_doc->m_architecture = architecture;
    m_doc->SetConnectionTexts(m_settings.user, dataSourceText);
    m_strCaption = Zentrova::ConnectionCaption(m_settings.user, dataSource.name, architecture);
    m_services.SetConnectionText(Text(m_strCaption));
    // The run, the DDL builder and the catalogue runner all get the same recognition flags and
    // quoting, so statements, DDL and catalogue queries treat the product alike.
    m_run->SetConnection(m_connection->Env(), m_connection->Main(), m_connection->Recognition().flags,
                         m_connection->Recognition().quoting);
    m_run->SetColumnReadRules(
        Zentrova::ReadColumnReadRules(m_connection->Main(), m_connection->Recognition().texts));
    // m_ddl is null if Connect runs before Create has made it, and then it gets no connection
    // here.
    if (m_ddl)
        m_ddl->SetConnection(m_connection->Main(), m_connection->Recognition().flags,
                             m_connection->Recognition().quoting);
    m_identifierRules = Zentrova::ReadIdentifierRules(m_connection->Main());
    m_mainQueries =
        std::make_unique<Zentrova::OdbcQueryConnection>(m_connection->Env(), m_connection->Main());
    // The second query connection is made only when the connection opened a second handle;
    // otherwise the catalogue runner receives a null second connection.
    if (m_connection->Second() != SQL_NULL_HDBC)
        m_secondQueries =
            std::make_unique<Zentrova::OdbcQueryConnection>(m_connection->Env(), m_connection->Second());
    m_catalog->SetConnections(m_mainQueries.get(), m_secondQueries.get(), m_connection->Recognition().flags,
                              m_connection->Recognition().quoting);
    QApplication::restoreOverrideCursor();
}

void CSplitFrame::InitImageLists()
{
    m_treeImages = CKivImages::TreeImages();
    // Without the table pane, the images wait in m_treeImages for CreatePanes.
    if (m_tablePane)
        m_tablePane->Tree()->SetImages(m_treeImages);
}

// Returns false when the batch cannot start; ActivateFrame then skips the command-line SQL.
bool CSplitFrame::StartBatch()
{
    // A batch run always appends to its output file, whatever the settings asked for.
    m_settings.output.appendToFile = true;
    // A batch window is never shown: its output view need not follow the list.
    m_list.SetListener(nullptr);
    Zentrova::ConnectionSettings& settings = m_services.Settings();
    if (Zentrova::StartBatchRun(*m_run, m_services.OutputSettings(), settings))
        return true;
    if (m_run->Interrupted())
        return false; // a termination signal broke the open off: its stop request ends the program
    std::u16string text = u"Output File Open Failed!\n" + m_services.OutputSettings().outputFileName;
    if (m_run->Output().FileInUse())
        text += u"\nThe file is in use by another run.";
    m_services.Messages().ShowMessage(text, IMessageSink::MB_OK);
    // The exit code and the application exit are posted only for a real open failure, not after an
    // interrupt.
    SetExitCode(Zentrova::RunController::kExitOutputFile);
    PostAppExit();
    return false;
}

void CSplitFrame::RunCommandLineSql()
{
    Zentrova::ConnectionSettings& settings = m_services.Settings();
    // The command line's text runs once, in the first window only.
    const std::u16string text = std::exchange(settings.sqlText, {});
    if (text.empty()) {
        // A batch run without a script would wait for nothing.
        if (m_run->Settings().batch) {
            ShowMessage(u"The batch run has no SQL text to run.", IMessageSink::MB_OK);
            SetExitCode(Zentrova::RunController::kExitNothingToRun);
            PostAppExit();
        }
        return;
    }
    // A batch window is never shown: the script runs from the command string alone.
    if (!m_run->Settings().batch)
        m_view->SetScriptText(text);
    m_view->SetCommandString(text);
    auto request = Zentrova::RunRequest::CommandText();
    // The command file is the first link of its include chain.
    request.scriptFile = PathOf(std::exchange(settings.sqlFileName, {}));
    m_run->Start(std::move(request));
}

std::vector<const Zentrova::CommandTable*> CSplitFrame::CommandTables() const
{
    // The window's own table comes first, then the one CSplitFrameCommands built.
    return {&m_table, &m_commands->Table()};
}

void CSplitFrame::AddCommands()
{
    // Each id maps to a handler. The four refresh commands pass kinds 1 to 4, which RefreshTables
    // decodes into table-tree switches.
    m_table.Add(ID_SQL_RUN, [this] { OnSqlRun(); })
        .Add(ID_EXECUTE_BLOCK, [this] { OnExecuteBlock(); })
        .Add(ID_TOGGLE_VIEW, [this] { OnToggleView(); })
        .Add(ID_SHOW_CONNECTION_DETAILS, [this] { OnShowConnectionDetails(); })
        .Add(ID_COMPILE_PLSQL, [this] { OnCompilePlsql(); })
        .Add(ID_TOOLS_OPTIONS, [this] { OnToolsOptions(); })
        .Add(ID_EDIT_PANE_FONT, [this] { ChooseFont(ID_EDIT_PANE_FONT); })
        .Add(ID_OUTPUT_PANE_FONT, [this] { ChooseFont(ID_OUTPUT_PANE_FONT); })
        .Add(ID_TABLE_PANE_FONT, [this] { ChooseFont(ID_TABLE_PANE_FONT); })
        .Add(ID_EDIT_UNDO, [this] { m_view->undo(); })
        .Add(ID_EDIT_CUT, [this] { m_view->cut(); })
        .Add(ID_EDIT_COPY, [this] { m_view->copy(); })
        .Add(ID_EDIT_PASTE, [this] { m_view->paste(); })
        .Add(ID_EDIT_CLEAR, [this] { m_view->textCursor().removeSelectedText(); })
        .Add(ID_EDIT_SELECT_ALL, [this] { m_view->selectAll(); })
        .Add(ID_REFRESH_TABLES_ONLY, [this] { RefreshTables(1); })
        .Add(ID_REFRESH_MY_TABLES_ONLY, [this] { RefreshTables(2); })
        .Add(ID_REFRESH_MY_TABLES_AND_COLUMNS, [this] { RefreshTables(3); })
        .Add(ID_REFRESH_TABLES_AND_COLUMNS, [this] { RefreshTables(4); })
        .Add(
            ID_TABLE_TOOLBAR_VISIBLE, [this] { OnTableToolbarVisible(); },
            [](const Zentrova::CommandContext& context) {
                // The toolbar command shows as checked while the context says the table toolbar is
                // visible.
                return Zentrova::CommandRules::CheckedIf(context.tableToolbarVisible);
            })
        .Add(ID_TABLE_LEGEND, [this] { OnTableLegend(); });
    // The Show and System menus and the sessions command; the Oracle-flavoured items are
    // greyed on SQL Server.
    for (const CommandResource& command : kCommandResources) {
        const int id = command.id;
        // Only ids that the catalogue runner handles are added here; the rest of the resource list
        // is skipped.
        if (!Zentrova::CatalogCommandRunner::Handles(id))
            continue;
        Zentrova::CommandRule rule;
        // Catalogue commands that are not Oracle-flavoured keep a default-constructed rule.
        if (Zentrova::CommandRules::IsOracleFlavoured(id))
            rule = Zentrova::CommandRules::NotForSqlServer;
        m_table.Add(
            id, [this, id] { m_catalog->OnCommand(id); }, rule);
    }
}

void CSplitFrame::OnSqlRun()
{
    m_run->OnSqlRun();
}

void CSplitFrame::OnToolsOptions()
{
    m_services.RunOptionsDialog();
    // false: the options dialog may change history, output, table and row settings, but the logon
    // identity and batch mode are kept.
    TakeSettings(false);
}

void CSplitFrame::RunEditorText(const std::u16string& text)
{
    // The text becomes the command string first, because the run controller's RunEditorText takes
    // no text of its own.
    m_view->SetCommandString(text);
    m_run->RunEditorText();
}

void CSplitFrame::OnAbortQuery()
{
    m_run->OnAbortQuery();
}

void CSplitFrame::OnExecuteBlock()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_run->OnExecuteBlock();
    QApplication::restoreOverrideCursor();
}

bool CSplitFrame::TableToolbarShown()
{
    return TablePane().m_bToolbarShown;
}

void CSplitFrame::OnToggleView()
{
    CreatePanes();
    // Example: with both docks hidden, both are shown and the editor gets focus. With the output
    // shown and the table hidden, the output is hidden, so the next toggle shows both again.
    if (m_outputDock->isHidden() && m_tableDock->isHidden()) {
        m_outputDock->show();
        m_tableDock->show();
        m_view->setFocus();
        return;
    }
    for (QDockWidget* dock : {m_outputDock, m_tableDock}) {
        if (dock->isVisible())
            dock->hide();
    }
}

void CSplitFrame::OnShowConnectionDetails()
{
    ShowMessage(Zentrova::ConnectionDetailsText(m_connection->Recognition()),
                IMessageSink::MB_ICONINFORMATION);
}

void CSplitFrame::OnCompilePlsql()
{
    // The worker's statement holds the main connection.
    if (m_run->IsRunning()) {
        QApplication::beep();
        return;
    }
    m_doc->m_bSessionList = false;
    // The list now shows a compile listing, so exports count all of its columns.
    OutputViewHost().SetOwnListing(true);
    m_run->ClearLastSql();
    SetBusy(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The busy state shows before the window blocks in the compile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const Zentrova::CompileConnection connection{m_connection->Env(), m_connection->Main(),
                                                 m_connection->Second(), m_connection->Recognition().flags,
                                                 m_connection->Recognition().quoting};
    Zentrova::ProcedureCompiler compiler(connection, m_list, m_services.Messages());
    auto& output = m_run->Output();
    // Pending file text is handed to the compiler only when output goes to both file and list;
    // otherwise it gets null.
    std::u16string* pending =
        output.GetMode() == Zentrova::OutputDestination::Mode::FileList ? &output.PendingText() : nullptr;
    compiler.Compile(m_view->GetWholeText(), pending,
                     Zentrova::LineEnd(m_run->Format(), output.DefaultLineEnd()));
    // The rows show now, so that the first column fits them.
    m_listModel->FlushRows();
    m_outputPane->View()->ApplyColumnWidths();
    RefreshViews();
    QApplication::restoreOverrideCursor();
    SetBusy(false);
}

void CSplitFrame::ChooseFont(int id)
{
    CreatePanes();
    // Any id other than the editor and output font ids picks the table tree.
    QWidget* target = id == ID_EDIT_PANE_FONT     ? static_cast<QWidget*>(m_view)
                      : id == ID_OUTPUT_PANE_FONT ? static_cast<QWidget*>(m_outputPane->View())
                                                  : static_cast<QWidget*>(m_tablePane->Tree());
    // No font comes back when the dialog is cancelled or closed without a change, and then neither
    // the widget nor the settings are touched.
    const std::optional<QFont> chosen = ChoosePaneFont(target->font(), this);
    if (!chosen)
        return;
    const QFont& font = *chosen;
    target->setFont(font);
    using Font = IConnectionWindowServices::Font;
    const Font which = id == ID_EDIT_PANE_FONT     ? Font::Editor
                       : id == ID_OUTPUT_PANE_FONT ? Font::Output
                                                   : Font::Tree;
    // The chosen font is stored in this pane's services setting and saved at once.
    m_services.FontOf(which) = SettingFromFont(font);
    m_services.SaveFormatSettings();
}

bool CSplitFrame::IsLoadingTables() const noexcept
{
    return m_tableLoad && m_tableLoad->IsLoading();
}

void CSplitFrame::RefreshTables(int kind)
{
    CreatePanes();
    // A load already under way makes the command do nothing, so two loads never run on the tree at
    // once.
    if (!m_tableLoad || m_tableLoad->IsLoading())
        return;
    m_doc->SetBusy(true);
    TableTreeSwitches& tables = m_settings.tables;
    // Kind 1 sets all owners with tablesOnly on, 2 my tables with tablesOnly on, and 3 my tables
    // with tablesOnly off. Any other kind sets all owners and leaves tablesOnly as it stands;
    // OnTableListDone clears it after each finished load.
    switch (kind) {
    case 1:
        tables.myTablesOnly = false;
        tables.tablesOnly = true;
        break;
    case 2:
        tables.myTablesOnly = true;
        tables.tablesOnly = true;
        break;
    case 3:
        tables.myTablesOnly = true;
        tables.tablesOnly = false;
        break;
    default:
        tables.myTablesOnly = false;
        break;
    }
    // The loader is given the environment handle with the logon identity and data source, not the
    // main connection handle.
    Zentrova::TableLoadSettings settings;
    settings.env = m_connection->Env();
    settings.dataSource = m_settings.dataSource.name;
    settings.user = m_settings.user;
    settings.password = m_settings.password;
    settings.architecture = m_settings.dataSource.architecture;
    settings.flags = m_connection->Recognition().flags;
    settings.listsEveryDatabase = Zentrova::ListsEveryDatabase(m_connection->Recognition().texts.dbmsName);
    settings.myTablesOnly = tables.myTablesOnly;
    settings.tablesOnly = tables.tablesOnly;
    settings.synonyms = tables.synonyms;
    settings.systemTables = tables.systemTables;
    // The completion callback resets tablesOnly, so a later refresh of kind 4 runs with it off.
    m_tableLoad->Start(std::move(settings), [this] { OnTableListDone(); });
    m_doc->SetBusy(false);
}

void CSplitFrame::OnTableListDone()
{
    m_settings.tables.tablesOnly = false;
}

void CSplitFrame::OnTableToolbarVisible()
{
    CreatePanes();
    // Hiding the toolbar is kept for future connections and the user is told so. Showing it also
    // sets the toolbar layout flag and shows the table dock if it is hidden.
    if (m_tablePane->m_bToolbarShown) {
        m_tablePane->m_bToolbarShown = false;
        ShowMessage(u"The Table tree toolbar will no longer be present for all future connections.",
                    IMessageSink::MB_ICONINFORMATION);
    } else {
        m_tablePane->m_bToolbarShown = true;
        m_tablePane->m_bToolbarLayout = true;
        if (m_tableDock->isHidden())
            m_tableDock->show();
    }
    m_services.SetTableToolbarVisible(m_tablePane->m_bToolbarShown);
    m_services.SaveFormatSettings();
}

void CSplitFrame::OnTableLegend()
{
    CLegend legend(this);
    legend.exec();
}

void CSplitFrame::RunTreeQuery(const std::u16string& text)
{
    // A tree query that arrives while a statement runs is dropped without notice.
    if (m_run->IsRunning())
        return;
    Zentrova::RunRequest request = Zentrova::RunRequest::CommandText();
    request.statements = {text};
    m_view->SetCommandString(text);
    m_run->Start(std::move(request));
}

bool CSplitFrame::RunForTable(const Zentrova::BrowserCommand& command, const Zentrova::MenuTarget& target,
                              const std::vector<int>& presets)
{
    // A refused command changes nothing: construct mode, names and presets go with the run.
    if (m_run->IsRunning())
        return false;
    Zentrova::RunRequest request = Zentrova::RunRequest::CommandText();
    // The preset column widths travel with the request to the run.
    request.columnWidths = presets;
    if (command.construct && command.constructKind == Zentrova::kImageTable) {
        // No statement: construct processing follows at once.
        request.source = Zentrova::RunRequest::TextSource::Given;
        request.constructMode = true;
        // The owner and table name are captured by value, so the callback does not depend on the
        // command or target after this returns.
        request.constructResult = [this, owner = target.owner, table = command.constructName](SQLHSTMT,
                                                                                              SQLRETURN) {
            m_run->ClearLastSql();
            m_ddl->ProcessTable(owner, table);
        };
    } else {
        request.statements = {command.text};
        if (command.construct) {
            request.constructMode = true;
            request.constructResult = [this, prefix = command.constructName](SQLHSTMT statement,
                                                                             SQLRETURN result) {
                m_run->ClearLastSql();
                m_ddl->ProcessView(prefix, statement, result);
            };
        }
    }
    // The command string shows the command's text even for a table construct run, which has no
    // statement.
    m_view->SetCommandString(command.text);
    // Returns whether the run controller accepted the start.
    return m_run->Start(std::move(request));
}

void CSplitFrame::DisplayTableColumns(Zentrova::TreeItemId item, const std::u16string& owner,
                                      const std::u16string& table)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_ddl->ShowColumnsInTree(*TablePane().Tree(), item, owner, table);
    QApplication::restoreOverrideCursor();
}

// The browser's product view combines the recognition flags and quoting with the identifier rules
// read in Connect.
Zentrova::BrowserProduct CSplitFrame::Product() const
{
    return {m_connection->Recognition().flags, m_identifierRules, m_connection->Recognition().quoting};
}

void CSplitFrame::SavePaneLayout()
{
    // A batch window is never shown: the stored layout is the user's, not its own.
    if (m_run->Settings().batch)
        return;
    m_services.WriteLayout(kPaneLayout, saveState());
}

bool CSplitFrame::QueryClose()
{
    // Unsaved text goes only when the user says No; Cancel or a failed save keeps the window.
    // A batch run never asks.
    return m_run->Settings().batch || m_commands->Script().SaveScript(true);
}

void CSplitFrame::closeEvent(QCloseEvent* event)
{
    // A set m_bCloseAsked means the close was already confirmed; exchange clears it, so the next
    // close asks again.
    if (!std::exchange(m_bCloseAsked, false) && !QueryClose()) {
        event->ignore();
        return;
    }
    // The layout is saved on every accepted close, and in the destructor as well once Connect has
    // run.
    SavePaneLayout();
    QMainWindow::closeEvent(event);
}

// IWindowThread.

void CSplitFrame::Post(std::function<void()> call)
{
    // Queued on this window: a call still pending when the window is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [call = std::move(call)] { RunGuarded(call); }, Qt::QueuedConnection);
}

// IRunHost.

std::u16string CSplitFrame::EditorSelectedText()
{
    return m_view->GetSelectedText();
}

std::u16string CSplitFrame::EditorText()
{
    return m_view->GetWholeText();
}

void CSplitFrame::SetEditorText(const std::u16string& text)
{
    m_view->SetWholeText(text);
}

std::u16string CSplitFrame::CommandString()
{
    return m_view->CommandString();
}

void CSplitFrame::SetCommandString(const std::u16string& text)
{
    m_view->SetCommandString(text);
}

void CSplitFrame::ShowRunningDialog(const std::u16string& text)
{
    // Nobody sees a batch run's dialog.
    if (m_run->Settings().batch)
        return;
    // The dialog is made once, parented to the services' dialog owner, and reused on later runs;
    // its abort button reaches the run controller through OnAbortQuery.
    if (!m_runningDlg) {
        m_runningDlg = new CRunningDlg(m_services.DialogOwner());
        connect(m_runningDlg, &CRunningDlg::AbortQuery, this, &CSplitFrame::OnAbortQuery);
    }
    m_runningDlg->SetText(Text(text));
    m_runningDlg->show();
}

void CSplitFrame::SetRunningDialogText(const std::u16string& text)
{
    if (m_runningDlg)
        m_runningDlg->SetText(Text(text));
}

CRunningDlg* CSplitFrame::RunningDialog() const
{
    // A hidden dialog counts as none, so callers get the dialog only while a statement shows it.
    return m_runningDlg && m_runningDlg->isVisible() ? m_runningDlg.data() : nullptr;
}

void CSplitFrame::CloseRunningDialog()
{
    // Hidden, not destroyed: the style caches the pixmaps of each new dialog's button under
    // keys of their own (its palette's): a new dialog a statement grew the cache every run.
    if (m_runningDlg)
        m_runningDlg->hide();
}

int CSplitFrame::AskLargeResultChoice()
{
    // A batch run never asks and always takes the abort choice.
    if (m_run->Settings().batch)
        return Zentrova::kLargeResultAbort;
    CBigSqlDlg dialog(this);
    // The dialog's exec result is returned as the choice.
    return dialog.exec();
}

void CSplitFrame::SetBusy(bool busy)
{
    m_doc->SetBusy(busy);
}

void CSplitFrame::RefreshViews()
{
    // The rows appended so far show now (a batch window's view does not follow the list).
    if (!m_run->Settings().batch)
        m_listModel->FlushRows();
    // Before CreatePanes there is no view to repaint.
    if (m_outputPane)
        m_outputPane->View()->viewport()->update();
}

void CSplitFrame::ClearSessionList()
{
    m_doc->m_bSessionList = false;
    // A run starts: the list shows its result from now on.
    if (m_outputViewHost)
        m_outputViewHost->SetOwnListing(false);
}

void CSplitFrame::SetSessionList()
{
    m_doc->m_bSessionList = true;
}

void CSplitFrame::RecordHistory(const std::u16string& statement)
{
    m_services.RecordHistory(statement);
}

void CSplitFrame::SetExitCode(int code)
{
    // After a termination signal the run ends with the signal's code (128 and above) alone.
    if (m_run->Interrupted() && code < 128)
        return;
    m_services.Settings().exitCode = code;
    // In batch mode the code is also noted on the batch interrupt, and the batch's exit line goes
    // to the error report.
    if (m_run->Settings().batch) {
        m_run->GetBatchInterrupt().NoteEnd(code);
        m_services.ReportError(m_run->Batch().ExitLine(code));
    }
}

void CSplitFrame::PostAppExit()
{
    m_services.PostAppExit();
}

int CSplitFrame::ShowMessage(const std::u16string& text, unsigned style)
{
    return m_services.Messages().ShowMessage(text, style);
}
