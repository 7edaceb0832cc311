/*
 * Runs the Connection Profile dialog as the Qt view of a ProfileDialogPresenter. User actions go
 * to the presenter's handlers, and the presenter reads and writes the fields, list, picker,
 * enabling, focus and the closing through the IProfileDialogView overrides here. The picker is
 * created on the first exec or open, and only then is the presenter's own initialisation run. A
 * flag set by typing in the name edit makes sure a pending name reaches OnKillFocusProfileName,
 * either on focus-out or before any button, double click or OK acts. OK itself does not close the
 * dialog; closing goes through EndDialog.
 */
#include "app/logon/CProfile.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

using namespace Zentrova;

namespace {

// The dialogs' background colour.
const QColor kDialogColour(231, 231, 214);
// A line edit's own limit. Name, user and password are limited by the presenter, which
// refuses a longer text typed and keeps a longer one read from the file.
constexpr int kUnlimitedLength = 32767;
// The grid row of the data-source picker.
constexpr int kPickerRow = 3;

QString ToQt(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Shows the text whole: an edit would cut it at its limit.
void SetWholeText(QLineEdit* edit, const std::u16string& text)
{
    // The limit is only ever raised, never lowered. For example, a 12-character stored
    // maximum-rows text lifts that edit's limit from 10 to 12, and 12 then holds for later typing
    // too.
    const QString whole = ToQt(text);
    if (whole.size() > edit->maxLength())
        edit->setMaxLength(static_cast<int>(whole.size()));
    edit->setText(whole);
}

QLineEdit* Edit(int id, QWidget* parent, int maxLength = kUnlimitedLength)
{
    // The object name is the control's identifier as a number.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* Button(const char* text, int id, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    // An identifier of 0, as with OK and Cancel, leaves the button unnamed.
    if (id != 0)
        button->setObjectName(QString::number(id));
    // Without auto-default, a focused button does not take over Enter, so Enter keeps going to the
    // default OK button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CProfile::CProfile(ProfileLocation profileFile, bool unicodeFiles, PasswordCipher cipher,
                   IMessageSink& messages, QWidget* parent, OdbcDsnListSource source)
    : QDialog(parent), m_presenter(*this, messages, std::move(profileFile), unicodeFiles, std::move(cipher)),
      m_picker(std::move(source), &messages)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Connection Profile"));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kDialogColour);
    setPalette(colours);
    setAutoFillBackground(true);
    CreateControls();
}

CProfile::~CProfile() = default;

void CProfile::CreateControls()
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_PROFILE_LIST));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_name = Edit(IDC_PROFILE_NAME, this);
    m_user = Edit(IDC_USER, this);
    m_password = Edit(IDC_PASSWORD, this);
    m_password->setEchoMode(QLineEdit::Password);
    // Hidden until the presenter calls ShowPasswordEdit.
    m_password->hide();
    m_maxRows = Edit(IDC_MAX_ROWS, this, 10);
    // Max_Halt and History allow one character, which OK checks; a longer stored text is
    // shown whole rather than cut.
    m_maxHalt = Edit(IDC_MAX_HALT, this);
    m_history = Edit(IDC_HISTORY, this);
    m_synonyms = Edit(IDC_SYNONYMS, this);
    m_systemTables = Edit(IDC_SYSTEM_TABLES, this);
    auto* add = Button("Add", IDC_ADD, this);
    auto* edit = Button("Edit", IDC_EDIT, this);
    auto* remove = Button("Delete", IDC_DELETE, this);
    auto* ok = Button("OK", 0, this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", 0, this);

    auto* grid = new QGridLayout(this);
    // The list spans rows 0 to 6 of column 0; row 3 of column 1 stays empty for the picker that
    // OnInitDialog adds.
    grid->addWidget(m_list, 0, 0, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("Connection Profile Name"), this), 0, 1);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ODBC Source Name"), this), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Default User Name"), this), 4, 1);
    grid->addWidget(m_user, 5, 1);
    grid->addWidget(m_password, 6, 1, Qt::AlignTop);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(edit);
    listButtons->addWidget(remove);
    grid->addLayout(listButtons, 7, 0);
    const struct
    {
        const char* label;
        QLineEdit* edit;
    } settings[] = {{"Maximum rows returned from a query:", m_maxRows},
                    {"Halt query after max rows returned (Y/N) :", m_maxHalt},
                    {"Provide History of SQL commands (Y/N)", m_history},
                    {"Include Synonyms in Table display (Y/N)", m_synonyms},
                    {"Include System tabs in tab display  (Y/N)", m_systemTables}};
    // The settings rows start at 8, below the list's buttons in row 7; the OK and Cancel row then
    // lands on row 13, right after the fifth setting.
    int row = 8;
    for (const auto& setting : settings) {
        grid->addWidget(new QLabel(QString::fromLatin1(setting.label), this), row, 0);
        // Each setting edit is narrowed to about twelve average characters and kept to the left of
        // its cell.
        setting.edit->setMaximumWidth(fontMetrics().averageCharWidth() * 12);
        grid->addWidget(setting.edit, row++, 1, Qt::AlignLeft);
    }
    auto* dialogButtons = new QHBoxLayout;
    dialogButtons->addStretch();
    dialogButtons->addWidget(ok);
    dialogButtons->addWidget(cancel);
    grid->addLayout(dialogButtons, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    m_name->setMinimumWidth(fontMetrics().averageCharWidth() * 30);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int line) {
        // A current row of -1 comes when the list is cleared or loses its current item; only real
        // rows reach the presenter.
        if (line >= 0)
            m_presenter.OnSelChangeProfileList(static_cast<std::size_t>(line));
    });
    // A single-selection list box keeps its selection: a Ctrl+click does not clear it.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_list->selectedItems().isEmpty() && m_list->currentItem()) {
            // Reselecting with signals blocked keeps this handler from running again on its own
            // change.
            const QSignalBlocker block(m_list);
            m_list->currentItem()->setSelected(true);
        }
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        // Every list and button action first commits a pending name, so the presenter acts on the
        // name as typed.
        CommitEditedName();
        m_presenter.OnDblClkProfileList();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        CommitEditedName();
        m_presenter.OnAddProfile();
    });
    connect(edit, &QPushButton::clicked, this, [this] {
        CommitEditedName();
        m_presenter.OnEditProfile();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        CommitEditedName();
        m_presenter.OnDeleteProfile();
    });
    // textEdited fires only on the user's typing, not on setText, so names the presenter writes do
    // not set the flag.
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_bNameEdited = true; });
    connect(ok, &QPushButton::clicked, this, &CProfile::accept);
    connect(cancel, &QPushButton::clicked, this, &CProfile::reject);
    // The filter sees the name edit's focus-out; see eventFilter.
    m_name->installEventFilter(this);
}

