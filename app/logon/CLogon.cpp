/*
 * Builds the logon dialog: a grid with the data-source picker, user and password edits, and OK and
 * Cancel buttons. The picker is only created and placed in its row on the first exec or open,
 * through OnInitDialog, which also copies the preset user, password, data source and caption into
 * the controls. Choosing a data source looks up a profile for it and replaces the stored user and
 * password members. accept checks the picker's typed text against its selection before copying the
 * selection and the edits back for the caller.
 */
#include "app/logon/CLogon.h"

#include "app/shell/LogonRules.h"
#include "app/workspace/IMessageSink.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Zentrova;

namespace {

// The dialogs' background colour.
const QColor kDialogColour(231, 231, 214);

// The buddy links the label to the widget it names; the picker's label gets its buddy before the
// picker control itself is created.
QLabel* Label(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

CLogon::CLogon(const ProfileDirectory& profiles, IMessageSink& messages, QWidget* parent,
               OdbcDsnListSource source)
    : QDialog(parent), m_profiles(profiles), m_messages(messages), m_picker(std::move(source), &messages)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Dorvex"));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kDialogColour);
    setPalette(colours);
    setAutoFillBackground(true);

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QString::number(IDC_USER));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QString::number(IDC_PASSWORD));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, &CLogon::accept);
    connect(cancel, &QPushButton::clicked, this, &CLogon::reject);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    // Only the label goes into row 0 here; OnInitDialog puts the picker into row 0, column 1 once
    // it exists.
    grid->addWidget(Label("ODBC Source", &m_picker, this), 0, 0);
    grid->addWidget(Label("User Name", m_userEdit, this), 1, 0);
    grid->addWidget(m_userEdit, 1, 1);
    grid->addWidget(Label("Password", m_passwordEdit, this), 2, 0);
    grid->addWidget(m_passwordEdit, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setMinimumWidth(fontMetrics().averageCharWidth() * 293 / 4);
}

CLogon::~CLogon() = default;

int CLogon::exec()
{
    // A dialog whose picker cannot be created is never shown; the result is set so a caller
    // reading result() also sees a rejection.
    if (!OnInitDialog()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void CLogon::open()
{
    if (!OnInitDialog()) {
        setResult(Rejected);
        return;
    }
    QDialog::open();
}

bool CLogon::OnInitDialog()
{
    // Guards a second exec or open: the picker is not created twice and the edits keep their text,
    // so setters called after the first run no longer reach the controls.
    if (m_initialised)
        return true;
    m_userEdit->setText(QString::fromStdU16String(m_strUser));
    m_passwordEdit->setText(QString::fromStdU16String(m_strPassword));
    const int height = m_userEdit->sizeHint().height();
    // The picker takes the user edit's preferred size so the rows line up.
    if (!m_picker.Create(QRect(0, 0, m_userEdit->sizeHint().width(), height), this, IDC_DSN_PICKER))
        return false;
    // layout() is the grid made in the constructor, which is why this cast holds.
    static_cast<QGridLayout*>(layout())->addWidget(&m_picker, 0, 1);
    setTabOrder(&m_picker, m_userEdit);
    m_picker.SetColors(palette().color(QPalette::Active, QPalette::Base), kDialogColour);
    m_picker.SetSelectionCallback([this](const std::optional<OdbcDsnPickerDsn>& dsn) { OnDsnSelected(dsn); });
    if (m_dataSource)
        m_picker.Presenter().SetSelectedDsn(*m_dataSource);
    setWindowTitle(QString::fromStdU16String(LogonCaption(m_strProfileName)));
    m_picker.setFocus(Qt::OtherFocusReason);
    m_initialised = true;
    return true;
}

void CLogon::OnDsnSelected(const std::optional<OdbcDsnPickerDsn>& dsn)
{
    // An empty selection leaves the stored user and password as they were.
    if (!dsn)
        return;
    // Only the members change, never the edits, and OK takes the edits: the look-up shows
    // nothing and returns nothing.
    const auto profile = FindProfileByDataSource(m_profiles, dsn->name);
    // No profile for the data source clears both members to empty.
    m_strUser = profile ? profile->user : std::u16string();
    m_strPassword = profile ? profile->password : std::u16string();
}

void CLogon::accept()
{
    // The selection stays when typed text matches nothing: OK then names what was typed
    // rather than connect to the selection.
    const auto& selection = m_picker.Selection();
    const std::u16string typed = m_picker.EditText();
    // For example, typing "Sales" with no selection, or with a selection that text does not name,
    // shows the exclamation message with "Sales" and keeps the dialog open.
    if (!typed.empty() && (!selection || !EditTextNamesDsn(typed, *selection))) {
        m_messages.ShowMessage(UnmatchedDsnText(typed),
                               IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
        return;
    }
    // Reached with empty typed text; OK still needs a selection that EditTextNamesDsn accepts for
    // it.
    if (!selection || !EditTextNamesDsn(typed, *selection)) {
        m_messages.ShowMessage(u"Please select a connection", IMessageSink::MB_OK);
        return;
    }
    // The results are only copied on a successful OK; Cancel leaves the members as set before the
    // dialog or by data-source choices.
    m_dataSource = selection;
    m_strUser = m_userEdit->text().toStdU16String();
    m_strPassword = m_passwordEdit->text().toStdU16String();
    QDialog::accept();
}
