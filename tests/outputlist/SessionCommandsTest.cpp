/*
 * Table-driven checks of the commands offered on a session list: the kill statement and
 * confirmation question built from one row for each product, refusal of rows that lack a user or
 * whose session fields are not plain non-negative integers, the Oracle trace statement, and which
 * session menu items each product gets. Flags builds the product flags from member pointers, and
 * SessionList builds a one-row OutputListModel with chosen cells, so each case states only the
 * cells that the product reads.
 */
#include "app/workspace/SessionCommands.h"

#include "CommonNonMfcLib/StringUtil.h"

#include <gtest/gtest.h>

using namespace Zentrova;

namespace {

// Sets each listed member of a default DbmsKindFlags to true through its member pointer; the other
// members keep their defaults.
DbmsKindFlags Flags(std::initializer_list<bool DbmsKindFlags::*> set)
{
    DbmsKindFlags flags;
    for (auto flag : set)
        flags.*flag = true;
    return flags;
}

// A session list of `columns` columns whose first row holds the given cells (column from 1).
OutputListModel SessionList(int columns, const std::vector<std::pair<int, std::u16string>>& cells)
{
    // Columns are named c1, c2 and so on with width 80; the row is inserted empty before its cells
    // are filled, and cell columns convert from 1-based to the model's 0-based index.
    OutputListModel list;
    for (int c = 0; c < columns; ++c)
        list.InsertColumn(c, u"c" + Utf8ToWide(std::to_string(c + 1)), 80);
    list.InsertRow(0, u"");
    for (const auto& [column, text] : cells)
        list.SetCell(0, column - 1, text);
    return list;
}

// Oracle reads the user from column 1, the sid from column 7 and the serial from column 8; a
// trailing .0 is dropped in the statement (4567.0 gives 4567).
const std::vector<std::pair<int, std::u16string>> kOracleRow = {{1, u"SCOTT"}, {7, u"123"}, {8, u"4567.0"}};
// SQL Server reads the spid from column 1 and shows column 6 where the question says Sid.
const std::vector<std::pair<int, std::u16string>> kSqlServerRow = {{1, u"53"}, {6, u"AWAITING COMMAND"}};
// DB2 reads the agent id from column 4 and shows column 6, with column 5 in parentheses, as the
// user.
const std::vector<std::pair<int, std::u16string>> kDb2Row = {{4, u"812"}, {5, u"db2bp"}, {6, u"DB2INST1"}};

TEST(SessionCommands, KillStatementPerProduct)
{
    struct Case
    {
        const char* name;
        DbmsKindFlags flags;
        int columns;
        std::vector<std::pair<int, std::u16string>> cells;
        // The expected user, sid and statement, compared as a whole with ==.
        SessionKill kill;
        std::u16string question;
    };
    const std::vector<Case> cases = {
        {"Oracle",
         Flags({&DbmsKindFlags::m_bOracle}),
         13,
         kOracleRow,
         {u"SCOTT", u"123", u"Alter system kill session '123,4567';"},
         u"Are you sure you wish to kill the user SCOTT, Sid 123"},
        {"Oracle's driver",
         Flags({&DbmsKindFlags::m_bOracleDriver}),
         13,
         {{1, u"SCOTT"}, {7, u" 123.0 "}, {8, u"4567"}},
         {u"SCOTT", u"123", u"Alter system kill session '123,4567';"},
         u"Are you sure you wish to kill the user SCOTT, Sid 123"},
        {"SQL Server",
         Flags({&DbmsKindFlags::m_bSqlServer}),
         20,
         kSqlServerRow,
         {u"53", u"AWAITING COMMAND", u"KILL 53;"},
         u"Are you sure you wish to kill the user 53, Sid AWAITING COMMAND"},
        {"DB2",
         Flags({&DbmsKindFlags::m_bDb2}),
         20,
         kDb2Row,
         {u"DB2INST1 (db2bp)", u"812", u"CALL SYSPROC.ADMIN_CMD( 'force application (812)');"},
         u"Are you sure you wish to kill the user DB2INST1 (db2bp), Sid 812"},
        // A later product in the order Oracle, SQL Server, DB2 wins.
        {"Oracle and SQL Server",
         Flags({&DbmsKindFlags::m_bOracle, &DbmsKindFlags::m_bSqlServer}),
         20,
         kSqlServerRow,
         {u"53", u"AWAITING COMMAND", u"KILL 53;"},
         u"Are you sure you wish to kill the user 53, Sid AWAITING COMMAND"},
    };
    // SCOPED_TRACE names the product when a check in this iteration fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = SessionList(c.columns, c.cells);
        // true marks the list as a session list, and 0 is the row to read.
        const auto kill = KillStatement(list, true, 0, c.flags);
        ASSERT_TRUE(kill.has_value());
        EXPECT_EQ(*kill, c.kill);
        EXPECT_EQ(KillQuestion(*kill), c.question);
        // Only a session list.
        EXPECT_FALSE(KillStatement(list, false, 0, c.flags).has_value());
        // Only a row on it.
        EXPECT_FALSE(KillStatement(list, true, 1, c.flags).has_value());
        // A negative row is refused, just as a row past the end is.
        EXPECT_FALSE(KillStatement(list, true, -1, c.flags).has_value());
    }
}

