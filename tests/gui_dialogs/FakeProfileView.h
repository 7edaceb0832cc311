/*
 * Stands in for the profile dialog's window so the dialog's logic can run without Qt. Each view
 * call reads or overwrites a public member. A test can preset what the user typed, run the logic,
 * and then inspect the listed profiles, enabled fields, focus and how the dialog ended. Nothing is
 * checked or rejected.
 */
#pragma once

#include "app/shell/IProfileDialogView.h"

#include <optional>
#include <string>
#include <vector>

namespace Dorvex::Test {

// The profile dialog's controls as plain members.
class FakeProfileView : public Zentrova::IProfileDialogView
{
public:
    std::u16string NameText() const override { return name; }
    std::u16string UserText() const override { return user; }
    std::u16string PasswordText() const override { return password; }
    void SetNameText(const std::u16string& text) override { name = text; }
    void SetUserText(const std::u16string& text) override { user = text; }
    void SetPasswordText(const std::u16string& text) override { password = text; }
    Zentrova::ProfileSettingsTexts SettingsTexts() const override { return settings; }
    void SetSettingsTexts(const Zentrova::ProfileSettingsTexts& texts) override { settings = texts; }
    std::optional<Zentrova::OdbcDsnPickerDsn> PickerSelection() const override { return picker; }
    std::u16string PickerEditText() const override
    {
        // Typed text wins; without it the edit shows the selection's display text, and with
        // neither it is empty.
        return pickerText ? *pickerText : picker ? picker->GetDisplayText() : std::u16string();
    }
    void PresetPicker(const Zentrova::OdbcDsnPickerDsn& dsn) override { picker = dsn; }
    void ClearPicker() override { picker.reset(); }
    // Each call replaces the whole list; a null line leaves no row selected.
    void ShowProfileList(const std::vector<std::u16string>& shown, std::optional<std::size_t> line) override
    {
        lines = shown;
        selected = line;
    }
    void EnableFields(unsigned fields, bool enable) override
    {
        // A bitmask of the profile field flags: enabling sets the given bits and disabling clears
        // them, leaving the other fields as they were.
        enabled = enable ? (enabled | fields) : (enabled & ~fields);
    }
    void ShowPasswordEdit() override { passwordShown = true; }
    void FocusNameEdit() override { focus = u"name"; }
    void FocusField(Zentrova::ProfileField field) override
    {
        // Every field other than name and user reports as "password", and every setting edit other
        // than the two named reports as "history".
        focus = field == Zentrova::kProfileNameField   ? u"name"
                : field == Zentrova::kProfileUserField ? u"user"
                                                       : u"password";
    }
    void FocusSettingEdit(Zentrova::ProfileSettingEdit edit) override
    {
        using Zentrova::ProfileSettingEdit;
        focus = edit == ProfileSettingEdit::MaxRows   ? u"maxRows"
                : edit == ProfileSettingEdit::MaxHalt ? u"maxHalt"
                                                      : u"history";
    }
    void EndDialog(bool ok) override { ended = ok; }

    std::u16string name;
    std::u16string user;
    std::u16string password;
    Zentrova::ProfileSettingsTexts settings;
    std::optional<Zentrova::OdbcDsnPickerDsn> picker;
    // Typed into the picker's edit; none: the edit shows the selection.
    std::optional<std::u16string> pickerText;
    std::vector<std::u16string> lines;
    std::optional<std::size_t> selected;
    // All four fields start enabled, as the dialog shows them before any EnableFields call.
    unsigned enabled = Zentrova::kProfileNameField | Zentrova::kProfileUserField |
                       Zentrova::kProfilePasswordField | Zentrova::kProfilePickerField;
    bool passwordShown = false;
    std::u16string focus;
    // Stays empty until EndDialog, so a test can tell a dialog still open from one cancelled.
    std::optional<bool> ended;
};

} // namespace Dorvex::Test
