#pragma once

#include "app/picker/COdbcDsnPickerCtrl.h"
#include "app/shell/ConnectionSettings.h"

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;

namespace Zentrova {
class IMessageSink;
}

// The logon dialog of a new connection window: the data source in a picker, the user and the
// password. The window presets the four values from its settings and, after OK, takes the
// data source, user and password back.
class CLogon : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 159;
    static constexpr int IDC_PASSWORD = 1014;
    static constexpr int IDC_USER = 1015;
    static constexpr int IDC_DSN_PICKER = 1035;

    // The profile directory is looked up when a data source is chosen; the sink shows the
    // dialog's messages. Both must outlive the dialog.
    CLogon(const Zentrova::ProfileDirectory& profiles, Zentrova::IMessageSink& messages,
           QWidget* parent = nullptr,
           Zentrova::OdbcDsnListSource source = Zentrova::MakeDispatcherDsnSource());
    ~CLogon() override;

    void SetProfileName(std::u16string name) { m_strProfileName = std::move(name); }
    void SetUser(std::u16string user) { m_strUser = std::move(user); }
    void SetPassword(std::u16string password) { m_strPassword = std::move(password); }
    void SetDataSource(std::optional<Zentrova::OdbcDsnPickerDsn> dsn) { m_dataSource = std::move(dsn); }

    const std::u16string& User() const noexcept { return m_strUser; }
    const std::u16string& Password() const noexcept { return m_strPassword; }
    const std::optional<Zentrova::OdbcDsnPickerDsn>& DataSource() const noexcept { return m_dataSource; }

    // Both run the dialog's initialisation first; a dialog that cannot start is rejected.
    int exec() override;
    void open() override;

    void accept() override;

private:
    bool OnInitDialog();
    void OnDsnSelected(const std::optional<Zentrova::OdbcDsnPickerDsn>& dsn);

    const Zentrova::ProfileDirectory& m_profiles;
    Zentrova::IMessageSink& m_messages;
    std::u16string m_strProfileName;
    std::u16string m_strPassword;
    std::u16string m_strUser;
    std::optional<Zentrova::OdbcDsnPickerDsn> m_dataSource;
    Zentrova::COdbcDsnPickerCtrl m_picker;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    bool m_initialised = false;
};
