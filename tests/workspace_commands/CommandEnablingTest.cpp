#include "app/workspace/CommandEnabling.h"
#include "app/workspace/Resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Zentrova::CommandContext;
using Zentrova::CommandUi;
using Zentrova::UpdateCommandUi;

CommandContext Window()
{
    CommandContext context;
    context.windowActive = true;
    return context;
}

struct Case
{
    const char* name;
    int id;
    CommandContext context;
    CommandUi expected;
    bool handled = true;
};

void Check(const Case& test)
{
    SCOPED_TRACE(std::string(test.name) + " (" + std::to_string(test.id) + ")");
    const CommandUi ui = UpdateCommandUi(test.id, test.handled, test.context);
    EXPECT_EQ(ui.enabled, test.expected.enabled);
    EXPECT_EQ(ui.checked, test.expected.checked);
}

constexpr int kOracleFlavoured[] = {
    ID_SHOW_SEQUENCES,        ID_SHOW_USER_SYNONYMS,    ID_SHOW_PUBLIC_SYNONYMS, ID_SYSTEM_SEQUENCES,
    ID_SYSTEM_ROLLBACK_STATS, ID_SYSTEM_ROLLBACK_USERS, ID_SYSTEM_LOCKS_USER,    ID_SYSTEM_LOCKS_OBJECT,
};

TEST(CommandEnabling, GreysTheEightOracleFlavouredItemsForSqlServerOnly)
{
    CommandContext sqlServer = Window();
    sqlServer.sqlServer = true;
    for (int id : kOracleFlavoured) {
        Check({"SQL Server", id, sqlServer, {false, std::nullopt}});
        Check({"other data source", id, Window(), {true, std::nullopt}});
    }
    // The other catalogue items stay as their handlers leave them.
    Check({"Locks All on SQL Server", ID_SYSTEM_LOCKS_ALL, sqlServer, {true, std::nullopt}});
    Check({"Tables on SQL Server", ID_SHOW_TABLES, sqlServer, {true, std::nullopt}});
}

TEST(CommandEnabling, ChecksTheOutputModeThatIsOn)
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
        {"list only: List Only", ID_OUT_LIST_ONLY, list, {true, true}},
        {"list only: Edit + List", ID_OUT_EDIT_LIST, list, {true, false}},
        {"list only: File + List", ID_OUT_FILE_LIST, list, {true, false}},
        {"list only: File Only", ID_OUT_FILE_ONLY, list, {true, false}},
        // The list receives rows in Edit + List and File + List, yet List Only has no mark.
        {"edit + list: List Only", ID_OUT_LIST_ONLY, edit, {true, false}},
        {"edit + list: Edit + List", ID_OUT_EDIT_LIST, edit, {true, true}},
        {"file + list: List Only", ID_OUT_LIST_ONLY, fileList, {true, false}},
        {"file + list: File + List", ID_OUT_FILE_LIST, fileList, {true, true}},
        {"file only: List Only", ID_OUT_LIST_ONLY, fileOnly, {true, false}},
        {"file only: File Only", ID_OUT_FILE_ONLY, fileOnly, {true, true}},
        {"file only: File + List", ID_OUT_FILE_LIST, fileOnly, {true, false}},
    };
    for (const Case& test : cases)
        Check(test);
}

TEST(CommandEnabling, ChecksTheSwitchesByTheirFlags)
{
    CommandContext on = Window();
    on.autoQuitMaxRows = on.appendToFile = on.unicodeFiles = on.tableToolbarVisible = on.history = true;
    CommandContext off = Window();
    off.autoQuitMaxRows = off.appendToFile = off.unicodeFiles = off.tableToolbarVisible = off.history = false;
    for (int id : {ID_AUTO_QUIT_MAX_ROWS, ID_APPEND_TO_FILE, ID_TOGGLE_UNICODE, ID_TABLE_TOOLBAR_VISIBLE,
                   ID_SHOW_HISTORY_BARS}) {
        Check({"on", id, on, {true, true}});
        Check({"off", id, off, {true, false}});
    }
}

