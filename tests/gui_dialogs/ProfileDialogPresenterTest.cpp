/*
 * Tests ProfileDialogPresenter against FakeProfileView, whose members hold the field texts, list
 * lines, selected line, enabled mask, focus name and end state. Each test writes a profile file
 * built with Header and Block, calls OnInitDialog to load it, and then changes view members the
 * way typing would before calling handlers in dialog order: selection change, Edit, Add, name
 * kill-focus, OK. Results are read from the view, from Result, from the sink's messages, and by
 * reloading the file as a later start would. Every refused step is also checked to leave the
 * file's bytes unchanged.
 */
#include "app/shell/ProfileDialogPresenter.h"
#include "CommonNonMfcLib/StringUtil.h"
#include "app/shell/ProfileDefaults.h"
#include "tests/gui_dialogs/FakeProfileView.h"
#include "tests/support/TempDir.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Zentrova;
using Dorvex::Test::FakeProfileView;
using Dorvex::Test::ReadBytes;
using Dorvex::Test::RecordingMessageSink;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

constexpr auto k32 = Architecture::Bits32;
constexpr auto k64 = Architecture::Bits64;

// Builds the schema and defaults sections plus the [odbc] heading, with CRLF line ends. The
// settings come out in the view as the texts {"250","N","Y","N","Y"}, in the order max rows, halt,
// history, synonym, system table.
std::string Header(const std::string& defaultProfile)
{
    return "[schema]\r\n\r\n[defaults]\r\nProfile=" + defaultProfile +
           "\r\nHistory=Y\r\nMax_Halt=N\r\nMax_Rows=250\r\nSystemTable=Y\r\nSynonym=N\r\nEncrypt=No\r\n\r\n["
           "odbc]\r\n";
}

// One profile entry, in the order name, DSN, architecture ("32" or "64"), user and password, with
// the password written as given.
std::string Block(const std::string& name, const std::string& dsn, const std::string& arch,
                  const std::string& user, const std::string& password)
{
    return "Profile=" + name + "\r\nODBC=" + dsn + "\r\nDSN Architecture=" + arch + "\r\nUser=" + user +
           "\r\nPassword=" + password + "\r\n";
}

class ProfileDialogTest : public testing::Test
{
protected:
    void Open() { m_presenter.OnInitDialog(); }

    // The file as the next start reads it.
    ProfileFileContent Reread()
    {
        ProfileFile file;
        EXPECT_TRUE(file.LoadProfiles(m_path, m_sink));
        return file.Content();
    }

    TempDir m_dir;
    std::filesystem::path m_path = m_dir / "pellam.ini";
    RecordingMessageSink m_sink;
    FakeProfileView m_view;
    ProfileDialogPresenter m_presenter{m_view, m_sink, m_path, false};
};

TEST_F(ProfileDialogTest, ShowsTheDefaultProfileAndDisablesItsFields)
{
    WriteBytes(m_path, Header("sal") + Block("Other", "OtherDsn", "32", "o", "op") +
                           Block("Sales", "SalesDsn", "64", "reader", "pw"));
    Open();
    EXPECT_EQ(m_view.lines, (std::vector<std::u16string>{u"Other", u"Sales"}));
    EXPECT_EQ(m_view.selected, 1u) << "the first name that begins with the default name, ignoring case";
    EXPECT_EQ(m_view.name, u"Sales");
    EXPECT_EQ(m_view.user, u"reader");
    EXPECT_EQ(m_view.password, u"pw");
    EXPECT_EQ(m_view.picker, (OdbcDsnPickerDsn{u"SalesDsn", u"", k64}));
    EXPECT_EQ(m_view.settings, (ProfileSettingsTexts{u"250", u"N", u"Y", u"N", u"Y"}));
    // enabled is a bit mask. Before Edit, only the name field is enabled.
    EXPECT_EQ(m_view.enabled, unsigned{kProfileNameField});
    EXPECT_FALSE(m_view.passwordShown);

    // Selecting another line refills the fields from that profile, and its "32" is read as the
    // 32-bit architecture.
    m_presenter.OnSelChangeProfileList(0);
    EXPECT_EQ(m_view.name, u"Other");
    EXPECT_EQ(m_view.picker, (OdbcDsnPickerDsn{u"OtherDsn", u"", k32}));
}

