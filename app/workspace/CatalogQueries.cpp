/*
 * Holds the fixed catalog queries behind the Show and System menus and the two sessions commands,
 * and picks the one that fits the connected product. Each command row maps a menu id to a table of
 * branches. Each branch gives a product test, a statement text, optional column width presets and
 * an optional routine that builds statements instead of the text. ChooseCatalogBranch walks a
 * command's branches in table order and returns the first whose test holds, so order decides the
 * outcome when more than one product flag is set.
 */
#include "app/workspace/CatalogQueries.h"

#include "app/workspace/Resource.h"

#include <algorithm>

namespace Zentrova {
namespace {

using enum ProductTest;

// Branch fields are, in order: product test, statement text, column width presets and routine.
// Trailing fields left out take their defaults, so most rows give only a test and a text.
constexpr CatalogBranch kShowTablespaces[] = {
    {kOracle,
     u"select tablespace_name, file_id,sum(bytes/(1024*1024)) Mbytes, sum(blocks) blocks"
     u" from user_free_space"
     u" group by tablespace_name, file_id"
     u" order by tablespace_name;",
     {160, 40, 140, 120, 120}},
    {kSqlServer, u"select * from master.dbo.sysfilegroups;"},
    {kIngres, u"select * from iilocation_info;"},
    {kProgress, u"select * from pub.\"_areastatus\";"},
    {kDb2, u"select * from sysibm.systablespaces;"},
};
// Progress comes before SQL Server here, unlike most tables. The SQL Server row has empty text and
// relies on the kSpaceUsed routine.
constexpr CatalogBranch kShowTableSizes[] = {
    {kOracle,
     u"select segment_name, segment_type,tablespace_name, "
     u"sum(bytes/(1024*1024)) as Mbytes, sum(blocks) as blocks "
     u"from user_extents "
     u"group by segment_name, segment_type, tablespace_name "
     u"order by segment_name;",
     {220, 80, 140, 120, 120}},
    {kProgress, u"select * from pub.\"_file\";", {200}},
    {kSqlServer, {}, {140, 140, 140}, CatalogRoutine::kSpaceUsed},
    {kIngres, u"select * from iistats;"},
    {kDb2, u"select * from syscat.tables order by tabschema, tabname;"},
};
// Per-user link listings. The SQL Server text runs the linked-server procedure in the current
// database, while the System version names master.dbo.
constexpr CatalogBranch kShowDbLinks[] = {
    {kOracle, u"select * from user_db_links order by db_link;", {220, 100, 100, 100, 120}},
    {kSqlServer, u"exec sp_linkedservers;", {200}},
    {kIngres, u"select * from iidbprivileges;"},
};
// There is no SQL Server branch, so for a SQL Server-only connection this command does nothing.
constexpr CatalogBranch kShowSequences[] = {
    {kOracle,
     u"select * from user_sequences order by sequence_name;",
     {220, 80, 80, 80, 80, 40, 40, 80, 140}},
    {kDb2, u"select * from syscat.sequences order by seqschema, seqname;"},
    {kProgress, u"select * from pub.\"_sequence\";"},
    {kIngres, u"select * from ii_sequence_values;"},
};
// The SQL Server text filters sysobjects on three type letters and needs no routine.
constexpr CatalogBranch kShowConstraints[] = {
    {kOracle, u"select * from user_constraints order by owner,table_name;", {80, 120, 40, 120, 200}},
    {kSqlServer, u"select * from sysobjects where type in ('K','F','C') order by name;", {200}},
    {kIngres, u"select * from iiconstraints "
              u"order by schema_name, table_name;"},
};
// The Ingres row reads the same text as the public synonym command below, so both commands give
// the same Ingres result.
constexpr CatalogBranch kShowUserSynonyms[] = {
    {kOracle,
     u"select * from user_synonyms order by synonym_name;",
     {240, 140, 240, 140, 140, 40, 40, 80, 140}},
    {kIngres, u"select * from iisynonyms order by synonym_owner, synonym_name;"},
};
// The Oracle text keeps public synonyms whose target owner is neither SYS nor SYSTEM.
constexpr CatalogBranch kShowPublicSynonyms[] = {
    {kOracle,
     u"select * from all_synonyms "
     u"where owner = 'PUBLIC' and table_owner "
     u"not in ('SYS','SYSTEM') order by synonym_name;",
     {140, 240, 140, 240, 140, 40, 40, 80, 140}},
    {kIngres, u"select * from iisynonyms order by synonym_owner, synonym_name;"},
};
// The Oracle row has no presets, so its column widths are left empty. The Ingres text drops rows
// whose system_use is 'S'.
constexpr CatalogBranch kShowIndexes[] = {
    {kOracle, u"select * from user_indexes order by table_owner, table_name;"},
    {kSqlServer, {}, {200, 240, 1000}, CatalogRoutine::kHelpIndex},
    {kDb2, u"select * from syscat.indexes "
           u"order by indschema, indname;"},
    {kIngres, u"select * from iiindexes "
              u"where system_use <> 'S' "
              u"order by index_owner, index_name;"},
};
// The SQL Server text joins syspermissions to sysusers twice, once for the grantor and once for
// the grantee, and to sysobjects, leaving out objects of type 'S'.
constexpr CatalogBranch kShowGrants[] = {
    {kOracle, u"select * from user_tab_privs order by table_name;", {100, 100, 240, 100, 380, 80, 80}},
    {kSqlServer, u"select u1.name granted_by,o.name, u0.name granted_to,"
                 u"p.actadd, p.actmod, p.seladd, "
                 u"p.updadd, p.updmod,p.refadd, p.refmod "
                 u"from "
                 u"syspermissions p,"
                 u"sysusers u0,"
                 u"sysusers u1,"
                 u"sysobjects o "
                 u"where o.type <> 'S' "
                 u"and p.id = o.id "
                 u"and p.grantee = u0.uid "
                 u"and p.grantor = u1.uid;"},
    {kIngres, u"select * from iipermits "
              u"where object_owner <> '$ingres'"
              u" order by object_owner, object_name;"},
};
// The SQL Server text lists columns of objects typed 'U' or 'V'. The Ingres text drops columns
// marked as system maintained.
constexpr CatalogBranch kShowColumns[] = {
    {kOracle, u"select * from user_tab_columns order by column_name;", {120, 200}},
    {kSqlServer,
     u"Select b.name table_name, a.name column_name, c.name data_type, "
     u" ISNULL(a.prec,0) length, ISNULL(a.prec,0) col_precision, ISNULL(a.scale,0) scale "
     u" from "
     u" sysobjects b, syscolumns a, systypes c "
     u" where b.type in ('U','V') "
     u" and b.id = a.id  "
     u" and a.xusertype = c.xusertype "
     u" order by b.name,colid;",
     {180, 180}},
    {kIngres, u"select * from iicolumns "
              u"where column_system_maintained = 'N' "
              u"order by column_name;"},
    {kDb2, u"select * from syscat.columns "
           u"order by tabschema,tabname,colno;"},
};
// SQL Server builds its statements with the kHelpTables routine. The Ingres text leaves out rows
// owned by 'ingres' or '$ingres' and rows of table_type 'I'.
constexpr CatalogBranch kShowTables[] = {
    {kOracle, u"select * from user_tables order by table_name;", {200, 120}},
    {kSqlServer, {}, {180, 120, 120, 180}, CatalogRoutine::kHelpTables},
    {kIngres, u"select * from iitables "
              u"where table_owner <> 'ingres' "
              u"and table_owner <> '$ingres' "
              u"and table_type <> 'I' "
              u"order by table_owner, table_name;"},
    {kDb2, u"select * from syscat.tables "
           u"order by tabschema, tabname;"},
};
// Like the table listing: the SQL Server row uses kHelpViews, and the Ingres text leaves out the
// same two owners.
constexpr CatalogBranch kShowViews[] = {
    {kOracle, u"select * from user_views order by view_name;", {140, 50, 1600}},
    {kSqlServer, {}, {180, 120, 120, 180}, CatalogRoutine::kHelpViews},
    {kIngres, u"select * from iiviews "
              u"where table_owner <> 'ingres' "
              u"and table_owner <> '$ingres' "
              u"order by table_owner, table_name;"},
    {kDb2, u"select * from syscat.views "
           u"order by viewschema, viewname;"},
};
// Five branches, so any of the five product tests gives a result. SQL Server is tried before
// Progress.
constexpr CatalogBranch kShowUsers[] = {
    {kOracle, u"select * from user_users order by username;", {120, 80, 140, 140}},
    {kIngres, u"select * from iiusers;"},
    {kDb2, u"select * from sysibmadm.applications;"},
    {kSqlServer, u"select * from sysusers;"},
    {kProgress, u"select * from pub.\"_user\";"},
};
// The System tablespace listing reads dba_free_space instead of the per-user view, and orders DB2
// before SQL Server.
constexpr CatalogBranch kSystemTablespaces[] = {
    {kOracle,
     u"select tablespace_name, file_id, sum(bytes)/(1024*1024) Mbytes,"
     u" sum(blocks) Blocks"
     u" from dba_free_space "
     u" group by tablespace_name, file_id "
     u"order by tablespace_name;",
     {160, 40, 140, 140}},
    {kDb2, u"select * from sysibm.systablespaces;"},
    {kSqlServer, u"select * from master.dbo.sysfilegroups;"},
    {kIngres, u"select * from iilocation_info;"},
};
// Unlike the Show version, the Oracle text sums raw bytes rather than megabytes, reading
// dba_extents.
constexpr CatalogBranch kSystemTableSizes[] = {
    {kOracle,
     u"select segment_name, segment_type,tablespace_name, "
     u"sum(bytes) bytes, sum(blocks) blocks "
     u"from dba_extents "
     u"group by segment_name, segment_type, tablespace_name "
     u"order by segment_name;",
     {220, 80, 140, 120, 120}},
    {kSqlServer, {}, {200}, CatalogRoutine::kSpaceUsed},
    {kIngres, u"select * from iistats;"},
    {kDb2, u"select * from syscat.tables order by tabschema, tabname;"},
};
// Same three products as the Show version. The SQL Server text names master.dbo explicitly.
constexpr CatalogBranch kSystemDbLinks[] = {
    {kOracle, u"select * from all_db_links order by db_link;", {220, 100, 100, 100, 120}},
    {kSqlServer, u"exec master.dbo.sp_linkedservers;", {200}},
    {kIngres, u"select * from iidbprivileges;"},
};
// There is no Progress or SQL Server branch, so those products get nothing from this command.
constexpr CatalogBranch kSystemSequences[] = {
    {kOracle, u"select * from all_sequences order by sequence_name;", {220, 80, 80, 80, 40, 40, 80, 140}},
    {kDb2, u"select * from syscat.sequences order by seqschema, seqname;"},
    {kIngres, u"select * from ii_sequence_values;"},
};
// The SQL Server and Ingres texts match the Show constraint listing; only the Oracle text widens
// to all_constraints.
constexpr CatalogBranch kSystemConstraints[] = {
    {kOracle, u"select * from all_constraints order by owner,table_name;", {80, 120, 40, 120, 200}},
    {kSqlServer, u"select * from sysobjects where type in ('K','F','C') order by name;", {200}},
    {kIngres, u"select * from iiconstraints order by schema_name, table_name;"},
};
// The Ingres text orders by base_name and, unlike the Show version, keeps system-use rows.
constexpr CatalogBranch kSystemIndexes[] = {
    {kOracle, u"select * from all_indexes order by table_owner, table_name;"},
    {kSqlServer, {}, {200, 240, 1000}, CatalogRoutine::kHelpIndex},
    {kDb2, u"select * from syscat.indexes "
           u"order by indschema, indname;"},
    {kIngres, u"select * from iiindexes order by index_owner, base_name;"},
};
// Unlike the Show grants text, the SQL Server text has no o.type filter, so it also lists
// permissions on objects of type 'S'.
constexpr CatalogBranch kSystemGrants[] = {
    {kOracle, u"select * from all_tab_privs order by table_schema,table_name;", {100, 100, 240, 100, 80, 80}},
    {kSqlServer, u"select u1.name granted_by,o.name, u0.name granted_to,"
                 u"p.actadd, p.actmod, p.seladd, "
                 u"p.updadd, p.updmod,p.refadd, p.refmod "
                 u"from "
                 u"syspermissions p,"
                 u"sysusers u0,"
                 u"sysusers u1,"
                 u"sysobjects o "
                 u"where p.id = o.id "
                 u"and p.grantee = u0.uid "
                 u"and p.grantor = u1.uid;"},
    {kIngres, u"select * from iipermits order by object_owner,object_type;"},
};
// The SQL Server text widens the type list to 'U', 'V' and 'S'. The Ingres text drops the
// system-maintained filter.
constexpr CatalogBranch kSystemColumns[] = {
    {kOracle, u"select * from all_tab_columns order by column_name;", {120, 200}},
    {kDb2, u"select * from syscat.columns "
           u"order by tabschema,tabname,colno;"},
    {kSqlServer,
     u"Select b.name table_name, a.name column_name, c.name data_type, "
     u" ISNULL(a.prec,0) length, ISNULL(a.prec,0) col_precision, ISNULL(a.scale,0) scale "
     u" from "
     u" sysobjects b, syscolumns a, systypes c "
     u" where b.type in ('U','V','S') "
     u" and b.id = a.id  "
     u" and a.xusertype = c.xusertype "
     u" order by b.name,colid;",
     {180, 180}},
    {kIngres, u"select * from iicolumns order by column_name;"},
};
// SQL Server uses kHelpAllTables. The Ingres text keeps only the table_type filter and drops the
// owner filters of the Show version.
constexpr CatalogBranch kSystemTables[] = {
    {kOracle, u"select * from all_tables order by table_name;", {200, 120}},
    {kSqlServer, {}, {180, 120, 120, 180}, CatalogRoutine::kHelpAllTables},
    {kDb2, u"select * from syscat.tables "
           u"order by tabschema, tabname;"},
    {kIngres, u"select * from iitables "
              u"where table_type <> 'I' "
              u"order by table_owner, table_name;"},
};
// SQL Server uses kHelpAllViews. The Ingres text has no owner filter.
constexpr CatalogBranch kSystemViews[] = {
    {kOracle, u"select * from all_views order by view_name;", {80, 140, 46, 1600}},
    {kDb2, u"select * from syscat.views "
           u"order by viewschema, viewname;"},
    {kSqlServer, {}, {180, 120, 120, 180}, CatalogRoutine::kHelpAllViews},
    {kIngres, u"select * from iiviews order by table_owner, table_name;"},
};
// The SQL Server text calls sp_who without exec.
constexpr CatalogBranch kSystemUsers[] = {
    {kOracle, u"select * from dba_users order by username;", {120, 80, 140, 140, 140}},
    {kIngres, u"select * from iiusers;"},
    {kSqlServer, u"sp_who;"},
    // The run road appends the ";".
    {kDb2, u"select * from sysibmadm.snapappl"},
};
// Oracle only. Every other product gets a null branch, and OnCommand returns without running
// anything.
constexpr CatalogBranch kSystemRollbackStats[] = {
    {kOracle,
     u"select c.name,a.status, b.optsize, b.hwmsize,b.rssize,b.writes,b.GETS,"
     u"b.xacts,b.extents,b.curext,b.curblk"
     u" from dba_rollback_segs a, v$rollstat b, v$rollname c"
     u" where a.segment_name = c.name (+) and b.usn (+) = c.usn;",
     {50, 60, 90, 90, 90, 90, 90, 80}},
};
// Oracle only. The statement joins TX locks to rollback segment names and statistics, and reaches
// each session's SQL text through outer joins.
constexpr CatalogBranch kSystemRollbackUsers[] = {
    {kOracle,
     u"SELECT r.name , p.sid, p.serial# , p.username, b.sql_text,"
     u"p.program,s.optsize, s.hwmsize ,s.writes,s.GETS,"
     u"s.xacts,s.extents,s.curblk,s.curext"
     u" FROM v$lock l, v$session p, v$rollname r, v$rollstat s,"
     u" v$sql b, v$session a"
     u" WHERE    l.sid = p.sid(+)"
     u" AND      TRUNC (l.id1(+)/65536) = r.usn"
     u" AND      l.type(+) = 'TX'"
     u" AND      l.lmode(+) = 6"
     u" AND      r.usn = s.usn(+)"
     u" and   p.serial# = a.serial#(+)"
     u" and p.sid = a.sid(+)"
     u" and a.sql_address = b.address(+)"
     u" ORDER BY r.name;",
     {50, 60, 60, 80, 120, 90, 90, 90, 90, 90, 40, 40}},
};
// For SQL Server the kLocks routine makes OnCommand use SqlServerLockListing instead of a run. The
// Oracle text turns lmode numbers into names with decode.
constexpr CatalogBranch kSystemLocksAll[] = {
    {kOracle,
     u"SELECT  l.type,s.sid, s.serial#, s.username, s.osuser, s.client_identifier,"
     u"s.status, s.program,"
     u"decode(l.lmode,0,'None',1,'Null',2,'Row-S',3,'Row-X',4,'Share',5,'S/Row-X',6,'Exclusive') AS TYPE,"
     u"l.ctime as TIME_HELD,l.block as BLOCKING"
     u" FROM v$lock l, v$session s"
     u" WHERE    l.sid = s.sid(+);",
     {50, 60, 60, 80, 80, 120, 90, 90, 90, 90, 90, 40, 40}},
    {kSqlServer, {}, {}, CatalogRoutine::kLocks},
    {kDb2, u"SELECT * from SYSIBMADM.LOCKS_HELD;"},
};
// There is no SQL Server branch, so the user-lock command does nothing on SQL Server. The Oracle
// text joins locks to all_objects to name each locked object.
constexpr CatalogBranch kSystemLocksUser[] = {
    {kOracle,
     u"SELECT  l.type,s.sid, s.serial#, s.username, s.osuser, s.client_identifier,"
     u"s.status, s.program, o.object_type, o.object_name, o.owner,"
     u"decode(l.lmode,0,'None',1,'Null',2,'Row-S',3,'Row-X',4,'Share',5,'S/Row-X',6,'Exclusive') as Type,"
     u"l.ctime as time_held,l.block as blocking"
     u" FROM v$lock l, v$session s, all_objects o"
     u" WHERE    l.sid = s.sid(+)"
     u" AND l.sid > 2"
     u" AND l.id1 = o.object_id;",
     {50, 60, 60, 80, 80, 80, 80, 80, 80, 120, 80, 80, 80, 50}},
    {kDb2, u"SELECT * from SYSIBMADM.LOCKWAITS;"},
};
// The Oracle text reads v$locked_object. The DB2 text is the same as in the all-locks table.
constexpr CatalogBranch kSystemLocksObject[] = {
    {kOracle,
     u"SELECT  s.sid, s.serial#, l.oracle_username, l.os_user_name,"
     u"o.object_name, o.object_type, o.owner, "
     u"decode(l.locked_mode,0,'None',1,'Null',2,'Row-S',3,'Row-X',4,'Share',5,'S/Row-X',6,'Exclusive') as "
     u"Type"
     u" FROM v$locked_object l, v$session s, all_objects o"
     u" WHERE    l.session_id = s.sid(+)"
     u" and l.object_id = o.object_id;",
     {50, 60, 80, 80, 140, 80, 100, 80}},
    {kDb2, u"SELECT * from SYSIBMADM.LOCKS_HELD;"},
};

// Shared by the Show and System sessions commands.
constexpr CatalogBranch kSessions[] = {
    {kOracle,
     u"select distinct username, status ,osuser, client_identifier, program, sql_text, "
     u"v$session.sid, serial#, block_gets, physical_reads, "
     u"optimizer_mode, optimizer_cost, logon_time"
     u" from "
     u"v$session, v$sql, v$sess_io "
     u" where v$session.sql_address = v$sql.address (+)"
     u" and v$session.sid = v$sess_io.sid (+) "
     u" and v$session.type = 'USER'"
     u" and v$session.username is not null"
     u" order by username, status;",
     {70, 70, 70, 70, 120, 380, 50, 50, 80, 80, 80, 80, 160}},
    {kSqlServer, u"select * from master.dbo.sysprocesses;"},
    {kIngres, u"select * from iiusers;"},
    {kProgress, u"select * from pub.\"_connect\";"},
    {kDb2, u"select * from sysibmadm.applications;"},
};

// The third field marks the two sessions commands. OnCommand copies it into
// RunRequest::sessionList. Rows without it take the default.
constexpr CatalogCommand kCommands[] = {
    {ID_SHOW_SESSIONS, kSessions, true},
    {ID_SHOW_TABLESPACES, kShowTablespaces},
    {ID_SHOW_TABLE_SIZES, kShowTableSizes},
    {ID_SHOW_DB_LINKS, kShowDbLinks},
    {ID_SHOW_SEQUENCES, kShowSequences},
    {ID_SHOW_CONSTRAINTS, kShowConstraints},
    {ID_SHOW_USER_SYNONYMS, kShowUserSynonyms},
    {ID_SHOW_PUBLIC_SYNONYMS, kShowPublicSynonyms},
    {ID_SHOW_INDEXES, kShowIndexes},
    {ID_SHOW_GRANTS, kShowGrants},
    {ID_SHOW_COLUMNS, kShowColumns},
    {ID_SHOW_TABLES, kShowTables},
    {ID_SHOW_VIEWS, kShowViews},
    {ID_SHOW_USERS, kShowUsers},
    {ID_SYSTEM_USER_SESSIONS, kSessions, true},
    {ID_SYSTEM_TABLESPACES, kSystemTablespaces},
    {ID_SYSTEM_TABLE_SIZES, kSystemTableSizes},
    {ID_SYSTEM_DB_LINKS, kSystemDbLinks},
    {ID_SYSTEM_SEQUENCES, kSystemSequences},
    {ID_SYSTEM_CONSTRAINTS, kSystemConstraints},
    {ID_SYSTEM_INDEXES, kSystemIndexes},
    {ID_SYSTEM_GRANTS, kSystemGrants},
    {ID_SYSTEM_COLUMNS, kSystemColumns},
    {ID_SYSTEM_TABLES, kSystemTables},
    {ID_SYSTEM_VIEWS, kSystemViews},
    {ID_SYSTEM_USERS, kSystemUsers},
    {ID_SYSTEM_ROLLBACK_STATS, kSystemRollbackStats},
    {ID_SYSTEM_ROLLBACK_USERS, kSystemRollbackUsers},
    {ID_SYSTEM_LOCKS_ALL, kSystemLocksAll},
    {ID_SYSTEM_LOCKS_USER, kSystemLocksUser},
    {ID_SYSTEM_LOCKS_OBJECT, kSystemLocksObject},
};

} // namespace

// The Oracle test holds for either the native Oracle flag or the Oracle driver flag.
bool ProductTestHolds(ProductTest test, const DbmsKindFlags& flags) noexcept
{
    switch (test) {
    case kOracle:
        return flags.m_bOracle || flags.m_bOracleDriver;
    case kSqlServer:
        return flags.m_bSqlServer;
    case kDb2:
        return flags.m_bDb2;
    case kIngres:
        return flags.m_bIngres;
    case kProgress:
        return flags.m_bProgress;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// The span views the static array, so it stays valid for the whole program.
std::span<const CatalogCommand> CatalogCommands() noexcept
{
    return kCommands;
}

// Linear search that returns the first row with the id, or null when none matches.
const CatalogCommand* FindCatalogCommand(int id) noexcept
{
    const auto* found =
        std::find_if(std::begin(kCommands), std::end(kCommands), [id](const auto& c) { return c.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

// The returned pointer refers into a static table and never owns anything. It is null for an
// unknown id or when no branch fits.
const CatalogBranch* ChooseCatalogBranch(int id, const DbmsKindFlags& flags) noexcept
{
    const CatalogCommand* command = FindCatalogCommand(id);
    if (!command)
        return nullptr;
    // For example, with both m_bSqlServer and m_bProgress set, ID_SHOW_TABLE_SIZES picks the
    // Progress row because it comes first, but ID_SHOW_USERS picks SQL Server.
    for (const auto& branch : command->branches) {
        if (ProductTestHolds(branch.test, flags))
            return &branch;
    }
    return nullptr;
}

} // namespace Zentrova
