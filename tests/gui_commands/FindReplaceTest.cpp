/*
 * Tests the find and replace dialog against a plain text editor: forward search that wraps to the
 * top, case and whole-word matching, upward search, the tab order of its fields, and replacing one
 * match or all matches as a single undo step. Each test gets a new editor with the same three
 * lines, in which "select" appears in lower case, in upper case and inside "selected". The tests
 * drive the dialog through its setters and through FindNext, ReplaceSelection and ReplaceAll. They
 * read the result from the editor's cursor selection.
 */
#include "app/window/CFindReplaceDlg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

class FindReplace : public testing::Test
{
protected:
    void SetUp() override
    {
        // "select" starts at 0, "SELECT" starts at 17 (the first line plus its line break is 17
        // characters), and "selected" begins the third line; "from t" appears on the first two
        // lines.
        editor.setPlainText(QStringLiteral("select a from t;\nSELECT b from t;\nselected;"));
    }

    // Both helpers read the selection that the dialog leaves in the editor, which is how each find
    // reports where it landed.
    QString Selected() const { return editor.textCursor().selectedText(); }
    int Start() const { return editor.textCursor().selectionStart(); }

    QPlainTextEdit editor;
};

TEST_F(FindReplace, FindsForwardWrapsAroundAndHonoursCaseAndWholeWords)
{
    CFindReplaceDlg dialog(editor, false);
    dialog.SetFindText(QStringLiteral("select"));
    // Without case or whole-word matching, all three spellings match in turn: 0, then "SELECT" at
    // 17, then "selected".
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Start(), 0);
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Selected(), QStringLiteral("SELECT"));
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Start(), editor.toPlainText().indexOf(QStringLiteral("selected")));
    // From the last match it goes on at the top.
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Start(), 0);

    // With both options set, "SELECT" fails on case and "selected" fails on whole word. The search
    // from the match at 0 therefore wraps back to 0.
    dialog.SetWholeWord(true);
    dialog.SetMatchCase(true);
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Start(), 0) << "only the first line's word matches exactly";

    dialog.SetFindText(QStringLiteral("nothing"));
    // A failed find returns false and leaves the previous selection where it was.
    EXPECT_FALSE(dialog.FindNext());
    EXPECT_EQ(Start(), 0);
}

TEST_F(FindReplace, TabGoesThroughTheFieldsAsTheyStand)
{
    // The replace dialog's order has no "Up" field, and it adds the two replace buttons.
    const struct
    {
        bool replace;
        QStringList order;
    } cases[] = {
        {false, {"FindWhat", "WholeWord", "MatchCase", "Up", "FindNext", "Cancel"}},
        {true,
         {"FindWhat", "ReplaceWith", "WholeWord", "MatchCase", "FindNext", "Replace", "ReplaceAll",
          "Cancel"}},
    };
    for (const auto& c : cases) {
        CFindReplaceDlg dialog(editor, c.replace);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Focus starts on the first field, and each Tab press records the widget that takes focus,
        // so the list compares names in order.
        dialog.findChild<QWidget*>(c.order.front())->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(visited, c.order);
    }
}

TEST_F(FindReplace, FindsUpward)
{
    CFindReplaceDlg dialog(editor, false);
    // With the cursor at the end, an upward search meets the second line's "from" before the first
    // line's.
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    editor.setTextCursor(end);
    dialog.SetFindText(QStringLiteral("from"));
    dialog.SetSearchUp(true);
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Start(), editor.toPlainText().lastIndexOf(QStringLiteral("from")));
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(Start(), editor.toPlainText().indexOf(QStringLiteral("from")));
}

TEST_F(FindReplace, ReplacesTheMatchThenAllAsOneUndoStep)
{
    CFindReplaceDlg dialog(editor, true);
    dialog.SetFindText(QStringLiteral("from t"));
    dialog.SetReplaceText(QStringLiteral("from u"));
    // The first press only finds; the second replaces the found text and finds the next.
    ASSERT_TRUE(dialog.ReplaceSelection());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("select a from t;\nSELECT b from t;\nselected;"));
    // The second press replaces the selected "from t" and then selects the next one, which is now
    // the only "from t" left, on line two.
    ASSERT_TRUE(dialog.ReplaceSelection());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("select a from u;\nSELECT b from t;\nselected;"));
    EXPECT_EQ(Start(), editor.toPlainText().indexOf(QStringLiteral("from t")));

    dialog.SetFindText(QStringLiteral("select"));
    dialog.SetReplaceText(QStringLiteral("select select"));
    // The replacement contains the find text, yet the count is 3, one for each original match,
    // including upper-case "SELECT" and the start of "selected".
    EXPECT_EQ(dialog.ReplaceAll(), 3);
    EXPECT_EQ(editor.toPlainText(),
              QStringLiteral("select select a from u;\nselect select b from t;\nselect selected;"));
    // One undo takes back all three replacements and restores "SELECT" as it was, so ReplaceAll
    // forms a single undo step.
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("select a from u;\nSELECT b from t;\nselected;"));
}

} // namespace
