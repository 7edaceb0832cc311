/*
 * Builds the connection window's table of commands that sit around a run, and carries out the few
 * of them that are handled here. The constructor joins three host adapters (script, output,
 * history) to their command objects. It then fills the table once, and every entry calls into
 * those objects, the run controller or this class. FillContext copies the run's output
 * destination, the running state and the window's switches into the enabling context that the
 * table's rules read. Printing, print preview, find and replace, and the last-SQL view open
 * dialogs parented on the window's dialog parent.
 */
#include "app/window/CSplitFrameCommands.h"

#include "app/window/CFindReplaceDlg.h"
#include "app/window/CSqlView.h"
#include "app/window/CViewSql.h"
#include "app/window/IConnectionWindowServices.h"
#include "app/window/IWindowCommandsHost.h"
#include "app/window/WindowSettings.h"
#include "app/workspace/Resource.h"
#include "app/workspace/RunController.h"
#include "app/workspace/WorkspaceConnection.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

// Each command object is built from the host declared just before it, so the header's member order
// must keep each host ahead of its command object. The unicode lambda reads the settings at each
// call, so a later toggle reaches the script commands. The history host runs text through the
// window's RunEditorText.
CSplitFrameCommands::CSplitFrameCommands(IWindowCommandsHost& window, WindowSettings& settings,
                                         Zentrova::RunController& run,
                                         const Zentrova::WorkspaceConnection& connection,
                                         IConnectionWindowServices& services, CSqlView& view, CKivDoc& doc)
    : m_window(window), m_settings(settings), m_run(run), m_connection(connection), m_services(services),
      m_view(view),
      m_scriptHost(view, doc, services.Messages(), [&settings] { return settings.output.unicodeFiles; }),
      m_script(m_scriptHost), m_outputHost(window.DialogParent(), settings, services),
      m_output(run, m_outputHost),
      m_historyHost(window.DialogParent(), services,
                    [&window](const std::u16string& text) { window.RunEditorText(text); }),
      m_history(services.History(), m_historyHost)
{
    // Runs last because the handlers capture this and call members that must already be built.
    AddCommands();
}

void CSplitFrameCommands::AddCommands()
{
    using namespace Zentrova::CommandRules;
    using Context = Zentrova::CommandContext;
    // Add returns the table, so the entries chain. The third argument, where given, is the
    // enabling rule that reads the context FillContext fills. Close File reuses OnOutListOnly,
    // which ends file output by returning to list-only output, and it is disabled while a run is
    // under way.
    m_table.Add(ID_NEW_SQL_SCRIPT, [this] { m_script.OnNewSqlScript(); })
        .Add(ID_LOAD_SQL_SCRIPT, [this] { m_script.OnLoadSqlScript(); })
        .Add(ID_FILE_SAVE, [this] { m_script.OnFileSave(); })
        .Add(ID_FILE_SAVE_AS, [this] { m_script.OnFileSaveAs(); })
        .Add(ID_FILE_PRINT, [this] { OnFilePrint(); })
        .Add(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); })
        .Add(ID_EDIT_FIND, [this] { OnEditFindReplace(false); })
        .Add(ID_EDIT_REPLACE, [this] { OnEditFindReplace(true); })
        .Add(
            ID_OUT_LIST_ONLY, [this] { m_output.OnOutListOnly(); }, OutListOnly)
        .Add(
            ID_OUT_EDIT_LIST, [this] { m_output.OnOutEditList(); },
            [](const Context& context) { return OutputMode(context, context.outEdit); })
        .Add(
            ID_OUT_FILE_LIST, [this] { m_output.OnOutFileList(); },
            [](const Context& context) { return OutputMode(context, context.outFileList); })
        .Add(
            ID_OUT_FILE_ONLY, [this] { m_output.OnOutFileOnly(); },
            [](const Context& context) { return OutputMode(context, context.outFileOnly); })
        .Add(
            ID_CLOSE_FILE, [this] { m_output.OnOutListOnly(); },
            [](const Context& context) { return EnabledIf(!context.running); })
        .Add(ID_SET_FILE_DELIMITER, [this] { m_output.OnSetFileDelimiter(); })
        .Add(
            ID_APPEND_TO_FILE, [this] { m_output.OnToggleAppend(); },
            [](const Context& context) { return CheckedIf(context.appendToFile); })
        .Add(ID_SET_MAX_ROWS, [this] { m_output.OnSetMaxRows(); })
        .Add(
            ID_AUTO_QUIT_MAX_ROWS, [this] { m_output.OnAutoQuitMaxRows(); },
            [](const Context& context) { return CheckedIf(context.autoQuitMaxRows); })
        .Add(
            ID_TOGGLE_UNICODE, [this] { m_output.OnToggleUnicode(); },
            [](const Context& context) { return CheckedIf(context.unicodeFiles); })
        .Add(ID_VIEW_LAST_SQL, [this] { OnViewLastSql(); })
        .Add(ID_NARROW_SPLIT, [this] { OnNarrowSplit(); })
        // Only the history commands follow the switch; the bar itself stays.
        .Add(
            ID_SHOW_HISTORY_BARS, [this] { m_settings.history = !m_settings.history; },
            [](const Context& context) { return CheckedIf(context.history); })
        // The combo box's own command does nothing.
        .Add(ID_HISTORY_COMBO, [] {})
        .Add(ID_SAVE_HISTORY, [this] { m_history.OnSaveHistory(); })
        .Add(ID_SAVE_HISTORY_AS, [this] { m_history.OnSaveHistoryAs(); })
        .Add(ID_LOAD_HISTORY, [this] { m_history.OnLoadHistory(); })
        .Add(ID_LOAD_HISTORY_FROM, [this] { m_history.OnLoadHistoryFrom(); })
        .Add(ID_CLEAR_HISTORY, [this] { m_history.OnClearHistory(); })
        .Add(
            ID_RUN_HISTORY_COMMAND, [this] { m_history.OnRunHistoryCommand(); }, HistorySelection)
        .Add(
            ID_COPY_FROM_HISTORY, [this] { m_history.OnCopyFromHistory(); }, HistorySelection)
        .Add(
            ID_PASTE_TO_HISTORY, [this] { m_history.OnPasteToHistory(); }, HistorySwitch)
        .Add(ID_RERUN_LAST_STATEMENT, [this] { m_run.OnRerunLastStatement(); });
}