TEST_F(ProfileDialogTest, FileWithoutProfilesShowsThePlaceholder)
{
    // A file with no profiles shows one placeholder line, with "Unknown" as both user and DSN and
    // a 32-bit architecture.
    WriteBytes(m_path, Header(""));
    Open();
    EXPECT_EQ(m_view.lines, (std::vector<std::u16string>{u"Default Connection. Please edit."}));
    EXPECT_EQ(m_view.selected, 0u);
    EXPECT_EQ(m_view.user, u"Unknown");
    EXPECT_EQ(m_view.picker, (OdbcDsnPickerDsn{u"Unknown", u"", k32}));
}

// OK on the empty list of a missing file used to write an empty file, which every later start
// read with 0 maximum rows, so each query stopped at its first row.
TEST_F(ProfileDialogTest, OkWithoutAnyProfileKeepsTheSettings)
{
    // The file does not exist, so the list is empty and the settings show the built-in defaults,
    // with 100 rows.
    Open();
    EXPECT_TRUE(m_view.lines.empty());
    EXPECT_EQ(m_view.settings, (ProfileSettingsTexts{u"100", u"N", u"Y", u"N", u"Y"}));
    m_presenter.OnOK();
    EXPECT_EQ(m_view.ended, true);
    EXPECT_EQ(m_presenter.Result().maxRows, 100);

    ConnectionSettings settings;
    ProfileDirectory directory;
    // Reading the file back gives the default settings and an empty profile directory.
    ASSERT_TRUE(LoadProfileDefaults(m_path, PasswordCipher(), m_sink, settings, directory));
    EXPECT_EQ(settings.maximumRows, 100);
    EXPECT_TRUE(settings.history);
    EXPECT_TRUE(settings.systemTables);
    EXPECT_FALSE(settings.haltAtMaximum);
    EXPECT_TRUE(directory.empty());
    EXPECT_TRUE(m_sink.messages.empty());
}

TEST_F(ProfileDialogTest, AddedProfileStartsWithoutThePreviousPassword)
{
    WriteBytes(m_path, Header("Sales") + Block("Sales", "SalesDsn", "64", "reader", "secret"));
    Open();
    // Add appends "New Connection Profile", selects it and starts editing. It empties the name and
    // password, resets the settings to their defaults and puts the focus on the name.
    m_presenter.OnAddProfile();
    EXPECT_TRUE(m_presenter.IsEditing());
    EXPECT_EQ(m_view.lines.back(), u"New Connection Profile");
    EXPECT_EQ(m_view.selected, 1u);
    EXPECT_EQ(m_view.name, u"");
    EXPECT_EQ(m_view.password, u"") << "the password edit does not keep the previous profile's";
    EXPECT_EQ(m_view.user, u"reader") << "user and data source stay as shown";
    EXPECT_EQ(m_view.settings, (ProfileSettingsTexts{u"100", u"N", u"Y", u"N", u"Y"}));
    EXPECT_EQ(m_view.focus, u"name");

    m_view.name = u"Copy";
    // The name's kill-focus stores "Copy". OK then writes it as the second profile and the
    // default, with the reset maximum of 100.
    m_presenter.OnKillFocusProfileName();
    m_presenter.OnOK();
    const ProfileFileContent content = Reread();
    ASSERT_EQ(content.profiles.size(), 2u);
    EXPECT_EQ(content.profiles[1].name, u"Copy");
    EXPECT_EQ(content.profiles[1].user, u"reader");
    EXPECT_EQ(content.profiles[1].dataSource, (OdbcDsnPickerDsn{u"SalesDsn", u"", k64}));
    EXPECT_EQ(content.profiles[1].password, u"");
    EXPECT_EQ(content.profiles[0].password, u"secret");
    EXPECT_EQ(content.defaultProfileName, u"Copy");
    EXPECT_EQ(content.maxRows, 100);
}

