#include "app/window/CSplitFrameCommands.h"

#include "app/frame/CMainFrame.h"
#include "app/window/CFindReplaceDlg.h"
#include "app/window/CSplitFrame.h"
#include "app/window/CSqlView.h"
#include "app/window/CTablePane.h"
#include "app/window/CViewSql.h"
#include "app/workspace/Resource.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

CSplitFrameCommands::CSplitFrameCommands(CSplitFrame& window, CMainFrame& mainFrame, CSqlView& view,
                                         CKivDoc& doc)
    : m_window(window), m_mainFrame(mainFrame), m_view(view),
      m_scriptHost(view, doc, window, [&window] { return window.m_bUnicodeFiles; }), m_script(m_scriptHost),
      m_outputHost(window, mainFrame, window),
      m_output(window.Run(), window.m_bAppendToFile, window.m_bUnicodeFiles, m_outputHost)
{}

bool CSplitFrameCommands::HandlesCommand(int id) const
{
    switch (id) {
    case ID_NEW_SQL_SCRIPT:
    case ID_LOAD_SQL_SCRIPT:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_OUT_LIST_ONLY:
    case ID_OUT_EDIT_LIST:
    case ID_OUT_FILE_LIST:
    case ID_OUT_FILE_ONLY:
    case ID_CLOSE_FILE:
    case ID_SET_FILE_DELIMITER:
    case ID_APPEND_TO_FILE:
    case ID_SET_MAX_ROWS:
    case ID_AUTO_QUIT_MAX_ROWS:
    case ID_TOGGLE_UNICODE:
    case ID_VIEW_LAST_SQL:
    case ID_NARROW_SPLIT:
    case ID_SHOW_HISTORY_BARS:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_EDIT_FIND:
    case ID_EDIT_REPLACE:
        return true;
    default:
        return false;
    }
}

bool CSplitFrameCommands::OnCommand(int id)
{
    switch (id) {
    case ID_NEW_SQL_SCRIPT:
        m_script.OnNewSqlScript();
        return true;
    case ID_LOAD_SQL_SCRIPT:
        m_script.OnLoadSqlScript();
        return true;
    case ID_FILE_SAVE:
        m_script.OnFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        m_script.OnFileSaveAs();
        return true;
    case ID_OUT_LIST_ONLY:
    case ID_CLOSE_FILE:
        m_output.OnOutListOnly();
        return true;
    case ID_OUT_EDIT_LIST:
        m_output.OnOutEditList();
        return true;
    case ID_OUT_FILE_LIST:
        m_output.OnOutFileList();
        return true;
    case ID_OUT_FILE_ONLY:
        m_output.OnOutFileOnly();
        return true;
    case ID_SET_FILE_DELIMITER:
        m_output.OnSetFileDelimiter();
        return true;
    case ID_APPEND_TO_FILE:
        m_output.OnToggleAppend();
        return true;
    case ID_SET_MAX_ROWS:
        m_output.OnSetMaxRows();
        return true;
    case ID_AUTO_QUIT_MAX_ROWS:
        m_output.OnAutoQuitMaxRows();
        return true;
    case ID_TOGGLE_UNICODE:
        m_output.OnToggleUnicode();
        return true;
    case ID_VIEW_LAST_SQL:
        OnViewLastSql();
        return true;
    case ID_NARROW_SPLIT:
        OnNarrowSplit();
        return true;
    case ID_SHOW_HISTORY_BARS:
        // Only the history commands follow the switch; the bar itself stays.
        m_window.m_bHistory = !m_window.m_bHistory;
        return true;
    case ID_FILE_PRINT:
        OnFilePrint();
        return true;
    case ID_FILE_PRINT_PREVIEW:
        OnFilePrintPreview();
        return true;
    case ID_EDIT_FIND:
    case ID_EDIT_REPLACE:
        OnEditFindReplace(id == ID_EDIT_REPLACE);
        return true;
    default:
        return false;
    }
}

void CSplitFrameCommands::FillContext(Zentrova::CommandContext& context) const
{
    Zentrova::RunController& run = m_window.Run();
    const Zentrova::OutputDestination& output = run.Output();
    context.windowActive = true;
    context.sqlServer = m_window.Connection().Recognition().flags.m_bSqlServer;
    context.outList = output.m_bOutList;
    context.outEdit = output.m_bOutEdit;
    context.outFileList = output.m_bOutFileList;
    context.outFileOnly = output.m_bOutFileOnly;
    context.autoQuitMaxRows = run.Settings().autoQuitMaxRows;
    context.appendToFile = m_window.m_bAppendToFile;
    context.unicodeFiles = m_window.m_bUnicodeFiles;
    context.tableToolbarVisible = m_window.TablePane().m_bToolbarShown;
    context.history = m_window.m_bHistory;
    context.historySelected = m_mainFrame.HistoryCombo()->currentIndex() >= 0;
}

void CSplitFrameCommands::OnViewLastSql()
{
    CViewSql dialog(QString::fromStdU16String(m_window.Run().LastSql()), &m_window);
    dialog.exec();
}

void CSplitFrameCommands::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &m_window);
    if (dialog.exec() == QDialog::Accepted)
        m_view.PrintTo(printer);
}

void CSplitFrameCommands::OnFilePrintPreview()
{
    QPrintPreviewDialog preview(&m_window);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &m_view,
                     [this](QPrinter* printer) { m_view.PrintTo(*printer); });
    preview.exec();
}

void CSplitFrameCommands::OnEditFindReplace(bool replace)
{
    if (m_findReplace && m_findReplace->IsReplace() != replace)
        m_findReplace->close();
    if (!m_findReplace || m_findReplace->IsReplace() != replace) {
        m_findReplace = new CFindReplaceDlg(m_view, replace, &m_window);
        m_findReplace->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_findReplace->show();
    m_findReplace->raise();
    m_findReplace->activateWindow();
}