// Each case breaks one rule: a missing user or session field, a sid, serial or agent id that holds
// text, a comma, a quote or a minus sign, a list with fewer columns than the product reads, or a
// product with no kill statement.
TEST(SessionCommands, RefusesRowsWithoutAnIntegerSession)
{
    struct Case
    {
        const char* name;
        DbmsKindFlags flags;
        int columns;
        std::vector<std::pair<int, std::u16string>> cells;
    };
    const auto oracle = Flags({&DbmsKindFlags::m_bOracle});
    const auto sqlServer = Flags({&DbmsKindFlags::m_bSqlServer});
    const auto db2 = Flags({&DbmsKindFlags::m_bDb2});
    const std::vector<Case> cases = {
        {"Oracle, empty sid", oracle, 13, {{1, u"SCOTT"}, {8, u"4567"}}},
        {"Oracle, empty serial", oracle, 13, {{1, u"SCOTT"}, {7, u"123"}}},
        {"Oracle, text sid", oracle, 13, {{1, u"SCOTT"}, {7, u"1,2"}, {8, u"4567"}}},
        {"Oracle, quote in serial", oracle, 13, {{1, u"SCOTT"}, {7, u"1"}, {8, u"2';drop"}}},
        {"Oracle, negative sid", oracle, 13, {{1, u"SCOTT"}, {7, u"-1"}, {8, u"2"}}},
        {"Oracle, empty user", oracle, 13, {{7, u"1"}, {8, u"2"}}},
        {"Oracle, too few columns", oracle, 7, {{1, u"SCOTT"}, {7, u"1"}}},
        {"SQL Server, text spid", sqlServer, 20, {{1, u"sa"}, {6, u"x"}}},
        {"SQL Server, empty spid", sqlServer, 20, {{6, u"x"}}},
        {"SQL Server, one-column message list", sqlServer, 1, {{1, u"53"}}},
        {"DB2, text agent id", db2, 20, {{4, u"12; drop"}, {5, u"a"}, {6, u"b"}}},
        {"DB2, empty agent id", db2, 20, {{5, u"a"}, {6, u"b"}}},
        {"unknown product", Flags({&DbmsKindFlags::m_bUnknownDbms}), 20, kOracleRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KillStatement(SessionList(c.columns, c.cells), true, 0, c.flags).has_value());
    }
}

// The statement takes the sid and serial from columns 7 and 8, and the last argument picks TRUE or
// FALSE. A list that is not a session list, a non-integer sid, or any product other than Oracle
// and its driver gives nothing.
TEST(SessionCommands, TraceOnlyForOracle)
{
    const auto list = SessionList(13, kOracleRow);
    for (const auto flag : {&DbmsKindFlags::m_bOracle, &DbmsKindFlags::m_bOracleDriver}) {
        EXPECT_EQ(TraceStatement(list, true, 0, Flags({flag}), true),
                  u"{Call sys.dbms_system.set_sql_trace_in_session(123,4567,TRUE)};");
        EXPECT_EQ(TraceStatement(list, true, 0, Flags({flag}), false),
                  u"{Call sys.dbms_system.set_sql_trace_in_session(123,4567,FALSE)};");
    }
    EXPECT_FALSE(TraceStatement(list, false, 0, Flags({&DbmsKindFlags::m_bOracle}), true));
    EXPECT_FALSE(TraceStatement(SessionList(13, {{1, u"SCOTT"}, {7, u"x"}, {8, u"1"}}), true, 0,
                                Flags({&DbmsKindFlags::m_bOracle}), true));
    for (const auto flag : {&DbmsKindFlags::m_bSqlServer, &DbmsKindFlags::m_bDb2, &DbmsKindFlags::m_bMySql})
        EXPECT_FALSE(TraceStatement(list, true, 0, Flags({flag}), true));
}

// The first value follows the products that TraceStatement serves and the second those that
// KillStatement serves; Ingres gets neither.
TEST(SessionCommands, MenuItemsPerProduct)
{
    EXPECT_EQ(SessionMenuItems(Flags({&DbmsKindFlags::m_bOracle})), (SessionMenuState{true, true}));
    EXPECT_EQ(SessionMenuItems(Flags({&DbmsKindFlags::m_bOracleDriver})), (SessionMenuState{true, true}));
    EXPECT_EQ(SessionMenuItems(Flags({&DbmsKindFlags::m_bSqlServer})), (SessionMenuState{false, true}));
    EXPECT_EQ(SessionMenuItems(Flags({&DbmsKindFlags::m_bDb2})), (SessionMenuState{false, true}));
    EXPECT_EQ(SessionMenuItems(Flags({&DbmsKindFlags::m_bIngres})), (SessionMenuState{false, false}));
}

} // namespace