int CProfile::exec()
{
    // As in the logon dialog, a dialog whose picker cannot be created is rejected without being
    // shown.
    if (!OnInitDialog()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void CProfile::open()
{
    if (!OnInitDialog()) {
        setResult(Rejected);
        return;
    }
    QDialog::open();
}

bool CProfile::OnInitDialog()
{
    if (m_initialised)
        return true;
    // The picker takes the user edit's preferred size so it matches the edits around it.
    if (!m_picker.Create(QRect(0, 0, m_user->sizeHint().width(), m_user->sizeHint().height()), this,
                         IDC_DSN_PICKER))
        return false;
    static_cast<QGridLayout*>(layout())->addWidget(&m_picker, kPickerRow, 1);
    // Tab order runs name, picker, user, as the picker is added to the layout after those edits.
    setTabOrder(m_name, &m_picker);
    setTabOrder(&m_picker, m_user);
    m_picker.SetColors(palette().color(QPalette::Active, QPalette::Base), kDialogColour);
    m_initialised = true;
    // The presenter is initialised last, once the picker exists and the flag is set, because it
    // may preset or clear the picker and fill the list and fields.
    m_presenter.OnInitDialog();
    return true;
}

void CProfile::accept()
{
    CommitEditedName();
    // Whether the dialog closes is left to the presenter's OnOK, which may instead keep it open.
    m_presenter.OnOK();
}

bool CProfile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::FocusOut) {
        // The flag is cleared first so a later CommitEditedName does not hand the same name over a
        // second time; the event is not consumed.
        m_bNameEdited = false;
        m_presenter.OnKillFocusProfileName();
    }
    return QDialog::eventFilter(watched, event);
}

