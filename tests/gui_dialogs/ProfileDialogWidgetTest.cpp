/*
 * Drives the connection-profile dialog through real mouse and key events, checking both what it
 * shows and what it writes to the profile file. The fixture writes a two-profile INI file and
 * opens a CProfile on it. Tests find child widgets by object names equal to their control ids. A
 * SQLite data source registered once for the suite gives the picker a name to match. After OK,
 * tests reread the file with LoadProfileDefaults or ProfileFile to see what the application would
 * load at its next start. Two standalone tests build their own file and dialog to cover values
 * longer than the edit limits.
 */
#include "CommonNonMfcLib/StringUtil.h"
#include "app/logon/CProfile.h"
#include "app/shell/ProfileDefaults.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TempDir.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;
using Dorvex::Test::RecordingMessageSink;
using Dorvex::Test::TempDir;
using Dorvex::Test::WriteBytes;

namespace {

constexpr auto k64 = Architecture::Bits64;

class ProfileDialogWidgetTest : public testing::Test
{
protected:
    // Runs once before the suite's first test. It registers "GuiProfileLite", backed by profile.db
    // in the test data directory, so tests that type "guiprofile" into the picker have a data
    // source to match and expect to see "GuiProfileLite (64-bit)".
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("GuiProfileLite", config.DataDirectory() / "profile.db");
    }

    void SetUp() override
    {
        // Default profile First with Max_Rows=300, then two profiles in [odbc], each a run of
        // Profile, ODBC, DSN Architecture, User and Password keys. First is 64-bit with user one;
        // Second is 32-bit with user two. Every test starts from these bytes.
        WriteBytes(
            m_path,
            "[schema]\r\n\r\n[defaults]\r\nProfile=First\r\nHistory=Y\r\nMax_Halt=N\r\nMax_Rows=300\r\n"
            "SystemTable=Y\r\nSynonym=N\r\nEncrypt=No\r\n\r\n[odbc]\r\n"
            "Profile=First\r\nODBC=FirstDsn\r\nDSN Architecture=64\r\nUser=one\r\nPassword=pw1\r\n"
            "Profile=Second\r\nODBC=SecondDsn\r\nDSN Architecture=32\r\nUser=two\r\nPassword=pw2\r\n");
        // open() shows the dialog without blocking, so the test body can keep sending events;
        // waiting for exposure lets clicks and focus changes reach real on-screen widgets.
        m_dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
        QCoreApplication::processEvents();
    }

    // Controls are named by their decimal control id; the picker's text edit is the one lookup by
    // the fixed name "dsnEdit".
    QLineEdit* Edit(int id) { return m_dialog.findChild<QLineEdit*>(QString::number(id)); }
    QLineEdit* PickerEdit() { return m_dialog.findChild<QLineEdit*>(QStringLiteral("dsnEdit")); }
    QListWidget* List()
    {
        return m_dialog.findChild<QListWidget*>(QString::number(CProfile::IDC_PROFILE_LIST));
    }
    void Click(int id)
    {
        QTest::mouseClick(m_dialog.findChild<QPushButton*>(QString::number(id)), Qt::LeftButton);
    }
    // The OK button is found by its text, not by an id name, and every button with that text is
    // clicked.
    void ClickOk()
    {
        for (auto* button : m_dialog.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // Clicks the centre of the row's rectangle in the viewport, so selection goes through the same
    // mouse path a user takes rather than setCurrentRow.
    void ClickLine(int row)
    {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(List()->item(row)).center());
    }
    QStringList Lines()
    {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i)
            lines << List()->item(i)->text();
        return lines;
    }
    // The profile file as the application reads it at its next start.
    ProfileDirectory ReadBack(ConnectionSettings& settings)
    {
        ProfileDirectory directory;
        // EXPECT rather than ASSERT because the helper must return a value; a failed load still
        // fails the test and returns an empty directory.
        EXPECT_TRUE(LoadProfileDefaults(m_path, PasswordCipher(), m_sink, settings, directory));
        return directory;
    }

    TempDir m_dir;
    // Members initialize in declaration order, so m_path exists before m_dialog uses it; the
    // dialog itself is built before SetUp writes the file.
    std::filesystem::path m_path = m_dir / "pellam.ini";
    RecordingMessageSink m_sink;
    CProfile m_dialog{m_path, false, PasswordCipher(), m_sink};
};

