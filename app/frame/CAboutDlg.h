#pragma once

#include <QDialog>

// The About box: the program's icon and bitmap, its version line, a notice line and the short
// usage text, on the dialog colour.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
