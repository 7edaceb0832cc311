/*
 * Tests the enabling rules, which map a CommandContext to a CommandUi holding an enabled flag and
 * an optional checked state. It also tests CommandTable, whose rows bind one or more ids to a
 * handler and an optional rule, and CommandRoute, which asks its tables in list order and lets the
 * first owner answer. Window gives a context with an active window, and Check applies a rule and
 * compares both fields. For an id no table owns, the route falls back to UnhandledCommandUi, which
 * greys the item and clears its mark only for check commands.
 */
#include "app/workspace/CommandEnabling.h"
#include "app/workspace/CommandTable.h"
#include "app/workspace/Resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Zentrova::CommandContext;
using Zentrova::CommandRoute;
using Zentrova::CommandTable;
using Zentrova::CommandUi;
namespace Rules = Zentrova::CommandRules;

// Only windowActive is set. Tests that need another mode change that field on their own copy and
// rely on the defaults for the rest.
CommandContext Window()
{
    CommandContext context;
    context.windowActive = true;
    return context;
}

struct Case
{
    const char* name;
    Zentrova::CommandRule rule;
    CommandContext context;
    CommandUi expected;
};

// checked is compared as a std::optional, so an expected std::nullopt means the rule must report
// no check state at all, not false.
void Check(const Case& test)
{
    SCOPED_TRACE(test.name);
    const CommandUi ui = test.rule(test.context);
    EXPECT_EQ(ui.enabled, test.expected.enabled);
    EXPECT_EQ(ui.checked, test.expected.checked);
}

// The eight catalogue ids that IsOracleFlavoured must recognise. NotForSqlServer greys them only
// when sqlServer is set.
constexpr int kOracleFlavoured[] = {
    ID_SHOW_SEQUENCES,        ID_SHOW_USER_SYNONYMS,    ID_SHOW_PUBLIC_SYNONYMS, ID_SYSTEM_SEQUENCES,
    ID_SYSTEM_ROLLBACK_STATS, ID_SYSTEM_ROLLBACK_USERS, ID_SYSTEM_LOCKS_USER,    ID_SYSTEM_LOCKS_OBJECT,
};

TEST(CommandEnabling, GreysTheEightOracleFlavouredItemsForSqlServerOnly)
{
    CommandContext sqlServer = Window();
    sqlServer.sqlServer = true;
    for (int id : kOracleFlavoured) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Rules::IsOracleFlavoured(id));
    }
    Check({"SQL Server", Rules::NotForSqlServer, sqlServer, {false, std::nullopt}});
    Check({"other data source", Rules::NotForSqlServer, Window(), {true, std::nullopt}});
    // The other catalogue items stay as their handlers leave them.
    EXPECT_FALSE(Rules::IsOracleFlavoured(ID_SYSTEM_LOCKS_ALL));
    EXPECT_FALSE(Rules::IsOracleFlavoured(ID_SHOW_TABLES));
}

// OutListOnly always enables the item and checks it only while outEdit, outFileList and
// outFileOnly are all off. fileOnly also clears outList to match how that mode is set.
TEST(CommandEnabling, ChecksListOnlyOnlyWhileNoOtherModeIsOn)
{
    CommandContext list = Window();
    CommandContext edit = Window();
    edit.outEdit = true;
    CommandContext fileList = Window();
    fileList.outFileList = true;
    CommandContext fileOnly = Window();
    fileOnly.outList = false;
    fileOnly.outFileOnly = true;
    const Case cases[] = {
        {"list only", Rules::OutListOnly, list, {true, true}},
        // The list receives rows in Edit + List and File + List, yet List Only has no mark.
        {"edit + list", Rules::OutListOnly, edit, {true, false}},
        {"file + list", Rules::OutListOnly, fileList, {true, false}},
        {"file only", Rules::OutListOnly, fileOnly, {true, false}},
    };
    for (const Case& test : cases)
        Check(test);
}

// HistorySelection needs the history switch on and a selected entry; HistorySwitch needs only the
// switch. noHistory keeps a selection to show that the switch alone decides once history is off.
TEST(CommandEnabling, EnablesTheHistoryCommandsByTheSwitchAndTheSelection)
{
    CommandContext selected = Window();
    selected.historySelected = true;
    CommandContext unselected = Window();
    CommandContext noHistory = Window();
    noHistory.history = false;
    noHistory.historySelected = true;
    const Case cases[] = {
        {"selected: Run or Copy", Rules::HistorySelection, selected, {true, std::nullopt}},
        {"selected: Paste", Rules::HistorySwitch, selected, {true, std::nullopt}},
        {"no selection: Run or Copy", Rules::HistorySelection, unselected, {false, std::nullopt}},
        {"no selection: Paste", Rules::HistorySwitch, unselected, {true, std::nullopt}},
        {"history off: Run or Copy", Rules::HistorySelection, noHistory, {false, std::nullopt}},
        {"history off: Paste", Rules::HistorySwitch, noHistory, {false, std::nullopt}},
    };
    for (const Case& test : cases)
        Check(test);
}

