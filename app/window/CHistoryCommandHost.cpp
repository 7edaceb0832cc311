/*
 * Adapts a connection window to the history commands. Selection, file format and messages pass
 * straight to the window's services, the history file is looked up in the program directory, and
 * file choices go through a file dialog named for history files. Running a text goes to the
 * callback given at construction.
 */
#include "app/window/CHistoryCommandHost.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/services/CKivFileDialog.h"
#include "app/window/IConnectionWindowServices.h"
#include "app/workspace/IMessageSink.h"
#include "platform/ProgramDirectory.h"

namespace {

constexpr char kHistoryFileName[] = "vyr.hst";

} // namespace

CHistoryCommandHost::CHistoryCommandHost(QWidget& window, IConnectionWindowServices& services,
                                         std::function<void(const std::u16string&)> runText)
    : m_window(window), m_services(services), m_runText(std::move(runText))
{}

int CHistoryCommandHost::SelectedHistoryIndex()
{
    return m_services.HistorySelection();
}

void CHistoryCommandHost::SelectHistoryIndex(int index)
{
    m_services.SelectHistory(index);
}

std::optional<std::filesystem::path> CHistoryCommandHost::AskHistoryFile(FileDialog kind)
{
    const bool save = kind == FileDialog::Save;
    // Save and open differ only in the dialog mode and the wording of the first filter; both add
    // an all-files filter and the default suffix hst.
    CKivFileDialog dialog(
        &m_window, QStringLiteral("HistoryFileDialog"),
        save ? CKivFileDialog::Mode::Save : CKivFileDialog::Mode::Open,
        {save ? QStringLiteral("Output Files (*.hst)") : QStringLiteral("Input Files (*.hst)"),
         QStringLiteral("All Files (*)")},
        QStringLiteral("hst"));
    const auto path = dialog.Ask();
    // A cancelled dialog gives no path, so the caller can tell a cancel from a chosen file.
    if (!path)
        return std::nullopt;
    return std::filesystem::path(path->toStdString());
}

bool CHistoryCommandHost::UnicodeFiles()
{
    return m_services.OutputSettings().unicodeFiles;
}

std::filesystem::path CHistoryCommandHost::HistoryFilePath()
{
    const std::filesystem::path directory(Zentrova::WideToUtf8(m_services.ProgramDirectory()));
    return Zentrova::Platform::LocateProgramFileIn(directory, kHistoryFileName);
}

int CHistoryCommandHost::ShowMessage(const std::u16string& text, unsigned style)
{
    return m_services.Messages().ShowMessage(text, style);
}
