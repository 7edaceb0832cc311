#pragma once

#include "app/shell/IProfileDialogView.h"
#include "app/shell/ProfileChoice.h"
#include "app/shell/ProfileDefaults.h"
#include "app/shell/ProfileFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zentrova {

class IMessageSink;

// The connection profile dialog's behaviour: the list of profiles from the profile file, the
// fields of the profile being edited, Add, Edit, Delete, renaming, and saving on OK or on a
// double click. The dialog forwards its events here and shows what the view is told.
class ProfileDialogPresenter
{
public:
    // The list line of a profile just added.
    static constexpr std::u16string_view kNewProfileText = u"New Connection Profile";
    // A profile name holding either text shows the password edit.
    static constexpr std::u16string_view kPasswordTriggers[] = {u"Passwrd", u"PWD"};

    // The view and the sink must outlive the presenter. The profile file is looked for at each
    // read and write.
    ProfileDialogPresenter(IProfileDialogView& view, IMessageSink& messages, ProfileLocation profileFile,
                           bool unicodeFiles, PasswordCipher cipher = PasswordCipher());

    // The data source preset in the picker when the dialog opens; call before OnInitDialog.
    void SetChosenDsn(std::optional<OdbcDsnPickerDsn> dsn) { m_chosen = std::move(dsn); }

    void OnInitDialog();
    // Reads the profile file and shows it, selecting the default profile.
    void FillProfileList();
    void OnSelChangeProfileList(std::size_t index);
    void OnDblClkProfileList();
    void OnAddProfile();
    void OnEditProfile();
    void OnDeleteProfile();
    void OnKillFocusProfileName();
    void OnOK();

    // What the application takes after the dialog ended with OK.
    ProfileDialogResult Result() const;

    bool IsEditing() const noexcept { return m_editing; }
    bool IsModified() const noexcept { return m_modified; }
    const ProfileFileContent& Content() const noexcept { return m_file.Content(); }

private:
    void StoreEditedProfile();
    // While editing, text typed into the picker that names no data source is refused with a
    // message: true when it was, and nothing may be stored.
    bool RefuseUnmatchedPicker();
    // A name, user or password edit holding more than kProfileTextLimit characters that it was
    // not given (a longer value from the file stays as it is) is refused with a message: true
    // when one was, and nothing may be taken.
    bool RefuseOverlongTexts();
    void ShowEntry(std::size_t index);
    void ShowList();
    void ShowSettings();
    void TakeSettings(const ProfileSettingsTexts& texts, std::int32_t maxRows);
    // The line named like the default profile, ignoring case; else the first that begins with
    // its name.
    std::optional<std::size_t> FindDefaultLine(std::u16string_view name) const;
    void SaveProfiles();

    IProfileDialogView& m_view;
    IMessageSink& m_messages;
    ProfileLocation m_profileFile;
    bool m_unicodeFiles;
    ProfileFile m_file;

    std::vector<std::u16string> m_lines;
    std::optional<std::size_t> m_selected;
    std::u16string m_name;
    std::u16string m_user;
    std::u16string m_password;
    std::optional<OdbcDsnPickerDsn> m_chosen;
    std::size_t m_editIndex = 0;
    bool m_editing = false;
    bool m_modified = false;
};

} // namespace Zentrova
