/*
 * Tests SqlServerLockListing and BuildObjectStatements against ScriptedQueries, which answer each
 * statement by its exact text and record what was executed. SqlServerLockListing runs kSpLock on
 * the main connection and fills a 13-column list. For each lock row, it looks up the user and
 * login, database, object and index names on the second connection. The helpers below must
 * therefore build the same statement text the listing sends, character for character.
 * BuildObjectStatements runs one listing query and turns each returned name into a quoted exec
 * call. The tests check the row limit, failure reporting, the missing second connection, and that
 * every allocated statement is freed.
 */
#include "app/workspace/SqlServerLocks.h"
#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/Resource.h"
#include "app/workspace/SqlServerObjectNames.h"
#include "tests/runroad/TestRunHost.h"
#include "tests/support/OutputListRows.h"
#include "tests/workspace_commands/ScriptedQueries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dorvex::Test::OutputListRows;
using Dorvex::Test::ScriptedQueries;
using Dorvex::Test::TestRunHost;
using testing::ElementsAre;
using Zentrova::SqlServerLockListing;

// The scripted answers are found by exact text, so the trailing spaces must match what the listing
// sends.
const std::u16string kSpLock = u"sp_lock;  ";

// The spid is spliced into the statement unquoted. The test on values that are not whole numbers
// shows that only digit strings ever reach it.
std::u16string UserLookup(const std::u16string& spid)
{
    // The double space before "from" is part of the text the listing must produce.
    return u"select u.name, p.loginame  from master.dbo.sysprocesses p, master.dbo.sysusers u where p.uid = "
           u"u.uid and p.spid = " +
           spid + u";";
}
std::u16string DatabaseLookup(const std::u16string& dbid)
{
    return u"Select name from master.dbo.sysdatabases where dbid = " + dbid + u";";
}
// object_name takes the object id from the lock row, for example "1977" in the fixture.
std::u16string ObjectLookup(const std::u16string& id)
{
    return u"Select object_name(" + id + u");";
}
// The index is found by indid alone, with no object id in the statement.
std::u16string IndexLookup(const std::u16string& indid)
{
    return u"Select name from sysindexes where indid = " + indid + u";";
}

// The main connection answers only kSpLock, and the second connection answers the name look-ups
// set up in the constructor. Each test scripts the lock rows it needs.
class LockListing : public ::testing::Test
{
protected:
    LockListing()
    {
        // Two rows are scripted for the user look-up. The first test expects "sa" and "sa-login",
        // so the listing keeps the last row fetched.
        second.answers[UserLookup(u"51")] = {SQL_SUCCESS, {{u"dbo", u"old"}, {u"sa", u"sa-login"}}};
        second.answers[DatabaseLookup(u"5")] = {SQL_SUCCESS, {{u"sales"}}};
        second.answers[ObjectLookup(u"1977")] = {SQL_SUCCESS, {{u"orders"}}};
        // Two rows again, and the expected Index cell is "ix_orders", the last one.
        second.answers[IndexLookup(u"2")] = {SQL_SUCCESS, {{u"ix_first"}, {u"ix_orders"}}};
    }

    // A lock row of "sp_lock": spid, dbid, object id, index id, type, resource, mode, status.
    static std::vector<std::u16string> Lock(const std::u16string& spid, const std::u16string& indid = u"0")
    {
        // An index id of "0" makes the listing skip the index look-up, so a lock built with the
        // default gives three look-ups, not four.
        return {spid, u"5", u"1977", indid, u"TAB", u"", u"IS", u"GRANT"};
    }

    // Adds count identical locks of spid 51 to the sp_lock answer and writes "rowa", "rowb", and
    // so on into cell 5, the resource cell of the Lock layout. The listing shows that cell in its
    // Resource column, where Resources reads it back.
    void ScriptLocks(int count)
    {
        // operator[] creates the answer if it is missing and appends to it otherwise, so callers
        // that script again must erase it first.
        auto& answer = main.answers[kSpLock];
        for (int i = 0; i < count; ++i)
            answer.rows.push_back(Lock(u"51"));
        // Row i's spid cell tells it apart in the list.
        for (int i = 0; i < count; ++i)
            answer.rows[static_cast<std::size_t>(i)][5] =
                u"row" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    }

    // choice is handed to the listing, and the tests read it afterwards to see which large-result
    // choice it was left at.
    void List(int maxRows = 100, bool autoQuit = true)
    {
        SqlServerLockListing(host, list).List(&main, &second, {maxRows, autoQuit, choice});
    }