TEST_F(ProfileDialogTest, EditStoresOnSelectionChangeAndOkTakesTheStoredProfile)
{
    WriteBytes(m_path,
               Header("A") + Block("A", "DsnA", "64", "ua", "pa") + Block("B", "DsnB", "64", "ub", "pb"));
    Open();
    m_presenter.OnSelChangeProfileList(1);
    // Edit enables all four profile fields.
    m_presenter.OnEditProfile();
    EXPECT_EQ(m_view.enabled,
              unsigned{kProfileNameField | kProfileUserField | kProfilePasswordField | kProfilePickerField});
    m_view.name = u"B2";
    m_presenter.OnKillFocusProfileName();
    m_view.user = u"ub2";
    m_view.password = u"pb2";
    // The driver description set here is not kept: both the result and the file show it empty.
    m_view.picker = OdbcDsnPickerDsn{u"Lite", u"SQLite3", k32};
    // Moving to another line while editing stores the edited profile and ends editing. The
    // presenter becomes modified, but the file is not yet written.
    m_presenter.OnSelChangeProfileList(0);
    EXPECT_FALSE(m_presenter.IsEditing());
    EXPECT_EQ(m_view.enabled, 0u);
    EXPECT_EQ(m_view.name, u"A");
    EXPECT_TRUE(m_presenter.IsModified());

    m_presenter.OnSelChangeProfileList(1);
    EXPECT_EQ(m_view.name, u"B2");
    m_presenter.OnEditProfile();
    m_view.user = u"ub3";
    // " 42 " is accepted as 42 once the spaces are trimmed, and "n" is kept lower case.
    m_view.settings.maxRows = u" 42 ";
    m_view.settings.history = u"n";
    m_presenter.OnOK();
    EXPECT_EQ(m_view.ended, true);

    const ProfileDialogResult result = m_presenter.Result();
    EXPECT_EQ(result.profileName, u"B2");
    EXPECT_EQ(result.user, u"ub3");
    EXPECT_EQ(result.password, u"pb2");
    EXPECT_EQ(result.dataSource, (OdbcDsnPickerDsn{u"Lite", u"", k32}));
    EXPECT_EQ(result.maxRows, 42);
    EXPECT_EQ(result.history, u"n");

    const ProfileFileContent content = Reread();
    ASSERT_EQ(content.profiles.size(), 2u);
    EXPECT_EQ(content.defaultProfileName, u"B2");
    EXPECT_EQ(content.profiles[1].name, u"B2");
    EXPECT_EQ(content.profiles[1].user, u"ub3");
    EXPECT_EQ(content.profiles[1].password, u"pb2");
    EXPECT_EQ(content.profiles[1].dataSource, (OdbcDsnPickerDsn{u"Lite", u"", k32}));
    EXPECT_EQ(content.maxRows, 42);
    EXPECT_EQ(content.history, u"n");
}

TEST_F(ProfileDialogTest, RenamingWithoutEditChangesOnlyTheListLine)
{
    WriteBytes(m_path, Header("A") + Block("A", "DsnA", "64", "ua", "pa"));
    Open();
    // Without Edit, a new name renames only the list line and becomes the saved default name,
    // while the stored profile stays "A".
    m_view.name = u"Renamed";
    m_presenter.OnKillFocusProfileName();
    EXPECT_EQ(m_view.lines, (std::vector<std::u16string>{u"Renamed"}));
    EXPECT_EQ(m_view.selected, 0u);
    m_presenter.OnOK();
    const ProfileFileContent content = Reread();
    EXPECT_EQ(content.defaultProfileName, u"Renamed");
    ASSERT_EQ(content.profiles.size(), 1u);
    EXPECT_EQ(content.profiles[0].name, u"A");
}