// Checks the opening state. Lines appear in file order with the default profile selected. Name is
// editable, user and picker stay read-only until Edit, and the password edit is hidden.
TEST_F(ProfileDialogWidgetTest, OpensOnTheDefaultProfile)
{
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Connection Profile"));
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(Edit(CProfile::IDC_PROFILE_NAME)->text(), QStringLiteral("First"));
    EXPECT_EQ(PickerEdit()->text(), QStringLiteral("FirstDsn (64-bit)"));
    EXPECT_EQ(Edit(CProfile::IDC_MAX_ROWS)->text(), QStringLiteral("300"));
    EXPECT_TRUE(Edit(CProfile::IDC_PROFILE_NAME)->isEnabled());
    EXPECT_FALSE(Edit(CProfile::IDC_USER)->isEnabled());
    EXPECT_FALSE(PickerEdit()->isEnabled());
    EXPECT_FALSE(Edit(CProfile::IDC_PASSWORD)->isVisible());
    EXPECT_EQ(m_dialog.palette().color(QPalette::Window), QColor(231, 231, 214));
}

// Add appends a line at row 2 and focuses the name edit. The user is carried over from First but
// the password is blank. Typing then leaving the name edit renames the line. OK saves a third
// profile and makes it the default.
TEST_F(ProfileDialogWidgetTest, AddsAProfileThatTheApplicationReadsBack)
{
    Click(CProfile::IDC_ADD);
    EXPECT_EQ(Lines().back(), QStringLiteral("New Connection Profile"));
    EXPECT_EQ(List()->currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), Edit(CProfile::IDC_PROFILE_NAME));
    EXPECT_EQ(Edit(CProfile::IDC_PASSWORD)->text(), QString()) << "not the previous profile's password";
    EXPECT_EQ(Edit(CProfile::IDC_USER)->text(), QStringLiteral("one"));

    QTest::keyClicks(Edit(CProfile::IDC_PROFILE_NAME), QStringLiteral("Lite"));
    PickerEdit()->setFocus();
    EXPECT_EQ(Lines().back(), QStringLiteral("Lite")) << "leaving the name renames the list line";
    PickerEdit()->selectAll();
    // Typing a lowercase prefix into the cleared picker makes it display the matching registered
    // source with its architecture.
    QTest::keyClicks(PickerEdit(), QStringLiteral("guiprofile"));
    EXPECT_EQ(PickerEdit()->text(), QStringLiteral("GuiProfileLite (64-bit)"));
    Edit(CProfile::IDC_USER)->setText(QStringLiteral("me"));
    ClickOk();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);

    const ProfileDialogResult result = m_dialog.Result();
    EXPECT_EQ(result.profileName, u"Lite");
    EXPECT_EQ(result.user, u"me");
    EXPECT_EQ(result.password, u"");
    ASSERT_TRUE(result.dataSource);
    EXPECT_EQ(*result.dataSource, (OdbcDsnPickerDsn{u"GuiProfileLite", u"", k64}));
    // The new profile gets 100 maximum rows, not the 300 stored as the file's default.
    EXPECT_EQ(result.maxRows, 100);

    ConnectionSettings settings;
    const ProfileDirectory directory = ReadBack(settings);
    EXPECT_EQ(settings.profileName, u"Lite");
    EXPECT_EQ(settings.dataSource, (OdbcDsnPickerDsn{u"GuiProfileLite", u"", k64}));
    EXPECT_EQ(settings.user, u"me");
    EXPECT_EQ(settings.password, u"");
    EXPECT_EQ(settings.maximumRows, 100);
    // Saving the new profile leaves the existing ones intact; First still reads back with its
    // original password.
    ASSERT_EQ(directory.size(), 3u);
    EXPECT_EQ(directory[0].password, u"pw1");
}

TEST_F(ProfileDialogWidgetTest, EnterInTheNameEditTakesTheTypedName)
{
    // The focus never leaves the name edit: OK through the default button still takes the name.
    Click(CProfile::IDC_ADD);
    QTest::keyClicks(Edit(CProfile::IDC_PROFILE_NAME), QStringLiteral("Typed"));
    // Return reaches the default OK button. ProfileFile then shows the typed name both as the
    // default and as the third stored profile.
    QTest::keyClick(Edit(CProfile::IDC_PROFILE_NAME), Qt::Key_Return);
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog.Result().profileName, u"Typed");
    ProfileFile file;
    ASSERT_TRUE(file.LoadProfiles(m_path, m_sink));
    EXPECT_EQ(file.Content().defaultProfileName, u"Typed");
    ASSERT_EQ(file.Content().profiles.size(), 3u);
    EXPECT_EQ(file.Content().profiles[2].name, u"Typed");
}

