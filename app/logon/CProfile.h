#pragma once

#include "app/picker/COdbcDsnPickerCtrl.h"
#include "app/shell/IProfileDialogView.h"
#include "app/shell/ProfileDialogPresenter.h"

#include <QDialog>

#include <filesystem>

class QLineEdit;
class QListWidget;

// The "Connection Profile" dialog of the Options command: the profiles of the profile file,
// the fields of the selected one and the default settings of new connection windows. OK and
// a double click on a profile save the file and end the dialog; Delete saves at once.
class CProfile : public QDialog, private Zentrova::IProfileDialogView
{
    Q_OBJECT

public:
    static constexpr int IDD = 162;
    static constexpr int IDC_MAX_ROWS = 1006;
    static constexpr int IDC_MAX_HALT = 1007;
    static constexpr int IDC_HISTORY = 1008;
    static constexpr int IDC_SYSTEM_TABLES = 1009;
    static constexpr int IDC_SYNONYMS = 1010;
    static constexpr int IDC_PROFILE_LIST = 1017;
    static constexpr int IDC_ADD = 1018;
    static constexpr int IDC_EDIT = 1019;
    static constexpr int IDC_DELETE = 1020;
    static constexpr int IDC_USER = 1021;
    static constexpr int IDC_PASSWORD = 1022;
    static constexpr int IDC_PROFILE_NAME = 1023;
    static constexpr int IDC_DSN_PICKER = 1025;

    // The profile file is read when the dialog opens and written as UTF-16 or narrow text,
    // looked for at each use; the sink shows the dialog's messages and must outlive it.
    CProfile(Zentrova::ProfileLocation profileFile, bool unicodeFiles, Zentrova::PasswordCipher cipher,
             Zentrova::IMessageSink& messages, QWidget* parent = nullptr,
             Zentrova::OdbcDsnListSource source = Zentrova::MakeDispatcherDsnSource());
    ~CProfile() override;

    // The data source preset in the picker when the dialog opens.
    void SetChosenDsn(std::optional<Zentrova::OdbcDsnPickerDsn> dsn)
    {
        m_presenter.SetChosenDsn(std::move(dsn));
    }

    // What the application takes after OK.
    Zentrova::ProfileDialogResult Result() const { return m_presenter.Result(); }

    // Both run the dialog's initialisation first; a dialog that cannot start is rejected.
    int exec() override;
    void open() override;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnInitDialog();
    void CreateControls();
    // Commits a profile name typed since the edit last lost the focus, before a button or a
    // double click acts.
    void CommitEditedName();

    // IProfileDialogView.
    std::u16string NameText() const override;
    std::u16string UserText() const override;
    std::u16string PasswordText() const override;
    void SetNameText(const std::u16string& text) override;
    void SetUserText(const std::u16string& text) override;
    void SetPasswordText(const std::u16string& text) override;
    Zentrova::ProfileSettingsTexts SettingsTexts() const override;
    void SetSettingsTexts(const Zentrova::ProfileSettingsTexts& texts) override;
    std::optional<Zentrova::OdbcDsnPickerDsn> PickerSelection() const override;
    std::u16string PickerEditText() const override;
    void PresetPicker(const Zentrova::OdbcDsnPickerDsn& dsn) override;
    void ClearPicker() override;
    void ShowProfileList(const std::vector<std::u16string>& lines,
                         std::optional<std::size_t> selected) override;
    void EnableFields(unsigned fields, bool enable) override;
    void ShowPasswordEdit() override;
    void FocusNameEdit() override;
    void FocusField(Zentrova::ProfileField field) override;
    void FocusSettingEdit(Zentrova::ProfileSettingEdit edit) override;
    void EndDialog(bool ok) override;

    Zentrova::ProfileDialogPresenter m_presenter;
    Zentrova::COdbcDsnPickerCtrl m_picker;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_maxRows = nullptr;
    QLineEdit* m_maxHalt = nullptr;
    QLineEdit* m_history = nullptr;
    QLineEdit* m_synonyms = nullptr;
    QLineEdit* m_systemTables = nullptr;
    bool m_initialised = false;
    bool m_bNameEdited = false;
};
