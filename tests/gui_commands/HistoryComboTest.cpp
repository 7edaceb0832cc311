// The "History" combo box as the view of the statement history, and the desktop clipboard
// through Qt, under the offscreen platform.
#include "app/frame/CHistoryComboView.h"
#include "app/services/CQtClipboard.h"
#include "app/workspace/HistoryCommands.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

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
    CHistoryComboView view(&combo);
    history.SetView(&view);

    history.Record(u"select 1;");
    EXPECT_EQ(Items(combo), QStringList{"select 1;"});
    EXPECT_EQ(combo.currentIndex(), -1) << "recording selects nothing";

    combo.setCurrentIndex(0);
    history.Record(u"select 2;");
    history.Record(u"select 2;");
    EXPECT_EQ(Items(combo), (QStringList{"select 2;", "select 1;"}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("select 1;")) << "the selected entry stays selected";

    history.Record(QString(1030, 'z').toStdU16String());
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("--zzzzzz"));

    history.Clear();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(HistoryCombo, QtClipboardCarriesUnicodeText)
{
    CQtClipboard desktop;
    ASSERT_TRUE(desktop.Open());
    for (const std::u16string& text : {std::u16string(u"select '\u00e9\u4e2d';\r\nnext"), std::u16string()}) {
        ASSERT_TRUE(desktop.Empty());
        GlobalMemoryBuffer<char16_t> buffer((text.size() + 1) * 2);
        auto locked = buffer.GetBuffer();
        std::copy(text.begin(), text.end(), locked.data);
        locked.data[text.size()] = 0;
        ASSERT_TRUE(desktop.SetUnicodeText(buffer.Block()));
        EXPECT_FALSE(buffer.Block().IsOwned()) << "the clipboard took the block";
        EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), text);
        EXPECT_EQ(desktop.GetUnicodeText(), text);
    }
    desktop.Close();
}

} // namespace