TEST_F(ProfileDialogTest, TriggerTextsShowThePasswordEdit)
{
    const struct
    {
        std::u16string name;
        bool shown;
    } cases[] = {{u"Sales", false}, {u"Sales Passwrd", true}, {u"xPWDx", true}, {u"pwd", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        FakeProfileView view;
        // Each case uses a fresh view and presenter on a file that is missing.
        ProfileDialogPresenter presenter(view, m_sink, m_path, false);
        presenter.OnInitDialog();
        view.name = c.name;
        presenter.OnKillFocusProfileName();
        EXPECT_EQ(view.passwordShown, c.shown);
    }
}

TEST_F(ProfileDialogTest, DeleteAsksAndSavesAtOnce)
{
    WriteBytes(m_path,
               Header("A") + Block("A", "DsnA", "64", "ua", "pa") + Block("B", "DsnB", "64", "ub", "pb"));
    Open();
    m_presenter.OnSelChangeProfileList(1);
    // The first delete question is answered No, so both the file and the list keep two profiles.
    m_sink.answers = {IMessageSink::IDNO};
    m_presenter.OnDeleteProfile();
    EXPECT_EQ(Reread().profiles.size(), 2u);
    EXPECT_EQ(m_view.lines.size(), 2u);

    m_presenter.OnDeleteProfile();
    ASSERT_EQ(m_sink.messages.size(), 2u);
    // The question names the profile after a line break. The deletion is written at once, so the
    // presenter is not left modified.
    EXPECT_EQ(m_sink.messages[1].text, u"Are you sure you wish to delete profile\nB");
    EXPECT_EQ(m_sink.messages[1].style,
              unsigned{IMessageSink::MB_YESNOCANCEL | IMessageSink::MB_ICONQUESTION});
    const ProfileFileContent content = Reread();
    ASSERT_EQ(content.profiles.size(), 1u);
    EXPECT_EQ(content.profiles[0].name, u"A");
    EXPECT_EQ(m_view.lines, (std::vector<std::u16string>{u"A"}));
    EXPECT_EQ(m_view.selected, 0u);
    EXPECT_FALSE(m_presenter.IsModified());
}

TEST_F(ProfileDialogTest, DeletingTheLastProfileKeepsTheHeader)
{
    WriteBytes(m_path, Header("A") + Block("A", "DsnA", "64", "ua", "pa"));
    Open();
    // Deleting the only profile brings back the placeholder line. The file keeps its header
    // settings, so the maximum stays 250.
    m_presenter.OnDeleteProfile();
    EXPECT_EQ(m_view.lines, (std::vector<std::u16string>{u"Default Connection. Please edit."}));
    const ProfileFileContent content = Reread();
    EXPECT_TRUE(content.profiles.empty());
    EXPECT_EQ(content.maxRows, 250);
}

// Neither Add on a full table nor Delete or Edit without a selected line may step outside the
// table of 64 profiles.
TEST_F(ProfileDialogTest, FullTableAndNoSelectionAreRefusedHarmlessly)
{
    // On a missing file no line is selected, so Delete and Edit do nothing, show no message and
    // create no file.
    Open();
    m_presenter.OnDeleteProfile();
    m_presenter.OnEditProfile();
    EXPECT_TRUE(m_sink.messages.empty());
    EXPECT_FALSE(m_presenter.IsEditing());
    EXPECT_FALSE(std::filesystem::exists(m_path));

    std::string text = Header("P0");
    // Profiles P0 to P63 make a full table of 64.
    for (int i = 0; i < 64; ++i)
        text += Block("P" + std::to_string(i), "D", "64", "u", "p");
    WriteBytes(m_path, text);
    FakeProfileView view;
    ProfileDialogPresenter presenter(view, m_sink, m_path, false);
    presenter.OnInitDialog();
    ASSERT_EQ(view.lines.size(), 64u);
    // P0 is being edited under a new name when Add is refused with a message. Editing continues,
    // so OK writes "Edited" in P0's place and P63 stays last.
    presenter.OnEditProfile();
    view.name = u"Edited";
    presenter.OnAddProfile();
    ASSERT_EQ(m_sink.Texts(), (std::vector<std::u16string>{u"Too many Profiles. Max of 63"}));
    EXPECT_EQ(view.lines.size(), 64u);
    EXPECT_TRUE(presenter.IsEditing()) << "the profile being edited stays in the fields";
    presenter.OnOK();
    const ProfileFileContent content = Reread();
    ASSERT_EQ(content.profiles.size(), 64u);
    EXPECT_EQ(content.profiles[0].name, u"Edited");
    EXPECT_EQ(content.profiles[63].name, u"P63");
}

TEST_F(ProfileDialogTest, DoubleClickSavesWithoutReadingTheSettingEdits)
{
    WriteBytes(m_path,
               Header("A") + Block("A", "DsnA", "64", "ua", "pa") + Block("B", "DsnB", "32", "ub", "pb"));
    Open();
    m_presenter.OnSelChangeProfileList(1);
    // The double click ignores the changed max-rows text. It saves the file's 250 and makes B the
    // default.
    m_view.settings.maxRows = u"7";
    m_presenter.OnDblClkProfileList();
    EXPECT_EQ(m_view.ended, true);
    const ProfileDialogResult result = m_presenter.Result();
    EXPECT_EQ(result.profileName, u"B");
    EXPECT_EQ(result.dataSource, (OdbcDsnPickerDsn{u"DsnB", u"", k32}));
    EXPECT_EQ(result.maxRows, 250);
    const ProfileFileContent content = Reread();
    EXPECT_EQ(content.defaultProfileName, u"B");
    EXPECT_EQ(content.maxRows, 250);
}

TEST_F(ProfileDialogTest, OkRefusesANonNumericMaximumOrOneBelowOneBeforeWriting)
{
    WriteBytes(m_path, Header("A") + Block("A", "DsnA", "64", "ua", "pa"));
    const std::string before = ReadBytes(m_path);
    Open();
    const std::u16string notANumber = u"Please enter an integer.";
    const std::u16string belowOne = u"Please enter an integer between 1 and 2147483647.";
    // Texts that do not parse as an int get the integer message: empty, "12x", a lone minus, and a
    // number beyond int range. Parsed values below 1 get the range message, with spaces trimmed,
    // as " -5 " shows.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", notANumber}, {u"12x", notANumber}, {u"-", notANumber}, {u"99999999999", notANumber},
        {u"0", belowOne},  {u" -5 ", belowOne},
    };
    for (const auto& [text, refusal] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        m_view.settings.maxRows = text;
        m_view.focus.clear();
        // Each refusal keeps the dialog open, moves the focus to the max-rows edit and leaves the
        // file unchanged.
        m_presenter.OnOK();
        EXPECT_FALSE(m_view.ended);
        EXPECT_EQ(m_view.focus, u"maxRows");
        EXPECT_EQ(m_sink.Texts().back(), refusal);
        EXPECT_EQ(ReadBytes(m_path), before);
    }
}