// Reads every value at each call, so the rules always see the current run, output mode and
// switches. windowActive is set to true with no test.
void CSplitFrameCommands::FillContext(Zentrova::CommandContext& context) const
{
    const Zentrova::OutputDestination& output = m_run.Output();
    context.windowActive = true;
    context.sqlServer = m_connection.Recognition().flags.m_bSqlServer;
    context.running = m_run.IsRunning();
    context.outList = output.m_bOutList;
    context.outEdit = output.m_bOutEdit;
    context.outFileList = output.m_bOutFileList;
    context.outFileOnly = output.m_bOutFileOnly;
    context.autoQuitMaxRows = m_run.Settings().autoQuitMaxRows;
    context.appendToFile = m_settings.output.appendToFile;
    context.unicodeFiles = m_settings.output.unicodeFiles;
    // The table toolbar's state is asked of the window, not read from the settings.
    context.tableToolbarVisible = m_window.TableToolbarShown();
    context.history = m_settings.history;
    context.historySelected = m_services.HistorySelected();
}

void CSplitFrameCommands::OnViewLastSql()
{
    // Modal: exec returns only when the dialog closes, and it shows the run's last executed SQL.
    CViewSql dialog(QString::fromStdU16String(m_run.LastSql()), &m_window.DialogParent());
    dialog.exec();
}

void CSplitFrameCommands::OnFilePrint()
{
    // The services' printer object, so the choices made in this dialog carry over to the next
    // print or preview.
    QPrinter& printer = m_services.Printer();
    QPrintDialog dialog(&printer, &m_window.DialogParent());
    // Nothing is printed when the dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted)
        m_view.PrintTo(printer);
}

void CSplitFrameCommands::OnFilePrintPreview()
{
    QPrintPreviewDialog preview(&m_services.Printer(), &m_window.DialogParent());
    // The preview emits paintRequested again each time its page setup changes. The view is the
    // connection's context, so the connection ends if the view is destroyed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &m_view,
                     [this](QPrinter* printer) { m_view.PrintTo(*printer); });
    preview.exec();
}

void CSplitFrameCommands::OnEditFindReplace(bool replace)
{
    // A dialog of the other kind is closed first. For example, with Find open, choosing Replace
    // closes Find and opens a new Replace dialog.
    if (m_findReplace && m_findReplace->IsReplace() != replace)
        m_findReplace->close();
    // WA_DeleteOnClose defers deletion, so the pointer can still be live just after close. The
    // second kind test is what makes a new dialog in that case.
    if (!m_findReplace || m_findReplace->IsReplace() != replace) {
        m_findReplace = new CFindReplaceDlg(m_view, replace, &m_window.DialogParent());
        m_findReplace->setAttribute(Qt::WA_DeleteOnClose);
    }
    // An existing dialog of the right kind is reused and brought to the front.
    m_findReplace->show();
    m_findReplace->raise();
    m_findReplace->activateWindow();
}
