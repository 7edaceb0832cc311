/*
 * Checks how a statement is split into history entries.
 */
#include "app/workspace/HistoryEntryPieces.h"

#include <gtest/gtest.h>

using namespace Zentrova;

TEST(HistoryEntryPieces, LongStatementsBecomeContinuedEntries)
{
    EXPECT_EQ(HistoryEntryPieces(u"select 1;"), std::vector<std::u16string>{u"select 1;"});
    EXPECT_EQ(HistoryEntryPieces(std::u16string(1024, u'a')).size(), 1u);

    const std::u16string statement = std::u16string(2499, u'x') + u";";
    // For 2500 characters, the first piece is 1024 characters and the second is "--" plus the next
    // 1022. The third is "--" plus the remaining 2500 - 2046 = 454, so 456.
    const auto pieces = HistoryEntryPieces(statement);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], statement.substr(0, 1024));
    EXPECT_EQ(pieces[1], u"--" + statement.substr(1024, 1022));
    EXPECT_EQ(pieces[2], u"--" + statement.substr(2046));
    EXPECT_EQ(pieces[2].size(), 456u);
}