TEST_F(ProfileDialogTest, OkRefusesMoreThanOneCharacterOnlyInHaltAndHistory)
{
    WriteBytes(m_path, Header("A") + Block("A", "DsnA", "64", "ua", "pa"));
    const std::string before = ReadBytes(m_path);
    Open();
    struct Case
    {
        const char* name;
        ProfileSettingsTexts texts;
        const char16_t* refusedEdit; // null: accepted
    };
    const Case cases[] = {
        {"long halt", {u"5", u"Yes", u"Y", u"N", u"Y"}, u"maxHalt"},
        {"long history", {u"5", u"N", u"No", u"N", u"Y"}, u"history"},
        {"both long: halt first", {u"5", u"No", u"No", u"N", u"Y"}, u"maxHalt"},
        {"long synonym and system tables kept", {u"5", u"Y", u"", u"Yes", u"Nope"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_view.settings = c.texts;
        m_view.focus.clear();
        // ended is reset so each case sees only whether its own OK ended the dialog.
        m_view.ended.reset();
        m_presenter.OnOK();
        if (c.refusedEdit) {
            EXPECT_FALSE(m_view.ended);
            EXPECT_EQ(m_view.focus, c.refusedEdit);
            EXPECT_EQ(m_sink.Texts().back(), u"Please enter no more than 1 characters.");
            EXPECT_EQ(ReadBytes(m_path), before);
        } else {
            EXPECT_EQ(m_view.ended, true);
            const ProfileFileContent content = Reread();
            EXPECT_EQ(content.maxHalt, u"Y");
            EXPECT_EQ(content.history, u"Y") << "an empty text is filled in";
            EXPECT_EQ(content.synonym, u"Yes");
            EXPECT_EQ(content.systemTable, u"Nope");
        }
    }
}

// The list opens on the profile named like the default, ignoring case, before one whose name
// only begins so; OK without a change then keeps the default.
TEST_F(ProfileDialogTest, OpensOnTheProfileNamedLikeTheDefaultBeforeOneThatBeginsSo)
{
    const struct
    {
        const char* defaultName;
        std::vector<std::string> names;
        std::size_t selected;
    } cases[] = {
        {"prod", {"production", "prod"}, 1},
        {"PROD", {"production", "other", "Prod"}, 2},
        {"pro", {"other", "production", "prod"}, 1},
        {"x", {"a", "b"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultName);
        std::string blocks;
        for (const auto& name : c.names)
            blocks += Block(name, name + "Dsn", "64", name + "User", name + "Pw");
        WriteBytes(m_path, Header(c.defaultName) + blocks);
        FakeProfileView view;
        ProfileDialogPresenter presenter{view, m_sink, m_path, false};
        presenter.OnInitDialog();
        EXPECT_EQ(view.selected, c.selected);
    }

    WriteBytes(m_path, Header("prod") + Block("production", "BigDsn", "64", "big", "bigpw") +
                           Block("prod", "ProdDsn", "64", "reader", "pw"));
    Open();
    m_presenter.OnOK();
    EXPECT_EQ(m_view.ended, true);
    const ProfileDialogResult result = m_presenter.Result();
    EXPECT_EQ(result.profileName, u"prod");
    EXPECT_EQ(result.dataSource, (OdbcDsnPickerDsn{u"ProdDsn", u"", k64}));
    EXPECT_EQ(result.user, u"reader");
    EXPECT_EQ(Reread().defaultProfileName, u"prod");
}

// Name, user and password typed longer than 63 characters are refused by every step that
// would store them; longer ones read from the file stay as they are.
TEST_F(ProfileDialogTest, TextsTypedOverTheLimitAreRefusedAndTextsFromTheFileKept)
{
    // The name (80 characters) and the password (260 characters) come from the file, over the
    // 63-character limit for typed text.
    const std::string longName(80, 'n');
    const std::string longPassword(260, 'p');
    WriteBytes(m_path, Header(longName) + Block(longName, "DsnA", "64", "ua", longPassword) +
                           Block("B", "DsnB", "64", "ub", "pb"));
    const std::string before = ReadBytes(m_path);
    Open();
    ASSERT_EQ(m_view.selected, 0u);
    const std::u16string refusal = u"Please enter no more than 63 characters.";

    // Without Edit a name typed still renames the list line, which OK and a double click take.
    m_view.name = std::u16string(64, u'x');
    m_presenter.OnKillFocusProfileName();
    // Calls OK and the double click in turn through member-function pointers.
    for (const auto step : {&ProfileDialogPresenter::OnOK, &ProfileDialogPresenter::OnDblClkProfileList}) {
        m_sink.messages.clear();
        (m_presenter.*step)();
        EXPECT_FALSE(m_view.ended);
        EXPECT_EQ(m_view.focus, u"name");
        ASSERT_FALSE(m_sink.Texts().empty());
        EXPECT_EQ(m_sink.Texts().back(), refusal);
        EXPECT_EQ(ReadBytes(m_path), before);
    }
    // Setting the name back to the file's long name lets Edit start without having typed an
    // over-long name.
    m_view.name = Utf8ToWide(longName);
    m_presenter.OnKillFocusProfileName();
    m_presenter.OnEditProfile();

    const std::pair<std::u16string FakeProfileView::*, const char16_t*> fields[] = {
        {&FakeProfileView::name, u"name"},
        {&FakeProfileView::user, u"user"},
        {&FakeProfileView::password, u"password"}};
    for (const auto& [field, focus] : fields) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(focus)));
        const std::u16string shown = m_view.*field;
        m_view.*field = std::u16string(64, u'x');
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"OK",
             [&] {
                 m_presenter.OnOK();
             }},
            {"another line",
             [&] {
                 m_presenter.OnSelChangeProfileList(1);
             }},
            {"Add",
             [&] {
                 m_presenter.OnAddProfile();
             }},
            {"double click",
             [&] {
                 m_presenter.OnDblClkProfileList();
             }},
        };
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(name);
            m_view.focus.clear();
            m_sink.messages.clear();
            step();
            EXPECT_FALSE(m_view.ended);
            EXPECT_EQ(m_view.focus, focus);
            ASSERT_FALSE(m_sink.Texts().empty());
            EXPECT_EQ(m_sink.Texts().back(), refusal);
            EXPECT_EQ(m_view.selected, 0u);
            EXPECT_TRUE(m_presenter.IsEditing());
            EXPECT_EQ(ReadBytes(m_path), before);
        }
        m_view.*field = shown;
    }

    // 63 characters is accepted. The long name and password from the file pass through unchanged,
    // since they were not typed.
    m_view.user = std::u16string(63, u'u');
    m_presenter.OnOK();
    EXPECT_EQ(m_view.ended, true);
    const ProfileDialogResult result = m_presenter.Result();
    EXPECT_EQ(result.profileName, Utf8ToWide(longName));
    EXPECT_EQ(result.password, Utf8ToWide(longPassword));
    const ProfileFileContent content = Reread();
    EXPECT_EQ(content.defaultProfileName, Utf8ToWide(longName));
    EXPECT_EQ(content.profiles[0].name, Utf8ToWide(longName));
    EXPECT_EQ(content.profiles[0].user, std::u16string(63, u'u'));
    EXPECT_EQ(content.profiles[0].password, Utf8ToWide(longPassword));
}