// Selecting Second shows its user. Edit unlocks its fields. A name containing "PWD" reveals the
// password edit holding pw2. Clicking First keeps the edits to Second and locks the fields again.
// OK leaves First, the selected line, as the default.
TEST_F(ProfileDialogWidgetTest, EditsAndRenamesAProfile)
{
    ClickLine(1);
    EXPECT_EQ(Edit(CProfile::IDC_USER)->text(), QStringLiteral("two"));
    Click(CProfile::IDC_EDIT);
    EXPECT_TRUE(Edit(CProfile::IDC_USER)->isEnabled());
    EXPECT_TRUE(PickerEdit()->isEnabled());
    Edit(CProfile::IDC_PROFILE_NAME)->setFocus();
    Edit(CProfile::IDC_PROFILE_NAME)->setText(QStringLiteral("Second PWD"));
    Edit(CProfile::IDC_USER)->setFocus();
    EXPECT_TRUE(Edit(CProfile::IDC_PASSWORD)->isVisible()) << "a trigger text shows the password edit";
    EXPECT_EQ(Edit(CProfile::IDC_PASSWORD)->text(), QStringLiteral("pw2"));
    Edit(CProfile::IDC_USER)->setText(QStringLiteral("deux"));
    Edit(CProfile::IDC_PASSWORD)->setText(QStringLiteral("new"));
    ClickLine(0);
    EXPECT_FALSE(Edit(CProfile::IDC_USER)->isEnabled());
    EXPECT_EQ(Edit(CProfile::IDC_USER)->text(), QStringLiteral("one"));
    ClickOk();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);

    ConnectionSettings settings;
    const ProfileDirectory directory = ReadBack(settings);
    EXPECT_EQ(settings.profileName, u"First");
    ASSERT_EQ(directory.size(), 2u);
    EXPECT_EQ(directory[1].user, u"deux");
    EXPECT_EQ(directory[1].password, u"new");
    ProfileFile file;
    ASSERT_TRUE(file.LoadProfiles(m_path, m_sink));
    // The rename is only visible through ProfileFile; LoadProfileDefaults is used above for the
    // user and password.
    EXPECT_EQ(file.Content().profiles[1].name, u"Second PWD");
}

// A data-source name typed into the picker that matches none keeps the picker's previous
// selection: every step that would store the profile says so and stores nothing.
TEST_F(ProfileDialogWidgetTest, AnUnmatchedDataSourceNameIsRefusedAndNothingStored)
{
    // A byte snapshot of the file, compared after every refused step to prove nothing was written.
    const std::string before = Dorvex::Test::ReadBytes(m_path);
    Click(CProfile::IDC_EDIT);
    Edit(CProfile::IDC_USER)->setText(QStringLiteral("changed"));
    // Each step would store the current profile; all four run against each typed text in turn.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"OK",
         [this] {
             ClickOk();
         }},
        {"another line",
         [this] {
             ClickLine(1);
         }},
        {"Add",
         [this] {
             Click(CProfile::IDC_ADD);
         }},
        {"double click",
         [this] {
             // The signal is emitted directly, standing in for a real double click on row 0.
             emit List()->itemDoubleClicked(List()->item(0));
         }},
    };
    // A typed text that matches nothing is named in the refusal; an empty text gets only the
    // generic request.
    const std::pair<const char*, std::u16string> typings[] = {
        {"zz", u"No data source matches \"zz\". Please select a connection"},
        {"", u"Please select a connection"},
    };
    for (const auto& [typed, refusal] : typings) {
        // Select-all then Delete empties the picker first, so the "" case leaves it empty; typing
        // "" adds nothing.
        PickerEdit()->selectAll();
        QTest::keyClick(PickerEdit(), Qt::Key_Delete);
        QTest::keyClicks(PickerEdit(), QString::fromLatin1(typed));
        ASSERT_EQ(PickerEdit()->text(), QString::fromLatin1(typed));
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(std::string(typed) + ": " + name);
            // Cleared before each step so back() is the message this step produced.
            m_sink.messages.clear();
            step();
            ASSERT_FALSE(m_sink.Texts().empty());
            EXPECT_EQ(m_sink.Texts().back(), refusal);
            EXPECT_TRUE(m_dialog.isVisible());
            // After a refusal the selection stays on row 0. Add has appended no line, and the file
            // bytes are unchanged.
            EXPECT_EQ(List()->currentRow(), 0);
            EXPECT_EQ(Lines(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
            EXPECT_EQ(Dorvex::Test::ReadBytes(m_path), before);
        }
    }
    // A name that matches is taken.
    PickerEdit()->selectAll();
    QTest::keyClicks(PickerEdit(), QStringLiteral("guiprofile"));
    m_sink.messages.clear();
    ClickOk();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(m_sink.Texts().empty());
    ConnectionSettings settings;
    const ProfileDirectory directory = ReadBack(settings);
    ASSERT_EQ(directory.size(), 2u);
    EXPECT_EQ(directory[0].dataSource.name, u"GuiProfileLite");
    // The user changed before all the refusals is still stored once OK finally succeeds.
    EXPECT_EQ(directory[0].user, u"changed");
}

