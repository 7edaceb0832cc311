#include "app/workspace/StatementHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zentrova;

namespace {

// Mirrors the list as the combo box does, from the notifications alone.
class MirrorView : public IStatementHistoryView
{
public:
    void OnHistoryInserted(std::size_t index, const std::u16string& text) override
    {
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), text);
    }
    void OnHistoryCleared() override { entries.clear(); }

    std::vector<std::u16string> entries;
};

using Entries = std::vector<std::u16string>;

TEST(StatementHistory, RecordingKeepsTheNewestOnTopAndSkipsOnlyTheTopDuplicate)
{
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
        MirrorView view;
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
    MirrorView view;
    history.SetView(&view);
    history.Append(u"b");
    history.Insert(0, u"a");
    history.Insert(99, u"c");
    EXPECT_EQ(view.entries, (Entries{u"a", u"b", u"c"}));
    history.Clear();
    EXPECT_EQ(history.Count(), 0u);
    EXPECT_TRUE(view.entries.empty());
    EXPECT_TRUE(history.Record(u"a;")) << "an empty list has no top entry to match";
}

} // namespace
