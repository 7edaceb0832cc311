/*
 * Tests three dialogs on their own: the output file delimiter dialog, the maximum rows dialog and
 * the last-statement viewer. Their edits and buttons are found by object names made of decimal
 * ids. ModalAnswer fills in and presses buttons from inside each exec() call, and the results are
 * read back from Texts and Rows. A second ModalAnswer records the message box that the maximum
 * rows dialog shows when it refuses a value.
 */
#include "app/window/CDelimiterDlg.h"
#include "app/window/CMaxRowDlg.h"
#include "app/window/CViewSql.h"
#include "tests/gui_commands/ModalAnswer.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using Dorvex::Test::ModalAnswer;
using Zentrova::DelimiterTexts;

namespace {

QLineEdit* Edit(QWidget& dialog, int id)
{
    // Returns null when the dialog has no edit with that id as its object name.
    return dialog.findChild<QLineEdit*>(QString::number(id));
}

// Uses the first button box found in the dialog and clicks one of its standard buttons.
void Press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

TEST(DelimiterDialog, StartsWithTheWindowsTextsAndGivesTheEditsOnOk)
{
    // The three texts fill edits 1007, 1027 and 1028 in that order.
    CDelimiterDlg dialog(DelimiterTexts{u",", u"<", u""});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Output File Delimiter"));
    ASSERT_NE(Edit(dialog, 1007), nullptr);
    EXPECT_EQ(Edit(dialog, 1007)->text(), QStringLiteral(","));
    EXPECT_EQ(Edit(dialog, 1027)->text(), QStringLiteral("<"));
    EXPECT_EQ(Edit(dialog, 1028)->text(), QString());

    ModalAnswer<CDelimiterDlg> answer([](CDelimiterDlg& shown) {
        Edit(shown, 1007)->setText(QStringLiteral("\\t"));
        Edit(shown, 1028)->setText(QStringLiteral("|end"));
        Press(shown, QDialogButtonBox::Ok);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // Only the first and third edits changed; Texts returns all three, including the middle one
    // left as it was.
    EXPECT_EQ(dialog.Texts(), (DelimiterTexts{u"\\t", u"<", u"|end"}));
}

TEST(DelimiterDialog, CancelIsRejected)
{
    CDelimiterDlg dialog(DelimiterTexts{u",", u"", u""});
    ModalAnswer<CDelimiterDlg> answer([](CDelimiterDlg& shown) {
        Edit(shown, 1007)->setText(QStringLiteral(";"));
        Press(shown, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(MaxRowsDialog, TakesANumberOnOkOnly)
{
    CMaxRowDlg dialog(100);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Maxium Returned Rows"));
    ASSERT_NE(Edit(dialog, 1006), nullptr);
    EXPECT_EQ(Edit(dialog, 1006)->text(), QStringLiteral("100"));

    // Cancel keeps the starting number.
    {
        ModalAnswer<CMaxRowDlg> answer([](CMaxRowDlg& shown) {
            Edit(shown, 1006)->setText(QStringLiteral("5"));
            Press(shown, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        // After Cancel, Rows still gives the starting 100 even though the edit held "5".
        EXPECT_EQ(dialog.Rows(), 100);
    }
    // OK with something that is not a number, or with a number below 1, is refused with a
    // message and the dialog stays open; a number from 1 up is taken.
    const struct
    {
        const char* text;
        const char* refusal;
        int rows;
    } cases[] = {
        {"many", "Please enter an integer.", 100},
        {" 0 ", "Please enter an integer between 1 and 2147483647.", 100},
        {"-5", "Please enter an integer between 1 and 2147483647.", 100},
        {" 1 ", nullptr, 1},
        {"2147483647", nullptr, 2147483647},
    };
    for (const auto& c : cases) {
        CMaxRowDlg asked(100);
        QString refusal;
        bool stayedOpen = false;
        // This answer runs while Press is still inside the refused OK click, so the refusal text
        // is known when stayedOpen is read.
        ModalAnswer<QMessageBox> box([&](QMessageBox& shown) {
            refusal = shown.text();
            shown.accept();
        });
        ModalAnswer<CMaxRowDlg> answer([&](CMaxRowDlg& shown) {
            Edit(shown, 1006)->setText(QString::fromLatin1(c.text));
            Press(shown, QDialogButtonBox::Ok);
            stayedOpen = shown.isVisible();
            // A refused dialog is still open, so it is cancelled to let exec() return; that is why
            // refused cases give Rejected.
            if (stayedOpen)
                Press(shown, QDialogButtonBox::Cancel);
        });
        const int result = asked.exec();
        EXPECT_EQ(result, c.refusal ? QDialog::Rejected : QDialog::Accepted) << c.text;
        EXPECT_EQ(stayedOpen, c.refusal != nullptr) << c.text;
        EXPECT_EQ(refusal, c.refusal ? QString::fromLatin1(c.refusal) : QString()) << c.text;
        EXPECT_EQ(asked.Rows(), c.rows) << c.text;
    }
}

TEST(ViewSqlDialog, ShowsTheStatementAndCopiesIt)
{
    // The statement is given with a CRLF. Text returns it with a bare line feed, and button 1037
    // copies that form.
    CViewSql dialog(QStringLiteral("select *\r\nfrom t;"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Last executed SQL statement"));
    QGuiApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("1037"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog.Text());
    EXPECT_EQ(dialog.Text(), QStringLiteral("select *\nfrom t;"));
}

} // namespace