// Delete records the confirmation text and removes First from the list and the file at once.
// Escape then rejects the dialog, yet the reread file holds only Second.
TEST_F(ProfileDialogWidgetTest, DeleteWritesAtOnceEvenWhenCancelled)
{
    ClickLine(0);
    Click(CProfile::IDC_DELETE);
    ASSERT_EQ(m_sink.Texts(),
              (std::vector<std::u16string>{u"Are you sure you wish to delete profile\nFirst"}));
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("Second")}));
    QTest::keyClick(&m_dialog, Qt::Key_Escape);
    EXPECT_EQ(m_dialog.result(), QDialog::Rejected);
    ConnectionSettings settings;
    const ProfileDirectory directory = ReadBack(settings);
    ASSERT_EQ(directory.size(), 1u);
    EXPECT_EQ(directory[0].user, u"two");
}

// A name, user or password typed longer than 63 characters is refused with a message, not
// cut; the dialog stays open and writes nothing.
TEST_F(ProfileDialogWidgetTest, TextTypedOverTheLimitIsRefusedNotCut)
{
    const std::string before = Dorvex::Test::ReadBytes(m_path);
    Click(CProfile::IDC_EDIT);
    // The password edit is hidden unless a trigger name is shown, so it is shown by hand to reach
    // it.
    Edit(CProfile::IDC_PASSWORD)->show();
    for (const int id : {CProfile::IDC_PROFILE_NAME, CProfile::IDC_USER, CProfile::IDC_PASSWORD}) {
        SCOPED_TRACE(id);
        QLineEdit* const edit = Edit(id);
        const QString shown = edit->text();
        edit->setFocus();
        edit->selectAll();
        // Sixty-four characters, one over the limit; the edit keeps all 64, so the limit is
        // applied on OK rather than by cutting input.
        QTest::keyClicks(edit, QString(64, QLatin1Char('x')));
        EXPECT_EQ(edit->text().size(), 64);
        m_sink.messages.clear();
        ClickOk();
        EXPECT_TRUE(m_dialog.isVisible());
        ASSERT_FALSE(m_sink.Texts().empty());
        EXPECT_EQ(m_sink.Texts().back(), u"Please enter no more than 63 characters.");
        // The refusal moves focus to the offending edit.
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(Dorvex::Test::ReadBytes(m_path), before);
        // Typing the old text back over a full selection restores the field before the next one is
        // tested.
        edit->selectAll();
        QTest::keyClicks(edit, shown);
    }
    // The user edit keeps its restored "one" with the cursor at its end, so this makes 3 + 60 = 63
    // characters, exactly the limit, and OK accepts it.
    QTest::keyClicks(Edit(CProfile::IDC_USER), QString(60, QLatin1Char('u')));
    ClickOk();
    EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
    ConnectionSettings settings;
    const ProfileDirectory directory = ReadBack(settings);
    EXPECT_EQ(directory[0].user, u"one" + std::u16string(60, u'u'));
}

