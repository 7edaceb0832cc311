/*
 * Drives the CLogon dialog through real Qt events and checks what it returns and what it reports
 * to a RecordingMessageSink. A suite-level setup registers one SQLite ODBC data source, so a test
 * can type the start of its name into the picker edit and have it completed. Each test builds a
 * dialog from the fixture's one-profile directory and the shared sink, presets it with setters,
 * and then calls Open before it touches any child widget, because focus and completion are only
 * checked once the window is exposed. After OK, Cancel or Enter, the test reads the outcome back
 * through result, DataSource, User and Password.
 */
#include "app/logon/CLogon.h"
#include "tests/support/OdbcConfig.h"
#include "tests/workspace/RecordingMessageSink.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Zentrova;
using Dorvex::Test::OdbcConfig;
using Dorvex::Test::RecordingMessageSink;

namespace {

// Short aliases for the two architectures, used both to build data sources and to compare the
// dialog's results.
constexpr auto k32 = Architecture::Bits32;
constexpr auto k64 = Architecture::Bits64;

class LogonDialogTest : public testing::Test
{
protected:
    // Runs once before the suite, so the DSN is already in the ODBC configuration when the first
    // dialog lists its data sources.
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        config.AddSqliteDsn("GuiLogonLite", config.DataDirectory() / "logon.db");
    }

    // open shows the dialog without a modal loop, so the test keeps control. The wait for exposure
    // and the event pass let focus and posted work settle before anything is asserted.
    void Open(CLogon& dialog)
    {
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
    }

    // The field edits carry their control id in decimal as the object name, so CLogon::IDC_USER
    // finds the user edit.
    QLineEdit* Edit(CLogon& dialog, int id) { return dialog.findChild<QLineEdit*>(QString::number(id)); }
    QLineEdit* PickerEdit(CLogon& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("dsnEdit")); }
    // Matches the exact caption and returns null when no button has it.
    QPushButton* Button(CLogon& dialog, const char* text)
    {
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String(text))
                return button;
        }
        return nullptr;
    }

    // A single profile on a 32-bit source with its own user and password. The first test checks
    // that looking it up does not overwrite the user shown in the dialog.
    ProfileDirectory m_profiles{{{u"guilogonlite", u"", k32}, u"profileUser", u"profilePassword"}};
    RecordingMessageSink m_sink;
};

TEST_F(LogonDialogTest, ReturnsTheChosenDataSourceUserAndPassword)
{
    CLogon dialog(m_profiles, m_sink);
    dialog.SetProfileName(u"Sales");
    dialog.SetUser(u"preset");
    dialog.SetPassword(u"presetPassword");
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dorvex (Profile: Sales)"));
    EXPECT_EQ(QApplication::focusWidget(), PickerEdit(dialog)) << "the focus starts in the picker";
    EXPECT_EQ(Edit(dialog, CLogon::IDC_USER)->text(), QStringLiteral("preset"));
    EXPECT_EQ(Edit(dialog, CLogon::IDC_PASSWORD)->echoMode(), QLineEdit::Password);

    // Typing a prefix of the registered DSN completes the edit to its display text, which is the
    // name followed by the architecture.
    QTest::keyClicks(PickerEdit(dialog), QStringLiteral("GuiLogonL"));
    EXPECT_EQ(PickerEdit(dialog)->text(), QStringLiteral("GuiLogonLite (64-bit)"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Edit(dialog, CLogon::IDC_USER)->text(), QStringLiteral("preset"))
        << "the profile look-up changes nothing the user sees";
    Edit(dialog, CLogon::IDC_USER)->setText(QStringLiteral("reader"));
    Edit(dialog, CLogon::IDC_PASSWORD)->setText(QStringLiteral("secret"));
    // OK accepts and hides the dialog. The result takes the fields as they are at that moment, so
    // the typed user and password replace the presets.
    QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.DataSource());
    EXPECT_EQ(dialog.DataSource()->name, u"GuiLogonLite");
    EXPECT_EQ(dialog.DataSource()->driverDescription, u"SQLite3");
    EXPECT_EQ(dialog.DataSource()->architecture, k64);
    EXPECT_EQ(dialog.User(), u"reader");
    EXPECT_EQ(dialog.Password(), u"secret");
    EXPECT_TRUE(m_sink.messages.empty());
}