TEST(CommandEnabling, EnablesTheHistoryCommandsByTheSwitchAndTheSelection)
{
    CommandContext selected = Window();
    selected.historySelected = true;
    CommandContext unselected = Window();
    CommandContext noHistory = Window();
    noHistory.history = false;
    noHistory.historySelected = true;
    const Case cases[] = {
        {"selected: Run", ID_RUN_HISTORY_COMMAND, selected, {true, std::nullopt}},
        {"selected: Copy", ID_COPY_FROM_HISTORY, selected, {true, std::nullopt}},
        {"selected: Paste", ID_PASTE_TO_HISTORY, selected, {true, std::nullopt}},
        {"no selection: Run", ID_RUN_HISTORY_COMMAND, unselected, {false, std::nullopt}},
        {"no selection: Copy", ID_COPY_FROM_HISTORY, unselected, {false, std::nullopt}},
        {"no selection: Paste", ID_PASTE_TO_HISTORY, unselected, {true, std::nullopt}},
        {"history off: Run", ID_RUN_HISTORY_COMMAND, noHistory, {false, std::nullopt}},
        {"history off: Copy", ID_COPY_FROM_HISTORY, noHistory, {false, std::nullopt}},
        {"history off: Paste", ID_PASTE_TO_HISTORY, noHistory, {false, std::nullopt}},
        {"history off: combo", ID_HISTORY_COMBO, noHistory, {true, std::nullopt}},
        {"history off: Show Bars", ID_SHOW_HISTORY_BARS, noHistory, {true, false}},
    };
    for (const Case& test : cases)
        Check(test);
}

TEST(CommandEnabling, ChecksTheLookWithOrWithoutAWindow)
{
    CommandContext look2005;
    look2005.theme2003 = false;
    look2005.theme2005 = true;
    look2005.brightIcons = false;
    look2005.largeIcons = true;
    CommandContext look2003 = Window();
    const Case cases[] = {
        {"2005: 2003 Theme", ID_THEME_2003, look2005, {true, false}},
        {"2005: 2005 Theme", ID_THEME_2005, look2005, {true, true}},
        {"2005: Bright Icons", ID_BRIGHT_ICONS, look2005, {true, false}},
        {"2005: Large Icons", ID_LARGE_ICONS, look2005, {true, true}},
        {"2003: 2003 Theme", ID_THEME_2003, look2003, {true, true}},
        {"2003: 2005 Theme", ID_THEME_2005, look2003, {true, false}},
        {"2003: Bright Icons", ID_BRIGHT_ICONS, look2003, {true, true}},
        {"2003: Large Icons", ID_LARGE_ICONS, look2003, {true, false}},
        {"Narrow Split has no mark", ID_NARROW_SPLIT, look2003, {true, std::nullopt}},
    };
    for (const Case& test : cases)
        Check(test);
}

TEST(CommandEnabling, WithoutAWindowOnlyHandledCommandsAreEnabledAndWindowMarksAreOff)
{
    CommandContext none;
    none.historySelected = true;
    none.sqlServer = true;
    const Case cases[] = {
        {"Run without a handler", ID_SQL_RUN, none, {false, std::nullopt}, false},
        {"New Connection", ID_FILE_NEW, none, {true, std::nullopt}, true},
        {"List Only", ID_OUT_LIST_ONLY, none, {false, false}, false},
        {"Append to File", ID_APPEND_TO_FILE, none, {false, false}, false},
        {"Paste to History", ID_PASTE_TO_HISTORY, none, {false, std::nullopt}, false},
        {"Sequences", ID_SHOW_SEQUENCES, none, {false, std::nullopt}, false},
    };
    for (const Case& test : cases)
        Check(test);
}

TEST(CommandEnabling, NoRuleEnablesACommandWithoutAHandler)
{
    CommandContext context = Window();
    context.historySelected = true;
    for (int id :
         {ID_SHOW_SEQUENCES, ID_OUT_LIST_ONLY, ID_RUN_HISTORY_COMMAND, ID_PASTE_TO_HISTORY, ID_SQL_RUN}) {
        Check({"without handler", id, context, {false, UpdateCommandUi(id, true, context).checked}, false});
        Check({"with handler", id, context, {true, UpdateCommandUi(id, true, context).checked}, true});
    }
}

} // namespace
