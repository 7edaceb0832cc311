/*
 * Checks the catalogue-query table through ChooseCatalogBranch and CatalogCommands. For a command
 * id and a set of database-kind flags, the chosen branch carries either literal query text or a
 * routine, plus a list of column-width presets. The helpers build flag sets from pointers to bool
 * members, join quoted SQL pieces into one UTF-16 string, and copy the presets into a vector that
 * gtest can compare and print. The tests pin the exact texts and widths and the SQL Server routine
 * branches. They also check that the table matches the Sh&ow and S&ystem popups of kMenuBar plus
 * the sessions command, that an Oracle flag always picks the first branch, that unrecognised
 * products get null, and that branches are tried in order.
 */
#include "app/workspace/CatalogQueries.h"
#include "CommonNonMfcLib/StringUtil.h"
#include "app/workspace/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Zentrova::CatalogBranch;
using Zentrova::CatalogRoutine;
using Zentrova::ChooseCatalogBranch;
using Zentrova::DbmsKindFlags;
using Zentrova::ProductTest;

// Starts from a default-constructed flag set and switches on one or two members through pointers
// to bool members. The default nullptr for other sets only flag;
// With(&DbmsKindFlags::m_bSqlServer, &DbmsKindFlags::m_bProgress) sets both.
DbmsKindFlags With(bool DbmsKindFlags::*flag, bool DbmsKindFlags::*other = nullptr)
{
    DbmsKindFlags flags;
    flags.*flag = true;
    if (other)
        flags.*other = true;
    return flags;
}

// The text of quoted pieces written one after the other ("a" "b" -> ab).
std::u16string Pieces(const std::string& quoted)
{
    // Each double quote flips inside, so only characters between a pair of quotes are kept, and
    // the spaces between pieces are dropped. Pieces can therefore hold no quote themselves; the
    // Progress samples, which need quotes, are written as plain u"" literals instead.
    std::string text;
    bool inside = false;
    for (const char c : quoted) {
        if (c == '"')
            inside = !inside;
        else if (inside)
            text += c;
    }
    // Converted to UTF-16 because branch text is compared as a std::u16string.
    return Zentrova::Utf8ToWide(text);
}

// Widths() is copied into a std::vector<int> so EXPECT_EQ can compare it with a braced list and
// print both sides on a mismatch.
std::vector<int> Presets(const CatalogBranch& branch)
{
    const auto widths = branch.presets.Widths();
    return {widths.begin(), widths.end()};
}

// One expected table row. name labels the SCOPED_TRACE, and an empty presets list means the branch
// has no widths.
struct Sample
{
    const char* name;
    int id;
    DbmsKindFlags flags;
    std::u16string text;
    std::vector<int> presets;
};

