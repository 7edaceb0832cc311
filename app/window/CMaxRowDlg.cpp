/*
 * Asks for the maximum number of output rows. The edit starts at the given count, and OK does not
 * close the dialog until the text parses as an integer of at least 1.
 */
#include "app/window/CMaxRowDlg.h"

#include "app/workspace/Resource.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <limits>

CMaxRowDlg::CMaxRowDlg(int rows, QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(QString::number(rows), this)), m_nRows(rows)
{
    setObjectName(QString::number(IDD_MAX_ROWS));
    setWindowTitle(QStringLiteral("Maxium Returned Rows"));
    m_edit->setObjectName(QString::number(IDC_MAX_ROWS));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Number of Output Rows before Cancel Option."), this));
    row->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Accepted goes to the overridden accept, so the check below runs before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CMaxRowDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void CMaxRowDlg::accept()
{
    bool ok = false;
    // Surrounding blanks are dropped; toInt fails on any other text and on values beyond the range
    // of int.
    const int rows = m_edit->text().trimmed().toInt(&ok);
    // A maximum below 1 would stop every run at its first row.
    if (!ok || rows < 1) {
        QMessageBox::warning(this, QString::fromStdU16String(std::u16string(kProductTitle)),
                             ok ? QStringLiteral("Please enter an integer between 1 and %1.")
                                      .arg(std::numeric_limits<int>::max())
                                : QStringLiteral("Please enter an integer."));
        // Focus and selection return to the edit so the user can retype at once.
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_nRows = rows;
    QDialog::accept();
}