TEST(ProfileChoice, OptionsChoiceTakesTheProfile)
{
    ConnectionSettings settings;
    settings.append = false;
    settings.skipLogon = true;
    // From the checks, the fields are: name, user, password, no data source, five rows, then the
    // halt, history, synonym and system-table texts.
    TakeProfileChoice({u"Sales", u"u", u"p", std::nullopt, 5, u"y", u"Yes", u"Y", u"N"}, settings);
    EXPECT_EQ(settings.profileName, u"Sales");
    // Having no data source gives an empty 32-bit one.
    EXPECT_EQ(settings.dataSource, (OdbcDsnPickerDsn{u"", u"", k32}));
    EXPECT_EQ(settings.dataSource.name, u"");
    EXPECT_EQ(settings.user, u"u");
    EXPECT_EQ(settings.password, u"p");
    EXPECT_EQ(settings.maximumRows, 5);
    EXPECT_TRUE(settings.haltAtMaximum);
    EXPECT_FALSE(settings.history) << "only \"Y\" or \"y\" is yes";
    EXPECT_TRUE(settings.synonyms);
    EXPECT_FALSE(settings.systemTables);
    // append and skipLogon are not part of the choice and keep their earlier values.
    EXPECT_FALSE(settings.append);
    EXPECT_TRUE(settings.skipLogon);
}

} // namespace
