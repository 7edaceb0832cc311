/*
 * Drives the connection profile dialog: m_file holds the profile file's content, m_lines mirrors
 * the profile names for the list, and the presenter tracks the selected line, the profile being
 * edited and the texts last shown or stored. Handlers refuse a change while the picker names no
 * data source or an edit is too long, store the edited profile back into the content before moving
 * on, and save the file on Delete, a double click or OK. Result then hands the application the
 * name, user, password and data source last taken, with the settings.
 */
#include "app/shell/ProfileDialogPresenter.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/shell/LogonRules.h"
#include "app/shell/ShellText.h"
#include "app/workspace/IMessageSink.h"

#include <limits>
#include <utility>

namespace Zentrova {
namespace {

// Every field that editing switches on and off together.
constexpr unsigned kAllFields =
    kProfileNameField | kProfileUserField | kProfilePasswordField | kProfilePickerField;

// An integer edit's text as a dialog reads it: blanks around an optionally signed decimal
// number that fits 32 bits; anything else is refused.
std::optional<std::int32_t> ParseDialogInteger(std::u16string_view text)
{
    // Only space and tab count as blanks; "  42 " reads 42.
    auto isBlank = [](char16_t c) {
        return c == u' ' || c == u'\t';
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    bool negative = false;
    // A lone sign with no digits is refused by the next check.
    if (begin < end && (text[begin] == u'-' || text[begin] == u'+'))
        negative = text[begin++] == u'-';
    if (begin == end)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // Stopping once past 2^31 keeps the 64-bit value from overflowing; one beyond the 32-bit
        // maximum is let through so that -2147483648 still reads.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    // After the sign, 2147483648 is refused while -2147483648 passes.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

ProfileDialogPresenter::ProfileDialogPresenter(IProfileDialogView& view, IMessageSink& messages,
                                               ProfileLocation profileFile, bool unicodeFiles,
                                               PasswordCipher cipher)
    : m_view(view), m_messages(messages), m_profileFile(std::move(profileFile)), m_unicodeFiles(unicodeFiles),
      m_file(std::move(cipher))
{}

void ProfileDialogPresenter::OnInitDialog()
{
    // When the file is read, FillProfileList shows the default profile and its data source
    // replaces this preset.
    if (m_chosen)
        m_view.PresetPicker(*m_chosen);
    FillProfileList();
    m_modified = false;
}

void ProfileDialogPresenter::FillProfileList()
{
    // Fields stay locked until Edit or Add, and any unfinished edit is dropped rather than stored.
    m_view.EnableFields(kProfileUserField | kProfilePasswordField | kProfilePickerField, false);
    m_editing = false;
    m_lines.clear();
    m_selected.reset();
    // Shown empty first, so a failed read leaves the list cleared.
    ShowList();
    if (!m_file.LoadProfiles(m_profileFile.Path(), m_messages)) {
        // Without a file the edits show the defaults a new file gets, never blanks.
        ShowSettings();
        return;
    }
    auto& profiles = m_file.Content().profiles;
    for (const auto& profile : profiles)
        m_lines.push_back(profile.name);
    if (profiles.empty()) {
        const std::u16string placeholder(kDefaultProfileText);
        profiles.push_back({placeholder, {u"Unknown", u"", Architecture::Bits32}, u"Unknown", u""});
        m_lines.push_back(placeholder);
        m_name.clear();
        m_user.clear();
        m_password.clear();
        m_view.ClearPicker();
    }
    m_selected = FindDefaultLine(m_file.Content().defaultProfileName).value_or(0);
    ShowEntry(*m_selected);
    ShowList();
    ShowSettings();
}

void ProfileDialogPresenter::OnSelChangeProfileList(std::size_t index)
{
    // The picker is checked first, and the length check only runs while editing.
    if (RefuseUnmatchedPicker() || (m_editing && RefuseOverlongTexts())) {
        // The edited profile stays selected until what it holds can be stored.
        ShowList();
        return;
    }
    // Leaving a profile stores it and locks the fields again.
    if (m_editing) {
        StoreEditedProfile();
        m_editing = false;
        m_view.EnableFields(kAllFields, false);
    }
    // An index beyond the list still ends editing but selects nothing.
    if (index >= m_lines.size())
        return;
    m_selected = index;
    ShowEntry(index);
}

void ProfileDialogPresenter::OnEditProfile()
{
    if (!m_selected)
        return;
    m_view.EnableFields(kAllFields, true);
    // Fixes which profile StoreEditedProfile later writes back.
    m_editIndex = *m_selected;
    m_editing = true;
}

void ProfileDialogPresenter::OnAddProfile()
{
    auto& profiles = m_file.Content().profiles;
    // Checked before anything else, so a full list refuses Add even while an edit is pending.
    if (profiles.size() >= kMaxProfiles) {
        m_messages.ShowMessage(u"Too many Profiles. Max of 63", IMessageSink::MB_OK);
        return;
    }
    if (RefuseUnmatchedPicker() || (m_editing && RefuseOverlongTexts()))
        return;
    if (m_editing) {
        StoreEditedProfile();
        m_editing = false;
    }
    m_view.SetNameText(u"");
    // A new profile starts without a password; the user and the data source stay as shown.
    m_password.clear();
    m_view.SetPasswordText(u"");
    m_view.EnableFields(kAllFields, true);
    // The new blank entry and its list line are both appended, so the selected line and the edit
    // index name the same profile.
    profiles.emplace_back();
    m_lines.emplace_back(kNewProfileText);
    m_selected = m_lines.size() - 1;
    m_editIndex = profiles.size() - 1;
    m_editing = true;
    ShowList();
    // New-profile settings: 100 rows, halt N, history Y, synonym N, system table Y.
    m_view.SetSettingsTexts({u"100", u"N", u"Y", u"N", u"Y"});
    m_view.FocusNameEdit();
}

bool ProfileDialogPresenter::RefuseUnmatchedPicker()
{
    if (!m_editing)
        return false;
    const std::u16string typed = m_view.PickerEditText();
    const auto selection = m_view.PickerSelection();
    // Passes when the typed text names the current selection as EditTextNamesDsn judges it.
    if (selection && EditTextNamesDsn(typed, *selection))
        return false;
    // A picker that was never given a data source has nothing to keep.
    if (typed.empty() && !selection)
        return false;
    // An empty picker that still has a selection asks for a connection; any other text is reported
    // as unmatched.
    m_messages.ShowMessage(typed.empty() ? std::u16string(u"Please select a connection")
                                         : UnmatchedDsnText(typed),
                           IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
    return true;
}

bool ProfileDialogPresenter::RefuseOverlongTexts()
{
    // Each edit is paired with the value it was last given, so a long value loaded from the file
    // passes unchanged.
    const struct
    {
        std::u16string text;
        const std::u16string& given;
        ProfileField field;
    } edits[] = {{m_view.NameText(), m_name, kProfileNameField},
                 {m_view.UserText(), m_user, kProfileUserField},
                 {m_view.PasswordText(), m_password, kProfilePasswordField}};
    for (const auto& edit : edits) {
        // Only the first offending edit is reported and focused.
        if (edit.text.size() > kProfileTextLimit && edit.text != edit.given) {
            m_messages.ShowMessage(u"Please enter no more than " +
                                       Utf8ToWide(std::to_string(kProfileTextLimit)) + u" characters.",
                                   IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
            m_view.FocusField(edit.field);
            return true;
        }
    }
    return false;
}

void ProfileDialogPresenter::StoreEditedProfile()
{
    auto& profiles = m_file.Content().profiles;
    // Stores nothing when the edit index no longer names a profile.
    if (m_editIndex >= profiles.size())
        return;
    ConnectionProfile& profile = profiles[m_editIndex];
    // A picker without a selection keeps the profile's earlier data source.
    if (auto dsn = m_view.PickerSelection())
        profile.dataSource = std::move(*dsn);
    m_name = m_view.NameText();
    m_user = m_view.UserText();
    m_password = m_view.PasswordText();
    profile.name = m_name;
    profile.user = m_user;
    profile.password = m_password;
    // The data source the application takes on OK is the stored profile's.
    m_chosen = profile.dataSource;
    // Only OnInitDialog and Delete clear this flag again.
    m_modified = true;
}

void ProfileDialogPresenter::OnDeleteProfile()
{
    auto& profiles = m_file.Content().profiles;
    if (!m_selected || *m_selected >= profiles.size())
        return;
    const int answer = m_messages.ShowMessage(u"Are you sure you wish to delete profile\n" + m_name,
                                              IMessageSink::MB_YESNOCANCEL | IMessageSink::MB_ICONQUESTION);
    // No and Cancel both leave the profile alone.
    if (answer != IMessageSink::IDYES)
        return;
    // The entry is blanked rather than erased; the writer skips profiles without a name, so it
    // drops out of the file, and FillProfileList then reloads content and list from the file.
    profiles[*m_selected] = ConnectionProfile{};
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*m_selected));
    m_selected.reset();
    ShowList();
    SaveProfiles();
    FillProfileList();
    m_modified = false;
}

void ProfileDialogPresenter::OnKillFocusProfileName()
{
    const std::u16string name = m_view.NameText();
    if (m_selected && *m_selected < m_lines.size()) {
        // Renaming updates only the list line; the profile takes the name when it is stored.
        m_lines[*m_selected] = name;
        ShowList();
    }
    // A trigger text anywhere in the name, matched with its case as written, reveals the password
    // edit.
    for (const auto trigger : kPasswordTriggers) {
        if (name.find(trigger) != std::u16string::npos) {
            m_view.ShowPasswordEdit();
            break;
        }
    }
}

void ProfileDialogPresenter::OnDblClkProfileList()
{
    // A double click on no line, or on a refused edit, leaves the dialog open.
    if (!m_selected || *m_selected >= m_lines.size() || RefuseUnmatchedPicker() || RefuseOverlongTexts())
        return;
    // Closes after saving without the checks of the settings edits that OnOK makes.
    m_file.Content().defaultProfileName = m_lines[*m_selected];
    if (m_editing) {
        StoreEditedProfile();
        m_editing = false;
    }
    SaveProfiles();
    m_view.EndDialog(true);
}

void ProfileDialogPresenter::OnOK()
{
    const ProfileSettingsTexts settings = m_view.SettingsTexts();
    // "0" gets the range message and "abc" the integer message.
    const auto maxRows = ParseDialogInteger(settings.maxRows);
    // A maximum below 1 would stop every run at its first row.
    if (!maxRows || *maxRows < 1) {
        m_messages.ShowMessage(maxRows ? u"Please enter an integer between 1 and 2147483647."
                                       : u"Please enter an integer.",
                               IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
        m_view.FocusSettingEdit(ProfileSettingEdit::MaxRows);
        return;
    }
    const std::pair<const std::u16string*, ProfileSettingEdit> oneCharacter[] = {
        {&settings.maxHalt, ProfileSettingEdit::MaxHalt}, {&settings.history, ProfileSettingEdit::History}};
    // Halt and history may hold at most one character; synonym and system table are not checked
    // here.
    for (const auto& [text, edit] : oneCharacter) {
        if (text->size() > 1) {
            m_messages.ShowMessage(u"Please enter no more than 1 characters.",
                                   IMessageSink::MB_OK | IMessageSink::MB_ICONEXCLAMATION);
            m_view.FocusSettingEdit(edit);
            return;
        }
    }
    if (RefuseUnmatchedPicker() || RefuseOverlongTexts())
        return;
    // The selected line's text becomes the default profile's name.
    if (m_selected && *m_selected < m_lines.size())
        m_file.Content().defaultProfileName = m_lines[*m_selected];
    if (m_editing) {
        StoreEditedProfile();
        m_editing = false;
    }
    // Result reads these, so they come from the edits even when no profile was stored.
    m_name = m_view.NameText();
    m_user = m_view.UserText();
    m_password = m_view.PasswordText();
    // Taken before saving so the file gets the edited settings.
    TakeSettings(settings, *maxRows);
    SaveProfiles();
    // Saving fills empty values in; the application takes the settings as the edits show them.
    TakeSettings(settings, *maxRows);
    m_view.EndDialog(true);
}

ProfileDialogResult ProfileDialogPresenter::Result() const
{
    const ProfileFileContent& content = m_file.Content();
    return {m_name,          m_user,          m_password,      m_chosen,           content.maxRows,
            content.maxHalt, content.history, content.synonym, content.systemTable};
}

void ProfileDialogPresenter::ShowEntry(std::size_t index)
{
    const auto& profiles = m_file.Content().profiles;
    if (index >= profiles.size())
        return;
    const ConnectionProfile& profile = profiles[index];
    m_name = profile.name;
    m_user = profile.user;
    m_password = profile.password;
    // Showing a profile makes its data source the chosen one, as storing does.
    m_chosen = profile.dataSource;
    m_view.PresetPicker(profile.dataSource);
    m_view.SetNameText(m_name);
    m_view.SetUserText(m_user);
    m_view.SetPasswordText(m_password);
}

void ProfileDialogPresenter::ShowList()
{
    m_view.ShowProfileList(m_lines, m_selected);
}

void ProfileDialogPresenter::ShowSettings()
{
    const ProfileFileContent& content = m_file.Content();
    // Max rows is shown as decimal text; the switches as the content holds them.
    m_view.SetSettingsTexts({Utf8ToWide(std::to_string(content.maxRows)), content.maxHalt, content.history,
                             content.synonym, content.systemTable});
}

void ProfileDialogPresenter::TakeSettings(const ProfileSettingsTexts& texts, std::int32_t maxRows)
{
    ProfileFileContent& content = m_file.Content();
    content.maxRows = maxRows;
    content.maxHalt = texts.maxHalt;
    content.history = texts.history;
    content.synonym = texts.synonym;
    content.systemTable = texts.systemTable;
}

std::optional<std::size_t> ProfileDialogPresenter::FindDefaultLine(std::u16string_view name) const
{
    // Exact matches, ignoring case, win over prefix matches; e.g. default "sales" picks a later
    // line "Sales" over an earlier "Sales East".
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (CompareLoweredNoCase(m_lines[i], name) == 0)
            return i;
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (CompareLoweredNoCase(std::u16string_view(m_lines[i]).substr(0, name.size()), name) == 0)
            return i;
    }
    return std::nullopt;
}

void ProfileDialogPresenter::SaveProfiles()
{
    // A file without profiles and without a header would be written empty and read back with
    // 0 maximum rows; one unnamed entry, which the writer leaves out, keeps the header.
    auto& profiles = m_file.Content().profiles;
    const bool noProfiles = profiles.empty();
    if (noProfiles)
        profiles.emplace_back();
    m_file.SaveProfiles(m_profileFile.Path(), m_unicodeFiles, m_messages);
    // Removed whether or not the save succeeded, so the content again matches what the dialog
    // shows.
    if (noProfiles)
        m_file.Content().profiles.pop_back();
}

} // namespace Zentrova
