/*
 * Builds the About box, titled with the product title on a fixed background colour. The left
 * column of a grid holds the main-frame icon and the about bitmap. The right column holds the
 * version line, the notice, the usage text and the call-syntax examples. An OK button across both
 * columns accepts the dialog, so exec returns Accepted.
 */
#include "app/frame/CAboutDlg.h"

#include "app/services/CKivImages.h"
#include "app/workspace/Resource.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

namespace {

// The dialogs' background colour.
const QColor kDialogColour(231, 231, 214);

// Renders the icon at size by size pixels into a label parented to the dialog, so the label is
// deleted with it.
QLabel* Picture(const QIcon& icon, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdU16String(std::u16string(kProductTitle)));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kDialogColour);
    setPalette(palette);
    // Fills the dialog's background with the Window colour set in the palette above.
    setAutoFillBackground(true);

    auto* version = new QLabel(
        QStringLiteral("Dorvex Version %1").arg(QString::fromStdU16String(std::u16string(kProductVersion))),
        this);
    // Object names are the resource IDs as decimal text, so these labels can be found by findChild
    // with QString::number of the ID.
    version->setObjectName(QString::number(IDC_ABOUT_VERSION));
    auto* notice = new QLabel(QStringLiteral("Runs SQL against ODBC data sources on Linux."), this);
    notice->setObjectName(QString::number(IDC_ABOUT_NOTICE));
    auto* usage = new QLabel(QStringLiteral("Connect to ODBC Database and execute SQL script.\n\n"
                                            "Comments are preceeded with two dashes (i.e. --)\n"
                                            "Additional SQL script files can be included (called) by \n"
                                            "including the file name prefixed by \"$sql_include \"\n"
                                            "WARNING: All columns are truncated to 256 char."),
                             this);
    // Examples of ODBC call-escape syntax: a function with a return value and a procedure with a
    // parameter marker.
    auto* calls = new QLabel(QStringLiteral("{?=call function(p1)};\n{call procedure(p1,?)};"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // Column 0 holds the 32-pixel frame icon in row 0 and the 48-pixel about bitmap in row 2, both
    // top-aligned. Column 1 holds the four text rows 0 to 3, and the buttons span both columns in
    // row 4.
    layout->addWidget(Picture(CKivImages::BitmapIcon(IDR_MAINFRAME), 32, this), 0, 0, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(usage, 2, 1);
    layout->addWidget(calls, 3, 1);
    layout->addWidget(Picture(CKivImages::BitmapIcon(IDB_ABOUT), 48, this), 2, 0, Qt::AlignTop);
    layout->addWidget(buttons, 4, 0, 1, 2);
}
