#include "app/window/COutputCommandHost.h"

#include "app/window/CDelimiterDlg.h"
#include "app/window/CMaxRowDlg.h"
#include "app/window/IConnectionWindowServices.h"
#include "app/window/WindowSettings.h"
#include "app/workspace/IMessageSink.h"

#include <QFileDialog>

COutputCommandHost::COutputCommandHost(QWidget& window, WindowSettings& settings,
                                       IConnectionWindowServices& services)
    : m_window(window), m_settings(settings), m_services(services)
{}

Zentrova::OutputSwitches& COutputCommandHost::Switches()
{
    return m_settings.output;
}

std::filesystem::path COutputCommandHost::AskOutputFile()
{
    QFileDialog dialog(m_window.window());
    dialog.setObjectName(QStringLiteral("OutputFileDialog"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Output Files (*.lst *.sql *.znt *.zns)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("lst"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<Zentrova::DelimiterTexts>
COutputCommandHost::AskDelimiter(const Zentrova::DelimiterTexts& current)
{
    CDelimiterDlg dialog(current, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Texts();
}

std::optional<int> COutputCommandHost::AskMaxRows(int current)
{
    CMaxRowDlg dialog(current, &m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Rows();
}

void COutputCommandHost::SaveFileFormat(bool unicode)
{
    m_services.OutputSettings().unicodeFiles = unicode;
    m_services.SaveFileFormat();
}

int COutputCommandHost::ShowMessage(const std::u16string& text, unsigned style)
{
    return m_services.Messages().ShowMessage(text, style);
}
