/*
 * Tests StatementHistory, which keeps executed statements newest first, and the notifications it
 * sends to a view. MirrorView rebuilds its own list only from OnHistoryInserted and
 * OnHistoryCleared, reading each new entry back through Entry. A test that compares the mirror
 * with Entries() therefore checks that every change was announced with the right index and count.
 * SetView has to come before the changes the mirror is meant to see.
 */
#include "app/workspace/StatementHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zentrova;

namespace {

// Mirrors the list as the combo box does, from the notifications and the entries they name.
class MirrorView : public IStatementHistoryView
{
public:
    explicit MirrorView(const StatementHistory& history) : m_history(history) {}

    // Reads the new entries from the history, so they must already be in it when the call comes;
    // inserting in rising index order puts entry i+1 after entry i.
    void OnHistoryInserted(std::size_t index, std::size_t count) override
    {
        ++insertions;
        for (std::size_t i = index; i < index + count; ++i)
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), m_history.Entry(i));
    }
    void OnHistoryCleared() override { entries.clear(); }

    std::vector<std::u16string> entries;
    // Counts calls, not entries: three entries put on top in one step count once.
    int insertions = 0;

private:
    const StatementHistory& m_history;
};

using Entries = std::vector<std::u16string>;

// Only the top entry is compared, and case matters: "A B A" keeps all three, and "a" then "A"
// keeps both.
TEST(StatementHistory, RecordingKeepsTheNewestOnTopAndSkipsOnlyTheTopDuplicate)
{
    // 2499 'x' and a semicolon make 2500 characters. The first piece takes 1024, and each later
    // one is "--" plus up to 1022 more. So 1024 + 1022 leave 454, and the last piece is 456 long.
    const std::u16string longStatement = std::u16string(2499, u'x') + u";";
    const struct
    {
        const char* name;
        Entries recorded;
        Entries expected;
    } cases[] = {
        {"one", {u"select 1;"}, {u"select 1;"}},
        {"same twice", {u"select 1;", u"select 1;"}, {u"select 1;"}},
        {"A B A", {u"A;", u"B;", u"A;"}, {u"A;", u"B;", u"A;"}},
        {"case counts", {u"a;", u"A;"}, {u"A;", u"a;"}},
        {"1024 fits", {std::u16string(1024, u'q')}, {std::u16string(1024, u'q')}},
        {"2500 split",
         {longStatement},
         {longStatement.substr(0, 1024), u"--" + longStatement.substr(1024, 1022),
          u"--" + longStatement.substr(2046)}},
        {"split goes above older entries",
         {u"old;", std::u16string(1030, u'y')},
         {std::u16string(1024, u'y'), u"--" + std::u16string(6, u'y'), u"old;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatementHistory history;
        MirrorView view(history);
        history.SetView(&view);
        for (const auto& statement : c.recorded)
            history.Record(statement);
        EXPECT_EQ(history.Entries(), c.expected);
        EXPECT_EQ(view.entries, c.expected);
    }
}

TEST(StatementHistory, LongPiecesAreAtMost1024CharactersAndContinueWithDashes)
{
    StatementHistory history;
    history.Record(std::u16string(2499, u'x') + u";");
    ASSERT_EQ(history.Count(), 3u);
    EXPECT_EQ(history.Entry(0).size(), 1024u);
    EXPECT_EQ(history.Entry(1).size(), 1024u);
    EXPECT_EQ(history.Entry(2).size(), 456u);
    EXPECT_EQ(history.Entry(1).substr(0, 3), u"--x");
    EXPECT_EQ(history.Entry(2).back(), u';');
}

TEST(StatementHistory, InsertAppendAndClearReachTheView)
{
    StatementHistory history;
    MirrorView view(history);
    history.SetView(&view);
    history.Append(u"b");
    history.Insert(0, u"a");
    // An index past the end appends.
    history.Insert(99, u"c");
    EXPECT_EQ(view.entries, (Entries{u"a", u"b", u"c"}));
    // A loaded file's entries go on top in one step, the last of them topmost.
    view.insertions = 0;
    history.InsertAtTop({u"x", u"y", u"z"});
    // An empty set sends no notification, so insertions stays at one.
    history.InsertAtTop({});
    EXPECT_EQ(history.Entries(), (Entries{u"z", u"y", u"x", u"a", u"b", u"c"}));
    EXPECT_EQ(view.entries, history.Entries());
    EXPECT_EQ(view.insertions, 1);
    history.Clear();
    EXPECT_EQ(history.Count(), 0u);
    EXPECT_EQ(history.Entries().capacity(), 0u) << "Clear History gives the list's storage back";
    EXPECT_TRUE(view.entries.empty());
    EXPECT_TRUE(history.Record(u"a;")) << "an empty list has no top entry to match";
}

TEST(StatementHistory, ListTextIsTheFirstLineMarkedWhenThereIsMore)
{
    const std::u16string longLine(kHistoryListChars + 50, u'x');
    // Cutting at kHistoryListChars would split the surrogate pair, so the expected text stops
    // before the whole pair.
    const std::u16string pairAtCut = std::u16string(kHistoryListChars - 1, u'p') + u"\U0001F600";
    const struct
    {
        const char* name;
        std::u16string entry;
        std::u16string line;
    } cases[] = {
        {"one line", u"select 1;", u"select 1;"},
        {"empty", u"", u""},
        {"two lines", u"select a,\r\n  b from t;", u"select a, ..."},
        {"lone line feed", u"x\ny;", u"x ..."},
        {"blank lines first", u"\r\n  \r\nselect 1;\r\n", u"select 1;"},
        {"trailing line end only", u"select 1;\r\n  ", u"select 1;"},
        {"long line", longLine, std::u16string(kHistoryListChars, u'x') + u" ..."},
        {"pair at the cut", pairAtCut, std::u16string(kHistoryListChars - 1, u'p') + u" ..."},
        {"huge entry", std::u16string(5000000, u'z'), std::u16string(kHistoryListChars, u'z') + u" ..."},
    };
    // Blank lines before the text are skipped, and whitespace after the only line end does not
    // count as more, so neither gets the " ..." mark.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryListText(c.entry), c.line);
    }
}

} // namespace
