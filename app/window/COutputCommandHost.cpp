/*
 * Adapts a connection window to the Output menu's commands. The switches are the window's own
 * settings, and each ask opens a modal dialog seeded with the current value. Messages and the file
 * format go through the window's services.
 */
#include "app/window/COutputCommandHost.h"

#include "app/services/CKivFileDialog.h"
#include "app/window/CDelimiterDlg.h"
#include "app/window/CMaxRowDlg.h"
#include "app/window/IConnectionWindowServices.h"
#include "app/window/WindowSettings.h"
#include "app/workspace/IMessageSink.h"

COutputCommandHost::COutputCommandHost(QWidget& window, WindowSettings& settings,
                                       IConnectionWindowServices& services)
    : m_window(window), m_settings(settings), m_services(services)
{}

Zentrova::OutputSwitches& COutputCommandHost::Switches()
{
    // This is a reference into the window settings, so the commands change those settings
    // directly.
    return m_settings.output;
}

std::filesystem::path COutputCommandHost::AskOutputFile()
{
    // This dialog is parented to the top-level window, while the delimiter and row dialogs use the
    // window itself.
    CKivFileDialog dialog(
        m_window.window(), QStringLiteral("OutputFileDialog"), CKivFileDialog::Mode::Save,
        {QStringLiteral("Output Files (*.lst *.sql *.znt *.zns)"), QStringLiteral("All Files (*)")},
        QStringLiteral("lst"));
    const auto path = dialog.Ask();
    if (!path)
        return {};
    return std::filesystem::path(path->toStdString());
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
    // The flag is set before SaveFileFormat runs, so the save sees the new format.
    m_services.OutputSettings().unicodeFiles = unicode;
    m_services.SaveFileFormat();
}

int COutputCommandHost::ShowMessage(const std::u16string& text, unsigned style)
{
    return m_services.Messages().ShowMessage(text, style);
}
