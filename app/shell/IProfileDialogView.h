#pragma once

#include "app/shell/OdbcDsnPickerDsn.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Zentrova {

// The texts of the profile dialog's default-setting edits.
struct ProfileSettingsTexts
{
    std::u16string maxRows;
    std::u16string maxHalt;
    std::u16string history;
    std::u16string synonym;
    std::u16string systemTable;

    bool operator==(const ProfileSettingsTexts&) const = default;
};

// Fields of the profile dialog that are enabled and disabled together; combined with "|".
enum ProfileField : unsigned
{
    kProfileNameField = 0x1,
    kProfileUserField = 0x2,
    kProfilePasswordField = 0x4,
    kProfilePickerField = 0x8,
};

// The default-setting edits whose text the dialog's validation can refuse.
enum class ProfileSettingEdit
{
    MaxRows,
    MaxHalt,
    History,
};

// What the profile dialog's presenter reads from and shows in the dialog's controls.
class IProfileDialogView
{
public:
    virtual ~IProfileDialogView() = default;

    // The name, user and password edits.
    virtual std::u16string NameText() const = 0;
    virtual std::u16string UserText() const = 0;
    virtual std::u16string PasswordText() const = 0;
    virtual void SetNameText(const std::u16string& text) = 0;
    virtual void SetUserText(const std::u16string& text) = 0;
    virtual void SetPasswordText(const std::u16string& text) = 0;

    virtual ProfileSettingsTexts SettingsTexts() const = 0;
    virtual void SetSettingsTexts(const ProfileSettingsTexts& texts) = 0;

    // The data-source picker.
    virtual std::optional<OdbcDsnPickerDsn> PickerSelection() const = 0;
    // The text of the picker's edit, as typed or as the selection shows it.
    virtual std::u16string PickerEditText() const = 0;
    virtual void PresetPicker(const OdbcDsnPickerDsn& dsn) = 0;
    virtual void ClearPicker() = 0;

    // The list of profile names and its selected line.
    virtual void ShowProfileList(const std::vector<std::u16string>& lines,
                                 std::optional<std::size_t> selected) = 0;

    virtual void EnableFields(unsigned fields, bool enable) = 0;
    // The password edit is hidden until a profile name holds one of the trigger texts.
    virtual void ShowPasswordEdit() = 0;
    virtual void FocusNameEdit() = 0;
    // Puts the focus on the name, user or password edit and selects its text.
    virtual void FocusField(ProfileField field) = 0;
    // Puts the focus on the edit and selects its text.
    virtual void FocusSettingEdit(ProfileSettingEdit edit) = 0;
    // Closes the dialog with OK or Cancel.
    virtual void EndDialog(bool ok) = 0;
};

} // namespace Zentrova
