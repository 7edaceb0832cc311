/*
 * Carries out the Output menu's commands on a connection window's run controller and host. The
 * mode commands set the run's output destination mode. The dialog commands change the run's format
 * or settings only when the dialog returns a value, and the toggles flip the host's flags in
 * place. File Only is reached only through File + List, so it needs the same file dialog and a
 * successful open first.
 */
#include "app/workspace/OutputModeCommands.h"

#include "app/workspace/RunController.h"

namespace Zentrova {

using Mode = OutputDestination::Mode;

void OutputModeCommands::OnOutListOnly()
{
    if (m_run.IsRunning())
        return;
    m_run.Output().SetMode(Mode::ListOnly);
}

void OutputModeCommands::OnOutEditList()
{
    if (m_run.IsRunning())
        return;
    m_run.Output().SetMode(Mode::EditList);
}

bool OutputModeCommands::OnOutFileList()
{
    if (m_run.IsRunning())
        return false;
    OutputDestination& output = m_run.Output();
    // List Only is set before the dialog, so a cancelled dialog or a failed open leaves the output
    // in List Only, not in a file mode.
    output.SetMode(Mode::ListOnly);
    const std::filesystem::path path = m_host.AskOutputFile();
    if (path.empty())
        return false;
    const OutputSwitches& switches = m_host.Switches();
    if (!output.OpenFile(path, switches.appendToFile, switches.unicodeFiles)) {
        m_host.ShowMessage(u"Output File Open Failed!", IMessageSink::MB_OK);
        return false;
    }
    output.SetMode(Mode::FileList);
    return true;
}

void OutputModeCommands::OnOutFileOnly()
{
    if (OnOutFileList())
        m_run.Output().SetMode(Mode::FileOnly);
}

void OutputModeCommands::OnSetFileDelimiter()
{
    OutputFormat& format = m_run.Format();
    const auto texts = m_host.AskDelimiter({format.delimiter, format.prefix, format.postfix});
    if (!texts)
        return;
    format.delimiter = texts->delimiter;
    format.prefix = texts->prefix;
    format.postfix = texts->postfix;
}

void OutputModeCommands::OnToggleAppend()
{
    bool& append = m_host.Switches().appendToFile;
    append = !append;
}

void OutputModeCommands::OnSetMaxRows()
{
    if (const auto rows = m_host.AskMaxRows(m_run.Settings().maxRows))
        m_run.Settings().maxRows = *rows;
}

void OutputModeCommands::OnAutoQuitMaxRows()
{
    m_run.Settings().autoQuitMaxRows = !m_run.Settings().autoQuitMaxRows;
}

void OutputModeCommands::OnToggleUnicode()
{
    bool& unicode = m_host.Switches().unicodeFiles;
    unicode = !unicode;
    // Saved after the flip, so the main frame stores the new value.
    m_host.SaveFileFormat(unicode);
}

} // namespace Zentrova
