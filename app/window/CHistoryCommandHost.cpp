#include "app/window/CHistoryCommandHost.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/window/IConnectionWindowServices.h"
#include "app/workspace/IMessageSink.h"
#include "platform/ProgramDirectory.h"

#include <QFileDialog>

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
    QFileDialog dialog(&m_window);
    dialog.setObjectName(QStringLiteral("HistoryFileDialog"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QStringLiteral("hst"));
    if (kind == FileDialog::Save) {
        dialog.setNameFilters({QStringLiteral("Output Files (*.hst)"), QStringLiteral("All Files (*)")});
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setNameFilters({QStringLiteral("Input Files (*.hst)"), QStringLiteral("All Files (*)")});
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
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
