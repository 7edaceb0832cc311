// The "History" combo box as the view of the statement history, and the desktop clipboard
// through Qt, under the offscreen platform.
#include "app/frame/CHistoryComboView.h"
#include "app/services/CQtClipboard.h"
#include "app/workspace/HistoryCommands.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

// Reads every item text in index order, so a whole list can be checked with one comparison.
QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

TEST(HistoryCombo, MirrorsTheHistoryAndKeepsTheUsersSelection)
{
    QComboBox combo;
    combo.setEditable(true);
    StatementHistory history;
    // The view is built over the history and then registered with SetView; from then on Record and
    // Clear reach the combo.
    CHistoryComboView view(&combo, history);
    history.SetView(&view);

    history.Record(u"select 1;");
    EXPECT_EQ(Items(combo), QStringList{"select 1;"});
    // Recording adds the entry but leaves no current index.
    EXPECT_EQ(combo.currentIndex(), -1) << "recording selects nothing";

    combo.setCurrentIndex(0);
    // The same statement recorded twice in a row adds one entry, so the list grows from one to two
    // and the newest stays on top.
    history.Record(u"select 2;");
    history.Record(u"select 2;");
    EXPECT_EQ(Items(combo), (QStringList{"select 2;", "select 1;"}));
    // The selection follows the entry rather than its index: "select 1;" moved from index 0 to
    // index 1 and is still current.
    EXPECT_EQ(combo.currentText(), QStringLiteral("select 1;")) << "the selected entry stays selected";

    history.Record(QString(1030, 'z').toStdU16String());
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("--zzzzzz"));

    // Clear empties the combo and also drops the current index back to -1.
    history.Clear();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

// One line per entry, its first, marked when there is more; the chosen one shows its start,
// while the commands take it whole.
TEST(HistoryCombo, ShowsOneLinePerEntryAndTheStartOfTheChosenOne)
{
    QComboBox combo;
    combo.setEditable(true);
    // The fixed width keeps the line edit narrower than the entries, so the cursor check below
    // shows whether the start of the text is in view.
    combo.setFixedWidth(250);
    StatementHistory history;
    history.Append(u"kept;");
    // Append ran before the view existed; the view's constructor fills the combo from the entries
    // already there.
    CHistoryComboView view(&combo, history);
    history.SetView(&view);
    EXPECT_EQ(Items(combo), QStringList{"kept;"}) << "entries recorded before the view";
    EXPECT_EQ(combo.currentIndex(), -1);

    // An entry of over five million characters; the list shows HistoryListText of it, not the
    // entry itself.
    const std::u16string huge = u"select '" + std::u16string(5000000, u'v') + u"';";
    // The three entries are put on top one after another, so the last one given, "update", ends up
    // first. The leading line break is skipped and a trailing one adds no marker, while "select
    // a," gets " ..." because more lines follow.
    history.InsertAtTop({huge, u"select a,\r\n       b\r\n  from t;", u"\r\nupdate t set a = 1;\r\n"});
    EXPECT_EQ(Items(combo), (QStringList{"update t set a = 1;", "select a, ...",
                                         QString::fromStdU16String(HistoryListText(huge)), "kept;"}));
    EXPECT_EQ(combo.currentIndex(), -1) << "loading selects nothing";

    for (int index : {1, 2}) {
        combo.setCurrentIndex(index);
        EXPECT_EQ(combo.currentText(), combo.itemText(index));
        EXPECT_EQ(combo.lineEdit()->cursorPosition(), 0) << "the start shows";
    }
    // The bound allows four characters beyond kHistoryListChars, the length of the " ..." marker
    // seen above.
    EXPECT_LE(combo.currentText().size(), static_cast<int>(kHistoryListChars) + 4);

    history.Clear();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(HistoryCombo, QtClipboardCarriesUnicodeText)
{
    CQtClipboard desktop;
    ASSERT_TRUE(desktop.Open());
    // One text with non-ASCII characters and a CRLF, and one empty text, so the empty case goes
    // through the same steps.
    for (const std::u16string& text : {std::u16string(u"select '\u00e9\u4e2d';\r\nnext"), std::u16string()}) {
        // Empty runs on the opened clipboard before each set.
        ASSERT_TRUE(desktop.Empty());
        // The buffer leaves room for the zero written after the text.
        GlobalMemoryBuffer<char16_t> buffer((text.size() + 1) * 2);
        auto locked = buffer.GetBuffer();
        std::copy(text.begin(), text.end(), locked.data);
        locked.data[text.size()] = 0;
        ASSERT_TRUE(desktop.SetUnicodeText(buffer.Block()));
        // After SetUnicodeText the buffer no longer owns the block: the clipboard owns it, so the
        // buffer must not release it.
        EXPECT_FALSE(buffer.Block().IsOwned()) << "the clipboard took the block";
        // The text is read back both through Qt and through GetUnicodeText, and both must match it
        // exactly, including the CRLF.
        EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), text);
        EXPECT_EQ(desktop.GetUnicodeText(), text);
    }
    desktop.Close();
}

} // namespace
