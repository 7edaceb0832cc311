#pragma once

#include <QDialog>

class QLineEdit;

// "Maxium Returned Rows": the number of rows a run shows before it stops or asks. OK takes
// only an integer; anything else is refused with "Please enter an integer.".
class CMaxRowDlg : public QDialog
{
    Q_OBJECT

public:
    CMaxRowDlg(int rows, QWidget* parent = nullptr);

    // The accepted number (the starting one until OK took another).
    int Rows() const noexcept { return m_nRows; }

    void accept() override;

private:
    QLineEdit* m_edit;
    int m_nRows;
};