void CProfile::CommitEditedName()
{
    // The name edit may never have lost the focus (a window that is not active gets no focus
    // events): its text is taken as leaving it would take it.
    if (!std::exchange(m_bNameEdited, false))
        return;
    m_presenter.OnKillFocusProfileName();
}

std::u16string CProfile::NameText() const
{
    return m_name->text().toStdU16String();
}

std::u16string CProfile::UserText() const
{
    return m_user->text().toStdU16String();
}

std::u16string CProfile::PasswordText() const
{
    return m_password->text().toStdU16String();
}

void CProfile::SetNameText(const std::u16string& text)
{
    SetWholeText(m_name, text);
}

void CProfile::SetUserText(const std::u16string& text)
{
    SetWholeText(m_user, text);
}

void CProfile::SetPasswordText(const std::u16string& text)
{
    SetWholeText(m_password, text);
}

ProfileSettingsTexts CProfile::SettingsTexts() const
{
    return {m_maxRows->text().toStdU16String(), m_maxHalt->text().toStdU16String(),
            m_history->text().toStdU16String(), m_synonyms->text().toStdU16String(),
            m_systemTables->text().toStdU16String()};
}

void CProfile::SetSettingsTexts(const ProfileSettingsTexts& texts)
{
    SetWholeText(m_maxRows, texts.maxRows);
    SetWholeText(m_maxHalt, texts.maxHalt);
    SetWholeText(m_history, texts.history);
    SetWholeText(m_synonyms, texts.synonym);
    SetWholeText(m_systemTables, texts.systemTable);
}

std::optional<OdbcDsnPickerDsn> CProfile::PickerSelection() const
{
    return m_picker.Selection();
}

std::u16string CProfile::PickerEditText() const
{
    return m_picker.EditText();
}

void CProfile::PresetPicker(const OdbcDsnPickerDsn& dsn)
{
    m_picker.Presenter().SetSelectedDsn(dsn);
}

void CProfile::ClearPicker()
{
    m_picker.Presenter().ClearSelectedDsn();
}

void CProfile::ShowProfileList(const std::vector<std::u16string>& lines, std::optional<std::size_t> selected)
{
    const QSignalBlocker block(m_list);
    // With the same count, the items are retitled in place. For example, renaming one of three
    // profiles gives three lines and keeps the items, while deleting one gives two lines and
    // rebuilds the list. Signals stay blocked, so the presenter is not told of its own refresh.
    if (m_list->count() != static_cast<int>(lines.size())) {
        m_list->clear();
        for (const auto& line : lines)
            m_list->addItem(ToQt(line));
    } else {
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setText(ToQt(lines[static_cast<std::size_t>(i)]));
    }
    // A missing or out-of-range index clears the current row.
    if (selected && *selected < lines.size())
        m_list->setCurrentRow(static_cast<int>(*selected));
    else
        m_list->setCurrentRow(-1);
}

void CProfile::EnableFields(unsigned fields, bool enable)
{
    // The fields are a bit mask; passing kProfileNameField | kProfileUserField switches both edits
    // at once.
    if (fields & kProfileNameField)
        m_name->setEnabled(enable);
    if (fields & kProfileUserField)
        m_user->setEnabled(enable);
    if (fields & kProfilePasswordField)
        m_password->setEnabled(enable);
    if (fields & kProfilePickerField)
        m_picker.setEnabled(enable);
}

void CProfile::ShowPasswordEdit()
{
    m_password->show();
}

void CProfile::FocusNameEdit()
{
    m_name->setFocus(Qt::OtherFocusReason);
}

void CProfile::FocusField(ProfileField field)
{
    // Any field other than the name or the user selects the password edit; selecting all lets
    // typing replace the text.
    QLineEdit* const edit = field == kProfileNameField   ? m_name
                            : field == kProfileUserField ? m_user
                                                         : m_password;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CProfile::FocusSettingEdit(ProfileSettingEdit which)
{
    // Only three setting edits can be focused; any value other than MaxRows or MaxHalt gives the
    // history edit.
    QLineEdit* const edit = which == ProfileSettingEdit::MaxRows   ? m_maxRows
                            : which == ProfileSettingEdit::MaxHalt ? m_maxHalt
                                                                   : m_history;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CProfile::EndDialog(bool ok)
{
    // The base class is called directly, so the accept override, which would run the presenter's
    // OnOK again, is bypassed.
    if (ok)
        QDialog::accept();
    else
        QDialog::reject();
}
