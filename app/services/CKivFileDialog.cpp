/*
 * Wraps a QFileDialog that is set up once in the constructor and run by Ask, with the member icon
 * provider serving its file list.
 */
#include "app/services/CKivFileDialog.h"

CKivFileDialog::CKivFileDialog(QWidget* parent, const QString& objectName, Mode mode,
                               const QStringList& nameFilters, const QString& defaultSuffix)
    : m_dialog(parent)
{
    m_dialog.setObjectName(objectName);
    // The widget dialog builds its file model here; only then can it take the icon provider.
    m_dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    m_dialog.setIconProvider(&m_iconProvider);
    m_dialog.setNameFilters(nameFilters);
    if (!defaultSuffix.isEmpty())
        m_dialog.setDefaultSuffix(defaultSuffix);
    // Save accepts any name, existing or not; Open accepts a single existing file.
    if (mode == Mode::Save) {
        m_dialog.setAcceptMode(QFileDialog::AcceptSave);
        m_dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        m_dialog.setAcceptMode(QFileDialog::AcceptOpen);
        m_dialog.setFileMode(QFileDialog::ExistingFile);
    }
}

std::optional<QString> CKivFileDialog::Ask()
{
    // An accepted dialog with no selection counts as cancelled; otherwise the first selected file
    // is returned.
    if (m_dialog.exec() != QDialog::Accepted || m_dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return m_dialog.selectedFiles().front();
}