// Values longer than 63 characters read from the file are shown whole and kept when another
// field of their profile is edited.
TEST(ProfileDialogLongValues, ValuesFromTheFileStayWholeWhenAnotherFieldIsEdited)
{
    TempDir dir;
    const auto path = dir / "pellam.ini";
    // An 80-character name and a 260-character password, both past the 63 the edits accept when
    // typed.
    const std::string name(80, 'n');
    const std::string password(260, 'p');
    WriteBytes(path, "[defaults]\r\nProfile=" + name +
                         "\r\nHistory=Y\r\nMax_Halt=N\r\nMax_Rows=5\r\nSystemTable=Y\r\nSynonym=N\r\n"
                         "Encrypt=No\r\n[odbc]\r\nProfile=" +
                         name + "\r\nODBC=D\r\nDSN Architecture=64\r\nUser=u\r\nPassword=" + password +
                         "\r\n");
    RecordingMessageSink sink;
    CProfile dialog{path, false, PasswordCipher(), sink};
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto edit = [&](int id) {
        return dialog.findChild<QLineEdit*>(QString::number(id));
    };
    EXPECT_EQ(edit(CProfile::IDC_PROFILE_NAME)->text().size(), 80);
    // The password edit holds all 260 characters although it is hidden.
    EXPECT_EQ(edit(CProfile::IDC_PASSWORD)->text().size(), 260);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CProfile::IDC_EDIT)), Qt::LeftButton);
    edit(CProfile::IDC_USER)->setFocus();
    // Appends to "u", giving "u2"; Return then presses OK with no message, even though the
    // untouched name and password are over the limit.
    QTest::keyClicks(edit(CProfile::IDC_USER), QStringLiteral("2"));
    QTest::keyClick(edit(CProfile::IDC_USER), Qt::Key_Return);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(sink.Texts().empty());

    const ProfileDialogResult result = dialog.Result();
    EXPECT_EQ(result.profileName, Utf8ToWide(name));
    EXPECT_EQ(result.user, u"u2");
    EXPECT_EQ(result.password, Utf8ToWide(password));
    ConnectionSettings settings;
    ProfileDirectory directory;
    ASSERT_TRUE(LoadProfileDefaults(path, PasswordCipher(), sink, settings, directory));
    EXPECT_EQ(settings.profileName, Utf8ToWide(name));
    EXPECT_EQ(settings.user, u"u2");
    EXPECT_EQ(settings.password, Utf8ToWide(password));
}

// A stored "Yes" is neither cut to "Y" in the two one-character edits (which would turn the
// switch on) nor in the two unlimited ones; OK refuses the long texts where the dialog
// limits them and keeps them where it does not.
TEST(ProfileDialogYesNoEdits, LongTextsAreShownWholeAndRefusedOnlyWhereLimited)
{
    TempDir dir;
    const auto path = dir / "pellam.ini";
    const std::string file = "[defaults]\r\nProfile=P\r\nHistory=Yes\r\nMax_Halt=Yes\r\nMax_Rows=5\r\n"
                             "SystemTable=Yes\r\nSynonym=Yes\r\nEncrypt=No\r\n[odbc]\r\n"
                             "Profile=P\r\nODBC=D\r\nDSN Architecture=64\r\nUser=u\r\nPassword=p\r\n";
    WriteBytes(path, file);
    RecordingMessageSink sink;
    CProfile dialog{path, false, PasswordCipher(), sink};
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto edit = [&](int id) {
        return dialog.findChild<QLineEdit*>(QString::number(id));
    };
    // All four edits show the stored "Yes" whole.
    for (const int id : {CProfile::IDC_MAX_HALT, CProfile::IDC_HISTORY, CProfile::IDC_SYNONYMS,
                         CProfile::IDC_SYSTEM_TABLES}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(edit(id)->text(), QStringLiteral("Yes"));
    }
    QPushButton* ok = nullptr;
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK"))
            ok = button;
    }
    ASSERT_NE(ok, nullptr);

    // OK refuses Max_Halt first, then History once Max_Halt is valid; the two limited edits are
    // checked in that order.
    for (const int refused : {CProfile::IDC_MAX_HALT, CProfile::IDC_HISTORY}) {
        SCOPED_TRACE(refused);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(sink.Texts().back(), u"Please enter no more than 1 characters.");
        EXPECT_EQ(QApplication::focusWidget(), edit(refused));
        // The refused text is left selected, so the "N" typed below replaces it rather than
        // appending.
        EXPECT_EQ(edit(refused)->selectedText(), QStringLiteral("Yes"));
        EXPECT_EQ(Dorvex::Test::ReadBytes(path), file) << "nothing is written before the texts are valid";
        QTest::keyClicks(edit(refused), QStringLiteral("N"));
    }
    // The Synonyms edit has no limit, so this appends and stores "Yeses".
    QTest::keyClicks(edit(CProfile::IDC_SYNONYMS), QStringLiteral("es"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    ProfileFile reread;
    ASSERT_TRUE(reread.LoadProfiles(path, sink));
    EXPECT_EQ(reread.Content().maxHalt, u"N");
    EXPECT_EQ(reread.Content().history, u"N");
    EXPECT_EQ(reread.Content().synonym, u"Yeses");
    EXPECT_EQ(reread.Content().systemTable, u"Yes");
    ConnectionSettings settings;
    ProfileDirectory directory;
    ASSERT_TRUE(LoadProfileDefaults(path, PasswordCipher(), sink, settings, directory));
    // Neither "Yeses" nor "Yes" reads back as on; only the stored switches above prove the texts
    // were kept.
    EXPECT_FALSE(settings.synonyms);
    EXPECT_FALSE(settings.systemTables);
}

} // namespace
