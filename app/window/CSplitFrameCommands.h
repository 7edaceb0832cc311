#pragma once

#include "app/window/CFindReplaceDlg.h"
#include "app/window/CHistoryCommandHost.h"
#include "app/window/COutputCommandHost.h"
#include "app/window/CSqlScriptHost.h"
#include "app/workspace/CommandEnabling.h"
#include "app/workspace/CommandTable.h"
#include "app/workspace/HistoryCommands.h"
#include "app/workspace/OutputModeCommands.h"
#include "app/workspace/SqlScriptCommands.h"

#include <QPointer>

class CKivDoc;
class CSqlView;
class IConnectionWindowServices;
class IWindowCommandsHost;
struct WindowSettings;

namespace Zentrova {
class RunController;
class WorkspaceConnection;
} // namespace Zentrova

// The connection window's commands around the run: the editor's script files, printing,
// find and replace, the Output menu, "View last SQL statement", "Narrow Split", the history
// switch, the history commands and F5; and what the enabling of the window's commands reads
// of it.
class CSplitFrameCommands
{
public:
    // The window's settings are changed in place by the switches.
    CSplitFrameCommands(IWindowCommandsHost& window, WindowSettings& settings, Zentrova::RunController& run,
                        const Zentrova::WorkspaceConnection& connection, IConnectionWindowServices& services,
                        CSqlView& view, CKivDoc& doc);

    // The commands, their handlers and their rules.
    const Zentrova::CommandTable& Table() const noexcept { return m_table; }

    // The window's part of the enabling context.
    void FillContext(Zentrova::CommandContext& context) const;

    Zentrova::SqlScriptCommands& Script() noexcept { return m_script; }
    Zentrova::OutputModeCommands& Output() noexcept { return m_output; }

    void OnViewLastSql();
    void OnFilePrint();
    void OnFilePrintPreview();
    // Find (57636) and Replace (57641): the modeless dialog on the editor.
    void OnEditFindReplace(bool replace);
    CFindReplaceDlg* FindReplaceDialog() const { return m_findReplace; }
    // "Narrow Split" (32842) flips the flag; nothing reads it.
    void OnNarrowSplit() { m_bNarrowSplit = !m_bNarrowSplit; }
    bool IsNarrowSplit() const noexcept { return m_bNarrowSplit; }

private:
    void AddCommands();

    IWindowCommandsHost& m_window;
    WindowSettings& m_settings;
    Zentrova::RunController& m_run;
    const Zentrova::WorkspaceConnection& m_connection;
    IConnectionWindowServices& m_services;
    CSqlView& m_view;
    bool m_bNarrowSplit = false;
    QPointer<CFindReplaceDlg> m_findReplace;
    CSqlScriptHost m_scriptHost;
    Zentrova::SqlScriptCommands m_script;
    COutputCommandHost m_outputHost;
    Zentrova::OutputModeCommands m_output;
    CHistoryCommandHost m_historyHost;
    Zentrova::HistoryCommands m_history;
    Zentrova::CommandTable m_table;
};