    // A lock row has its resource in column 6. A message row such as "Aborted after Max rows" has
    // its text in column 0 and an empty column 6, so either kind yields one string per row.
    std::vector<std::u16string> Resources() const
    {
        std::vector<std::u16string> cells;
        for (int r = 0; r < list.RowCount(); ++r)
            cells.push_back(list.Cell(r, 6).empty() ? list.Cell(r, 0) : list.Cell(r, 6));
        return cells;
    }

    TestRunHost host;
    Zentrova::OutputListModel list;
    ScriptedQueries main;
    ScriptedQueries second;
    // kLargeResultContinue stands for "no choice made yet" when a listing starts.
    int choice = Zentrova::kLargeResultContinue;
};

// The third lock row has only five cells and empty ids, so it must produce a row without any
// look-up.
TEST_F(LockListing, ListsEachLockWithTheNamesLookedUpOnTheSecondConnection)
{
    main.answers[kSpLock] = {SQL_SUCCESS,
                             {Lock(u"51", u"2"), Lock(u"51", u"0"), {u"", u"", u"", u"", u"DB"}}};
    // The old row must be gone afterwards: the list is expected to hold only the three lock rows.
    list.InsertRow(0, u"old row");
    List();

    std::vector<std::u16string> headings;
    for (int c = 0; c < list.ColumnCount(); ++c) {
        headings.push_back(list.ColumnAt(c).heading);
        // Every one of the 13 columns is expected to be 80 wide.
        EXPECT_EQ(list.ColumnAt(c).width, 80);
    }
    EXPECT_THAT(headings, ElementsAre(u"Database", u"User", u"Login", u"Object", u"Index", u"Type",
                                      u"Resource", u"Mode", u"Status", u"spid", u"dbid", u"Objid", u"indid"));
    // The user and login are the last row's; an index id "0" leaves the Index cell empty.
    EXPECT_THAT(OutputListRows(list),
                ElementsAre(u"sales|sa|sa-login|orders|ix_orders|TAB||IS|GRANT|51|5|1977|2",
                            u"sales|sa|sa-login|orders||TAB||IS|GRANT|51|5|1977|0", u"|||||DB|||||||"));
    EXPECT_THAT(main.executed, ElementsAre(kSpLock));
    // Seven look-ups in order: four for the lock with index id 2, then three for the lock with
    // index id 0, and none for the row with empty ids.
    EXPECT_THAT(second.executed,
                ElementsAre(UserLookup(u"51"), DatabaseLookup(u"5"), ObjectLookup(u"1977"), IndexLookup(u"2"),
                            UserLookup(u"51"), DatabaseLookup(u"5"), ObjectLookup(u"1977")));
    EXPECT_TRUE(list.ColumnAt(0).fitHeading);
    // A listing that finishes under the limit leaves the choice at kLargeResultNone.
    EXPECT_EQ(choice, Zentrova::kLargeResultNone);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(main.statementsFreed, main.statementsAllocated);
    EXPECT_EQ(second.statementsFreed, second.statementsAllocated);
}

TEST_F(LockListing, ValuesThatAreNotWholeNumbersAreNotLookedUp)
{
    // Each id cell carries text beyond digits. The row is still listed, with these cells shown raw
    // in the spid, dbid, Objid and indid columns.
    main.answers[kSpLock] = {SQL_SUCCESS, {{u"51 or 1=1", u"5;drop", u"x)", u"2'", u"TAB"}}};
    List();
    EXPECT_TRUE(second.executed.empty());
    EXPECT_THAT(OutputListRows(list), ElementsAre(u"|||||TAB||||51 or 1=1|5;drop|x)|2'"));
}

struct LimitCase
{
    const char* name;
    bool autoQuit;
    // The host's scripted reply when the listing asks what to do about a large result.
    int answer;
    int locks;
    std::vector<std::u16string> expected; // the Resource cells, or the first cell of a message row
    // How many times the host was asked.
    int asked;
    int choiceAfter;
};

