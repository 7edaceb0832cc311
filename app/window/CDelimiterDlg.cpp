/*
 * Builds the output file delimiter dialog from three line edits. They start with the given texts
 * and are read back into the same structure.
 */
#include "app/window/CDelimiterDlg.h"

#include "app/workspace/Resource.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CDelimiterDlg::CDelimiterDlg(const Zentrova::DelimiterTexts& texts, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_DELIMITER));
    setWindowTitle(QStringLiteral("Output File Delimiter"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_delimiter = AddEdit(IDC_DELIMITER, QStringLiteral("Column Delimiter in Output File:"), texts.delimiter);
    m_prefix = AddEdit(IDC_ROW_PREFIX, QStringLiteral("Pre fix string to Output file row:"), texts.prefix);
    m_postfix = AddEdit(IDC_ROW_POSTFIX, QStringLiteral("Post fix string to Ouput file row:"), texts.postfix);
    // Each edit carries its row label as the "label" property set in AddEdit. The rows are laid
    // out in the order delimiter, prefix, postfix.
    for (QLineEdit* edit : {m_delimiter, m_prefix, m_postfix})
        form->addRow(edit->property("label").toString(), edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QLineEdit* CDelimiterDlg::AddEdit(int id, const QString& label, const std::u16string& text)
{
    auto* edit = new QLineEdit(QString::fromStdU16String(text), this);
    // The control id becomes the object name, so the edit can be found by its numeric id.
    edit->setObjectName(QString::number(id));
    edit->setProperty("label", label);
    edit->setMinimumWidth(120);
    return edit;
}

Zentrova::DelimiterTexts CDelimiterDlg::Texts() const
{
    // The braced list fills the structure in the order delimiter, prefix, postfix, from what the
    // edits hold when this is called.
    return {m_delimiter->text().toStdU16String(), m_prefix->text().toStdU16String(),
            m_postfix->text().toStdU16String()};
}