// The SQL is pasted as raw strings in the quoted-concatenation form and joined by Pieces, so
// spacing at the piece joins is compared exactly. Every sample here expects a text branch, so
// routine must be kNone.
TEST(CatalogQueries, TextsAndPresetsAreTheDocumentedOnes)
{
    const DbmsKindFlags oracle = With(&DbmsKindFlags::m_bOracle);
    const DbmsKindFlags sqlServer = With(&DbmsKindFlags::m_bSqlServer);
    const Sample
        samples
            [] =
                {
                    {"Show Tablespaces, Oracle",
                     ID_SHOW_TABLESPACES,
                     oracle,
                     Pieces(
                         R"sql("select tablespace_name, file_id,sum(bytes/(1024*1024)) Mbytes, sum(blocks) blocks" " from user_free_space" " group by tablespace_name, file_id" " order by tablespace_name;")sql"),
                     {160, 40, 140, 120, 120}},
                    {"Show Columns, SQL Server",
                     ID_SHOW_COLUMNS,
                     sqlServer,
                     Pieces(
                         R"sql("Select b.name table_name, a.name column_name, c.name data_type, " " ISNULL(a.prec,0) length, ISNULL(a.prec,0) col_precision, ISNULL(a.scale,0) scale " " from " " sysobjects b, syscolumns a, systypes c " " where b.type in ('U','V') " " and b.id = a.id  " " and a.xusertype = c.xusertype " " order by b.name,colid;")sql"),
                     {180, 180}},
                    {"System Columns, SQL Server",
                     ID_SYSTEM_COLUMNS,
                     sqlServer,
                     Pieces(
                         R"sql("Select b.name table_name, a.name column_name, c.name data_type, " " ISNULL(a.prec,0) length, ISNULL(a.prec,0) col_precision, ISNULL(a.scale,0) scale " " from " " sysobjects b, syscolumns a, systypes c " " where b.type in ('U','V','S') " " and b.id = a.id  " " and a.xusertype = c.xusertype " " order by b.name,colid;")sql"),
                     {180, 180}},
                    {"System Grants, SQL Server",
                     ID_SYSTEM_GRANTS,
                     sqlServer,
                     Pieces(
                         R"sql("select u1.name granted_by,o.name, u0.name granted_to," "p.actadd, p.actmod, p.seladd, " "p.updadd, p.updmod,p.refadd, p.refmod " "from " "syspermissions p," "sysusers u0," "sysusers u1," "sysobjects o " "where p.id = o.id " "and p.grantee = u0.uid " "and p.grantor = u1.uid;")sql"),
                     {}},
                    {"Rollback Users, Oracle",
                     ID_SYSTEM_ROLLBACK_USERS,
                     oracle,
                     Pieces(
                         R"sql("SELECT r.name , p.sid, p.serial# , p.username, b.sql_text," "p.program,s.optsize, s.hwmsize ,s.writes,s.GETS," "s.xacts,s.extents,s.curblk,s.curext" " FROM v$lock l, v$session p, v$rollname r, v$rollstat s," " v$sql b, v$session a" " WHERE    l.sid = p.sid(+)" " AND      TRUNC (l.id1(+)/65536) = r.usn" " AND      l.type(+) = 'TX'" " AND      l.lmode(+) = 6" " AND      r.usn = s.usn(+)" " and   p.serial# = a.serial#(+)" " and p.sid = a.sid(+)" " and a.sql_address = b.address(+)" " ORDER BY r.name;")sql"),
                     {50, 60, 60, 80, 120, 90, 90, 90, 90, 90, 40, 40}},
                    {"Locks (User), Oracle",
                     ID_SYSTEM_LOCKS_USER,
                     oracle,
                     Pieces(
                         R"sql("SELECT  l.type,s.sid, s.serial#, s.username, s.osuser, s.client_identifier," "s.status, s.program, o.object_type, o.object_name, o.owner," "decode(l.lmode,0,'None',1,'Null',2,'Row-S',3,'Row-X',4,'Share',5,'S/Row-X',6,'Exclusive') as Type," "l.ctime as time_held,l.block as blocking" " FROM v$lock l, v$session s, all_objects o" " WHERE    l.sid = s.sid(+)" " AND l.sid > 2" " AND l.id1 = o.object_id;")sql"),
                     {50, 60, 60, 80, 80, 80, 80, 80, 80, 120, 80, 80, 80, 50}},
                    {"Sessions, Oracle",
                     ID_SHOW_SESSIONS,
                     oracle,
                     Pieces(
                         R"sql("select distinct username, status ,osuser, client_identifier, program, sql_text, " "v$session.sid, serial#, block_gets, physical_reads, " "optimizer_mode, optimizer_cost, logon_time" " from " "v$session, v$sql, v$sess_io " " where v$session.sql_address = v$sql.address (+)" " and v$session.sid = v$sess_io.sid (+) " " and v$session.type = 'USER'" " and v$session.username is not null" " order by username, status;")sql"),
                     {70, 70, 70, 70, 120, 380, 50, 50, 80, 80, 80, 80, 160}},
                    {"Show Grants, Ingres",
                     ID_SHOW_GRANTS,
                     With(&DbmsKindFlags::m_bIngres),
                     Pieces(
                         R"sql("select * from iipermits " "where object_owner <> '$ingres'" " order by object_owner, object_name;")sql"),
                     {}},
                    {"Show Users, Progress",
                     ID_SHOW_USERS,
                     With(&DbmsKindFlags::m_bProgress),
                     u"select * from pub.\"_user\";",
                     {}},
                    {"Show Table Sizes, Progress",
                     ID_SHOW_TABLE_SIZES,
                     With(&DbmsKindFlags::m_bProgress),
                     u"select * from pub.\"_file\";",
                     {200}},
                    {"System Users, DB2 (no closing semicolon)",
                     ID_SYSTEM_USERS,
                     With(&DbmsKindFlags::m_bDb2),
                     u"select * from sysibmadm.snapappl",
                     {}},
                    {"System Db Links, SQL Server",
                     ID_SYSTEM_DB_LINKS,
                     sqlServer,
                     u"exec master.dbo.sp_linkedservers;",
                     {200}},
                    {"System Views, Oracle",
                     ID_SYSTEM_VIEWS,
                     oracle,
                     u"select * from all_views order by view_name;",
                     {80, 140, 46, 1600}},
                };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const CatalogBranch* branch = ChooseCatalogBranch(sample.id, sample.flags);
        // ASSERT_NE ends this test on a missing branch before branch is dereferenced below.
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(branch->text, sample.text);
        EXPECT_EQ(branch->routine, CatalogRoutine::kNone);
        EXPECT_EQ(Presets(*branch), sample.presets);
    }
}

// One SQL Server command whose branch runs a routine instead of query text, with its expected
// widths.
struct RoutineCase
{
    int id;
    CatalogRoutine routine;
    std::vector<int> presets;
};

// Several ids share a routine: both table-size commands use kSpaceUsed and both index commands use
// kHelpIndex. Each expected branch has empty text and the routine, and only ID_SYSTEM_LOCKS_ALL
// has no widths.
TEST(CatalogQueries, SqlServerBranchesThatReadNamesCallTheirRoutines)
{
    const RoutineCase cases[] = {
        {ID_SHOW_TABLE_SIZES, CatalogRoutine::kSpaceUsed, {140, 140, 140}},
        {ID_SYSTEM_TABLE_SIZES, CatalogRoutine::kSpaceUsed, {200}},
        {ID_SHOW_INDEXES, CatalogRoutine::kHelpIndex, {200, 240, 1000}},
        {ID_SYSTEM_INDEXES, CatalogRoutine::kHelpIndex, {200, 240, 1000}},
        {ID_SHOW_TABLES, CatalogRoutine::kHelpTables, {180, 120, 120, 180}},
        {ID_SYSTEM_TABLES, CatalogRoutine::kHelpAllTables, {180, 120, 120, 180}},
        {ID_SHOW_VIEWS, CatalogRoutine::kHelpViews, {180, 120, 120, 180}},
        {ID_SYSTEM_VIEWS, CatalogRoutine::kHelpAllViews, {180, 120, 120, 180}},
        {ID_SYSTEM_LOCKS_ALL, CatalogRoutine::kLocks, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.id);
        const CatalogBranch* branch = ChooseCatalogBranch(test.id, With(&DbmsKindFlags::m_bSqlServer));
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(branch->routine, test.routine);
        EXPECT_TRUE(branch->text.empty());
        EXPECT_EQ(Presets(*branch), test.presets);
    }
}

// The ids are collected in CatalogCommands order to compare with the menu order below. Every
// command needs at least one branch with Oracle first, and only the two session ids may set
// sessionQuery.
TEST(CatalogQueries, EveryCommandOfBothMenusAndTheSessionsCommandIsInTheTable)
{
    std::vector<int> ids;
    for (const auto& command : Zentrova::CatalogCommands()) {
        ids.push_back(command.id);
        EXPECT_FALSE(command.branches.empty()) << command.id;
        EXPECT_EQ(command.branches.front().test, ProductTest::kOracle) << command.id;
        EXPECT_EQ(command.sessionQuery,
                  command.id == ID_SHOW_SESSIONS || command.id == ID_SYSTEM_USER_SESSIONS);
        // Comparing the two bools with EXPECT_NE requires exactly one of text and routine per
        // branch: never both and never neither.
        for (const auto& branch : command.branches)
            EXPECT_NE(branch.text.empty(), branch.routine == CatalogRoutine::kNone) << command.id;
    }
    std::vector<int> menuIds;
    bool inCatalogue = false;
    // Each kMenuPopup entry turns inCatalogue on when its caption is one of the two catalogue
    // popups and off for any other popup. Entries with a positive id inside those popups are
    // collected; entries with an id of zero or less are skipped.
    for (const auto& entry : kMenuBar) {
        if (entry.id == kMenuPopup)
            inCatalogue = entry.text == "Sh&ow" || entry.text == "S&ystem";
        else if (inCatalogue && entry.id > 0)
            menuIds.push_back(entry.id);
    }
    // The table is expected to list ID_SHOW_SESSIONS first, followed by the catalogue menu items
    // in menu order.
    menuIds.insert(menuIds.begin(), ID_SHOW_SESSIONS);
    EXPECT_EQ(ids, menuIds);
}

// Both Oracle flags are paired with each of four other products, eight combinations in all. Every
// command must resolve to its first branch by address, that is, to the table's own element.
// Together with the check above that the first branch tests kOracle, this shows the Oracle test
// matches m_bOracleDriver too.
TEST(CatalogQueries, OracleWinsOverEveryOtherProduct)
{
    for (bool DbmsKindFlags::*oracle : {&DbmsKindFlags::m_bOracle, &DbmsKindFlags::m_bOracleDriver}) {
        for (bool DbmsKindFlags::*other : {&DbmsKindFlags::m_bSqlServer, &DbmsKindFlags::m_bDb2,
                                           &DbmsKindFlags::m_bIngres, &DbmsKindFlags::m_bProgress}) {
            for (const auto& command : Zentrova::CatalogCommands()) {
                const CatalogBranch* branch = ChooseCatalogBranch(command.id, With(oracle, other));
                ASSERT_NE(branch, nullptr) << command.id;
                EXPECT_EQ(branch, &command.branches.front()) << command.id;
            }
        }
    }
}

// Default flags and ten flags on their own must find no branch for any command. ID_SQL_RUN is not
// in the table at all, so even Oracle gets null for it.
TEST(CatalogQueries, UnrecognisedProductsHaveNoBranch)
{
    std::vector<DbmsKindFlags> products = {DbmsKindFlags{}};
    for (bool DbmsKindFlags::*flag :
         {&DbmsKindFlags::m_bMySql, &DbmsKindFlags::m_bAccess, &DbmsKindFlags::m_bInformix,
          &DbmsKindFlags::m_bFoxpro, &DbmsKindFlags::m_bTeradata, &DbmsKindFlags::m_bRedBrick,
          &DbmsKindFlags::m_bSunbelt, &DbmsKindFlags::m_bIbm, &DbmsKindFlags::m_bText,
          &DbmsKindFlags::m_bUnknownDbms})
        products.push_back(With(flag));
    for (const auto& flags : products) {
        for (const auto& command : Zentrova::CatalogCommands())
            EXPECT_EQ(ChooseCatalogBranch(command.id, flags), nullptr) << command.id;
    }
    EXPECT_EQ(ChooseCatalogBranch(ID_SQL_RUN, With(&DbmsKindFlags::m_bOracle)), nullptr);
}

TEST(CatalogQueries, BranchesAreTestedInTheirOrder)
{
    // SQL Server and Progress both set: Show Table Sizes tests Progress first, Show Users SQL Server.
    const DbmsKindFlags both = With(&DbmsKindFlags::m_bSqlServer, &DbmsKindFlags::m_bProgress);
    // With Progress tested first for Show Table Sizes, the Progress branch wins even though the
    // SQL Server flag is also set.
    EXPECT_EQ(ChooseCatalogBranch(ID_SHOW_TABLE_SIZES, both)->test, ProductTest::kProgress);
    EXPECT_EQ(ChooseCatalogBranch(ID_SHOW_USERS, both)->test, ProductTest::kSqlServer);
    // Products without a text for the command fall through: Rollback Stats is Oracle's only.
    EXPECT_EQ(ChooseCatalogBranch(ID_SYSTEM_ROLLBACK_STATS, With(&DbmsKindFlags::m_bDb2)), nullptr);
    // DB2 does have a branch for Locks (All), whose text is a plain query rather than a routine.
    EXPECT_EQ(ChooseCatalogBranch(ID_SYSTEM_LOCKS_ALL, With(&DbmsKindFlags::m_bDb2))->text,
              u"SELECT * from SYSIBMADM.LOCKS_HELD;");
}

} // namespace