// Every case lists with a limit of 2. With autoQuit, the third of four locks is kept and a message
// row follows, and the host is never asked. Otherwise the host is asked once, even when continuing
// past five rows.
TEST_F(LockListing, TheRowLimitFollowsTheLargeResultRules)
{
    const LimitCase cases[] = {
        {"auto quit",
         true,
         0,
         4,
         {u"rowa", u"rowb", u"rowc", u"Aborted after Max rows"},
         0,
         Zentrova::kLargeResultNone},
        {"abort",
         false,
         Zentrova::kLargeResultAbort,
         4,
         {u"rowa", u"rowb", u"rowc", u"Aborted by User"},
         1,
         Zentrova::kLargeResultAbort},
        {"continue",
         false,
         Zentrova::kLargeResultContinue,
         5,
         {u"rowa", u"rowb", u"rowc", u"rowd", u"rowe"},
         1,
         Zentrova::kLargeResultContinue},
        // The limit is reached at the third row and again at the fifth: the list keeps what follows.
        {"last rows", false, Zentrova::kLargeResultLastRows, 6, {u"rowf"}, 1, Zentrova::kLargeResultLastRows},
        {"last rows, ending on the limit",
         false,
         Zentrova::kLargeResultLastRows,
         5,
         {},
         1,
         Zentrova::kLargeResultLastRows},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Drops the previous case's rows, which ScriptLocks would otherwise add to.
        main.answers.erase(kSpLock);
        ScriptLocks(test.locks);
        host.largeResultAnswer = test.answer;
        // Resets the counter so that asked counts only this case.
        host.largeResultAsked = 0;
        choice = Zentrova::kLargeResultContinue; // the listing starts without a choice
        List(2, test.autoQuit);
        EXPECT_EQ(Resources(), test.expected);
        EXPECT_EQ(host.largeResultAsked, test.asked);
        EXPECT_EQ(choice, test.choiceAfter);
        EXPECT_EQ(main.statementsFreed, main.statementsAllocated);
    }
}

// onMain picks which connection's answer for text fails. fetchFails makes a fetch fail instead of
// the execute. rowsLeft is the number of list rows kept when the listing stops.
struct FailureCase
{
    const char* name;
    bool onMain;
    std::u16string text;
    bool fetchFails;
    std::u16string message;
    int rowsLeft;
};

TEST_F(LockListing, EachFailureIsReportedAndEndsTheListing)
{
    // The second lock's look-ups are the ones that fail.
    const std::vector<std::u16string> secondLock = {u"52", u"6", u"1978", u"3", u"KEY", u"", u"X", u"GRANT"};
    // Answers for the second lock, so that only the case's chosen statement fails.
    second.answers[UserLookup(u"52")] = {SQL_SUCCESS, {{u"u2", u"l2"}}};
    second.answers[DatabaseLookup(u"6")] = {SQL_SUCCESS, {{u"hr"}}};
    second.answers[ObjectLookup(u"1978")] = {SQL_SUCCESS, {{u"staff"}}};
    second.answers[IndexLookup(u"3")] = {SQL_SUCCESS, {{u"ix_staff"}}};
    const FailureCase cases[] = {
        {"executing sp_lock", true, kSpLock, false, u"Failure when looking up locks scripted failure", 0},
        {"fetching a lock", true, kSpLock, true, u"Failure when looking up sysobjects Name scripted failure",
         1},
        {"the user look-up", false, UserLookup(u"52"), false,
         u"Failure when looking up user scripted failure", 1},
        {"the database look-up", false, DatabaseLookup(u"6"), false,
         u"Failure when looking up database scripted failure", 1},
        {"the object look-up", false, ObjectLookup(u"1978"), false,
         u"Failure when looking up database scripted failure", 1},
        {"the index look-up", false, IndexLookup(u"3"), false,
         u"Failure when looking up database scripted failure", 1},
        {"fetching a look-up", false, ObjectLookup(u"1978"), true,
         u"Failure when looking up database Name scripted failure", 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case fails on its own copies, so the fixture's answers stay intact for the next
        // case.
        ScriptedQueries failingMain = main;
        ScriptedQueries failingSecond = second;
        failingMain.answers[kSpLock] = {SQL_SUCCESS, {Lock(u"51", u"2"), secondLock}};
        auto& answer = (test.onMain ? failingMain : failingSecond).answers[test.text];
        // On main, fetch 1 fails, so the first lock's row is listed first, giving rowsLeft 1. On
        // the second connection, the first fetch of the chosen look-up fails.
        if (test.fetchFails)
            answer.failingFetch = test.onMain ? 1 : 0;
        else
            answer.result = SQL_ERROR;
        // A fresh host, list and choice per case, so each case's messages and rows are counted
        // alone.
        TestRunHost failingHost;
        Zentrova::OutputListModel failingList;
        int failingChoice = 0;
        SqlServerLockListing(failingHost, failingList)
            .List(&failingMain, &failingSecond, {100, true, failingChoice});
        EXPECT_THAT(failingHost.messages, ElementsAre(test.message));
        EXPECT_EQ(failingList.RowCount(), test.rowsLeft);
        // The headings stay even when the listing stops early.
        EXPECT_EQ(failingList.ColumnCount(), 13);
        EXPECT_EQ(failingMain.statementsFreed, failingMain.statementsAllocated);
        EXPECT_EQ(failingSecond.statementsFreed, failingSecond.statementsAllocated);
    }
}

TEST_F(LockListing, WithoutTheSecondConnectionOnlyAMessageRowIsShown)
{
    // The old column and row must both be replaced by the single message column and row.
    list.InsertColumn(0, u"old", 80);
    list.InsertRow(0, u"old row");
    SqlServerLockListing(host, list).List(&main, nullptr, {100, true, choice});
    EXPECT_THAT(
        OutputListRows(list),
        ElementsAre(u"The locks are listed over the window's second connection, which is not connected."));
    EXPECT_EQ(list.ColumnAt(0).heading, u"Statement Not Executed");
    EXPECT_TRUE(main.executed.empty());
    // Nothing is allocated on main: the listing stops before running sp_lock.
    EXPECT_EQ(main.statementsAllocated, 0);
    // The choice is left as it was passed in.
    EXPECT_EQ(choice, Zentrova::kLargeResultContinue);
}

} // namespace