TEST_F(LogonDialogTest, OkNeedsADataSourceAndCancelReturnsNothing)
{
    CLogon dialog(m_profiles, m_sink);
    // With this profile name the title has no profile suffix, unlike "Sales" above.
    dialog.SetProfileName(u"Default Connection. Please edit.");
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dorvex"));
    // OK with no data source reports one MB_OK message and leaves the dialog open.
    QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
    ASSERT_EQ(m_sink.messages.size(), 1u);
    EXPECT_EQ(m_sink.messages[0].text, u"Please select a connection");
    EXPECT_EQ(m_sink.messages[0].style, unsigned{IMessageSink::MB_OK});
    EXPECT_TRUE(dialog.isVisible());

    // Cancel rejects the dialog, and DataSource stays empty.
    QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.DataSource());
}

TEST_F(LogonDialogTest, UnmatchedNameConnectsToNothing)
{
    // Each case pairs the text typed into the emptied picker with the one message OK must report.
    // A non-empty text that matches nothing is quoted in front of the prompt, and an empty text
    // gets the plain prompt.
    struct Case
    {
        const char* typed;
        std::u16string message;
    } const cases[] = {
        {"zz", u"No data source matches \"zz\". Please select a connection"},
        {"GuiLogonLite (64-bit)zz",
         u"No data source matches \"GuiLogonLite (64-bit)zz\". Please select a connection"},
        {"", u"Please select a connection"},
    };
    for (const auto& c : cases) {
        m_sink.messages.clear();
        // Each case gets a fresh dialog preset to the registered 64-bit DSN, so the typed text has
        // to override a valid selection.
        CLogon dialog(m_profiles, m_sink);
        dialog.SetDataSource(OdbcDsnPickerDsn{u"GuiLogonLite", u"", k64});
        Open(dialog);
        QLineEdit* edit = PickerEdit(dialog);
        // Select-all plus Delete empties the edit before typing. The second case shows that a full
        // display text followed by extra characters no longer matches.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
        ASSERT_EQ(m_sink.messages.size(), 1u) << c.typed;
        EXPECT_EQ(m_sink.messages[0].text, c.message);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open and connects to nothing";
        // The check is "not Accepted" rather than Rejected, because the dialog was never closed.
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(LogonDialogTest, EscapeOnThePickerPopupClosesOnlyThePopup)
{
    CLogon dialog(m_profiles, m_sink);
    dialog.SetDataSource(OdbcDsnPickerDsn{u"GuiLogonLite", u"", k64});
    Open(dialog);
    // Alt+Down opens the picker's popup, and the test waits until Qt reports it as the active
    // popup.
    QTest::keyClick(PickerEdit(dialog), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    // QPointer becomes null if the popup is deleted on close, so the wait below accepts either a
    // deleted popup or a hidden one.
    const QPointer<QWidget> popup = QApplication::activePopupWidget();
    // The key goes to the popup's own window, not to the dialog, where QDialog's Escape handling
    // would close the whole dialog.
    QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup || !popup->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(PickerEdit(dialog)->text(), QStringLiteral("GuiLogonLite (64-bit)"));
}

TEST_F(LogonDialogTest, PresetDataSourceIsShownAndAnEmptyOneCountsAsChosen)
{
    {
        CLogon dialog(m_profiles, m_sink);
        dialog.SetDataSource(OdbcDsnPickerDsn{u"GuiLogonLite", u"", k64});
        dialog.SetUser(u"u");
        Open(dialog);
        EXPECT_EQ(PickerEdit(dialog)->text(), QStringLiteral("GuiLogonLite (64-bit)"));
        EXPECT_EQ(Edit(dialog, CLogon::IDC_USER)->text(), QStringLiteral("u"));
        // Enter in the picker triggers OK and accepts the preset data source together with the
        // preset user.
        QTest::keyClick(PickerEdit(dialog), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Enter in the picker presses OK";
        EXPECT_EQ(dialog.DataSource()->name, u"GuiLogonLite");
        EXPECT_EQ(dialog.User(), u"u");
    }
    CLogon dialog(m_profiles, m_sink);
    // A default-constructed DSN has an empty name. Preset this way it shows an empty edit, yet OK
    // accepts it without any message, unlike text that was typed and matches nothing.
    dialog.SetDataSource(OdbcDsnPickerDsn{});
    Open(dialog);
    EXPECT_EQ(PickerEdit(dialog)->text(), QString());
    QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.DataSource());
    EXPECT_EQ(dialog.DataSource()->name, u"");
    EXPECT_TRUE(m_sink.messages.empty());
}

} // namespace