// Check commands come back as {false, false} so a stale mark is cleared. Other commands come back
// as {false, nullopt}, which leaves no check state.
TEST(CommandEnabling, ACommandNoOwnerHandlesIsGreyedWithoutItsCheckMark)
{
    for (int id : {ID_OUT_LIST_ONLY, ID_APPEND_TO_FILE, ID_TOGGLE_UNICODE, ID_TABLE_TOOLBAR_VISIBLE,
                   ID_SHOW_HISTORY_BARS, ID_THEME_2003, ID_LARGE_ICONS}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Zentrova::IsCheckCommand(id));
        EXPECT_EQ(Zentrova::UnhandledCommandUi(id), (CommandUi{false, false}));
    }
    for (int id : {ID_SQL_RUN, ID_PASTE_TO_HISTORY, ID_SHOW_SEQUENCES, ID_NARROW_SPLIT}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Zentrova::IsCheckCommand(id));
        EXPECT_EQ(Zentrova::UnhandledCommandUi(id), (CommandUi{false, std::nullopt}));
    }
}

TEST(CommandTable, RoutesRunsAndShowsACommandFromOneRow)
{
    std::vector<int> ran;
    CommandTable window;
    // Add returns the table so rows chain. The {ID_EDIT_FIND, ID_EDIT_REPLACE} row shares one
    // handler, which records ID_EDIT_FIND whichever id runs.
    window
        .Add(
            ID_OUT_LIST_ONLY, [&] { ran.push_back(ID_OUT_LIST_ONLY); }, Rules::OutListOnly)
        .Add({ID_EDIT_FIND, ID_EDIT_REPLACE}, [&] { ran.push_back(ID_EDIT_FIND); })
        .Add(
            ID_PASTE_TO_HISTORY, [&] { ran.push_back(ID_PASTE_TO_HISTORY); }, Rules::HistorySwitch);
    CommandTable application;
    application.Add(ID_FILE_NEW, [&] { ran.push_back(ID_FILE_NEW); }).Add(ID_PASTE_TO_HISTORY, [&] {
        ran.push_back(-1);
    });

    EXPECT_TRUE(window.Handles(ID_EDIT_REPLACE));
    EXPECT_FALSE(window.Handles(ID_FILE_NEW));
    // The expected Ids() order differs from the order of the Add calls, with the two-id row's ids
    // last.
    EXPECT_EQ(window.Ids(),
              (std::vector<int>{ID_OUT_LIST_ONLY, ID_PASTE_TO_HISTORY, ID_EDIT_FIND, ID_EDIT_REPLACE}));

    CommandContext context = Window();
    context.outEdit = true;
    context.history = false;
    // The window table is asked before the application table, so the window wins for ids both
    // tables own.
    const CommandRoute route({&window, &application});
    EXPECT_EQ(route.Update(ID_OUT_LIST_ONLY, context), (CommandUi{true, false})) << "the row's rule";
    EXPECT_EQ(route.Update(ID_EDIT_REPLACE, context), (CommandUi{true, std::nullopt})) << "no rule: enabled";
    EXPECT_EQ(route.Update(ID_FILE_NEW, context), (CommandUi{true, std::nullopt}));
    // Both tables own ID_PASTE_TO_HISTORY. The window's HistorySwitch rule answers, and with
    // history off the item is greyed.
    EXPECT_EQ(route.Update(ID_PASTE_TO_HISTORY, context), (CommandUi{false, std::nullopt}))
        << "the first owner's rule";
    EXPECT_EQ(route.Update(ID_APPEND_TO_FILE, context), (CommandUi{false, false})) << "no owner: greyed";
    EXPECT_EQ(route.Update(ID_SQL_RUN, context), (CommandUi{false, std::nullopt}));

    EXPECT_TRUE(route.Run(ID_EDIT_REPLACE));
    // Runs the window's handler, so the application's handler, which would record -1, never runs.
    EXPECT_TRUE(route.Run(ID_PASTE_TO_HISTORY));
    EXPECT_TRUE(route.Run(ID_FILE_NEW));
    // No owner: Run returns false and no handler runs, which is why ran holds only three ids.
    EXPECT_FALSE(route.Run(ID_SQL_RUN));
    EXPECT_EQ(ran, (std::vector<int>{ID_EDIT_FIND, ID_PASTE_TO_HISTORY, ID_FILE_NEW}));

    // Without the window only the application's commands are left.
    const CommandRoute alone({&application});
    // Without the window no table owns ID_OUT_LIST_ONLY, so it falls back to greyed and unchecked.
    EXPECT_EQ(alone.Update(ID_OUT_LIST_ONLY, context), (CommandUi{false, false}));
    EXPECT_EQ(alone.Owner(ID_PASTE_TO_HISTORY), &application);
}

// Add throws std::logic_error on a duplicate id and on an empty std::function, and the refused row
// is not kept. Unlike a route, a table's Update returns nullopt for an id it does not own.
TEST(CommandTable, RefusesASecondRowForAnIdAndARowWithoutHandler)
{
    CommandTable table;
    table.Add(ID_SQL_RUN, [] {});
    EXPECT_THROW(table.Add(ID_SQL_RUN, [] {}), std::logic_error);
    EXPECT_THROW(table.Add(ID_EXECUTE_BLOCK, {}), std::logic_error);
    EXPECT_FALSE(table.Handles(ID_EXECUTE_BLOCK));
    EXPECT_FALSE(table.Run(ID_EXECUTE_BLOCK));
    EXPECT_EQ(table.Update(ID_EXECUTE_BLOCK, Window()), std::nullopt);
}

} // namespace