namespace {

using Zentrova::BuildObjectStatements;
using Zentrova::CatalogRoutine;

struct RoutineCase
{
    CatalogRoutine routine;
    std::u16string listQuery;
    std::u16string procedure;
};

// The listing query text differs per routine, so each case scripts its own. Each name returned
// becomes "exec procedure 'name';" with any single quote doubled, as the second name shows.
TEST(ObjectNameRoutines, BuildOneQuotedCallPerName)
{
    const RoutineCase cases[] = {
        {CatalogRoutine::kHelpIndex,
         u"Select distinct o.name from sysobjects o,sysindexes i  where o.type = 'U'  and o.id = i.id  and "
         u"i.indid > 0  and i.indid < 255  order by o.name;",
         u"sp_helpindex"},
        {CatalogRoutine::kSpaceUsed, u"Select name from sysobjects where type = 'U'  order by name;",
         u"sp_spaceused"},
        {CatalogRoutine::kHelpTables, u"Select name from sysobjects   where type = 'U'  order by name;",
         u"sp_help"},
        {CatalogRoutine::kHelpAllTables,
         u"Select name from sysobjects   where type in ('U','S')  order by name;", u"sp_help"},
        {CatalogRoutine::kHelpViews, u"Select name from sysobjects   where type = 'V'  order by name;",
         u"sp_help"},
        {CatalogRoutine::kHelpAllViews,
         u"Select name from sysobjects   where type in ('V','S')  order by name;", u"sp_help"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(Zentrova::WideToUtf8(test.listQuery));
        ScriptedQueries main;
        main.answers[test.listQuery] = {SQL_SUCCESS,
                                        {{u"a"}, {u"x'; drop table victim; --"}, {u"$pmskiv /etc/x"}}};
        TestRunHost host;
        const auto built = BuildObjectStatements(test.routine, main, host);
        const std::u16string call = u"exec " + test.procedure + u" '";
        EXPECT_THAT(built.statements, ElementsAre(call + u"a';", call + u"x''; drop table victim; --';",
                                                  call + u"$pmskiv /etc/x';"));
        // The combined text puts a newline before each call and a space after it.
        EXPECT_EQ(built.text, u"\n" + call + u"a'; \n" + call + u"x''; drop table victim; --'; \n" + call +
                                  u"$pmskiv /etc/x'; ");
        EXPECT_TRUE(host.messages.empty());
        // Exactly one statement, the listing query, is freed.
        EXPECT_EQ(main.statementsFreed, 1);
    }
}

TEST(ObjectNameRoutines, ReportLookUpFailuresAndKeepWhatWasBuilt)
{
    const std::u16string query = u"Select name from sysobjects   where type = 'V'  order by name;";
    ScriptedQueries main;
    // Fetch 1 fails with "lost", so the call for "v1" is kept and "v2" is never reached.
    main.answers[query] = {SQL_SUCCESS, {{u"v1"}, {u"v2"}}, 1, u"lost"};
    TestRunHost host;
    auto built = BuildObjectStatements(CatalogRoutine::kHelpViews, main, host);
    EXPECT_THAT(built.statements, ElementsAre(u"exec sp_help 'v1';"));
    EXPECT_THAT(host.messages, ElementsAre(u"Failure when looking up sysobjects Name lost"));

    // A failing execute, with -1 for no failing fetch, builds nothing. Its message says "name" in
    // lower case, where a failing fetch says "Name".
    main.answers[query] = {SQL_ERROR, {}, -1, u"no such table"};
    host.messages.clear();
    built = BuildObjectStatements(CatalogRoutine::kHelpViews, main, host);
    EXPECT_TRUE(built.statements.empty());
    EXPECT_TRUE(built.text.empty());
    EXPECT_THAT(host.messages, ElementsAre(u"Failure when looking up sysobjects name no such table"));
}

} // namespace
