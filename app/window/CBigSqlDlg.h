#pragma once

#include <QDialog>

// "Large Data Set Warning": asked when a result reaches the maximum rows. Its result is one of
// the large-result choices: 2 Abort or First n Rows, 1 Continue, 4 Last n Rows.
class CBigSqlDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CBigSqlDlg(QWidget* parent = nullptr);

protected:
    // Esc and the close box answer as the dialog's cancel button did: Abort.
    void reject() override;
};
