/*
 * Checks RecognizeDbms offline by building DbmsInfoItems by hand and comparing the resulting kind
 * flags, detail lines, quoting and cut texts. The tables show which item each kind is found in and
 * where case matters: "sql server", "access" and "mysql" in lower case are not recognized, while
 * FoxPro is found in any case. A failed item takes the text of the item before it. DbmsKindLines
 * and ConnectionDetailsText turn the flags and texts into the lines a user reads.
 */
#include "app/workspace/DbmsRecognition.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace Zentrova;

namespace {

using Flag = bool DbmsKindFlags::*;

// Order is driver name, driver version, database name, DBMS name, DBMS version, and every item is
// marked as read successfully.
DbmsInfoItems Items(std::u16string driver, std::u16string version, std::u16string database,
                    std::u16string dbms, std::u16string dbmsVersion)
{
    return {{true, std::move(driver)},
            {true, std::move(version)},
            {true, std::move(database)},
            {true, std::move(dbms)},
            {true, std::move(dbmsVersion)}};
}

// Sets each listed member; an empty list leaves the default flags.
DbmsKindFlags Flags(std::initializer_list<Flag> set)
{
    DbmsKindFlags flags;
    for (const Flag flag : set)
        flags.*flag = true;
    return flags;
}

TEST(DbmsRecognition, TextsToFlagsAndDetailLines)
{
    // Unknown is raised only when no kind matches: SQLite, PostgreSQL and MariaDB are all unknown.
    // MySql is raised by "MySQL" in the database name even on a MariaDB server. SQL Server is
    // found by its driver file alone or by "SQL Server" in the DBMS name. The Oracle-driver flag
    // needs both a SQORA or SQOCI driver and Oracle in the DBMS name. Red Brick is found from
    // pieces in different items, while "Redis" is not enough. "DB2/400" gives IBM, not DB2.
    const struct
    {
        const char* name;
        DbmsInfoItems items;
        DbmsKindFlags flags;
        std::u16string lines;
    } cases[] = {
        {"SQLite driver",
         Items(u"sqlite3odbc.so", u"0.9998", u"/tmp/dorvex-odbc-k2Vq9a/data/demo.db", u"SQLite", u"3.40.1"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"PostgreSQL Unicode driver",
         Items(u"psqlodbcw.so", u"13.02.0000", u"dorvextest", u"PostgreSQL", u"15.0.3"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"MariaDB server is not MySQL",
         Items(u"libmaodbc.so", u"03.01.0015", u"dorvextest", u"MariaDB", u"10.11.000019"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"MariaDB's mysql database in lower case",
         Items(u"libmaodbc.so", u"03.01.0015", u"mysql", u"MariaDB", u"10.11.000019"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"MariaDB database named MySQLtest",
         Items(u"libmaodbc.so", u"03.01.0015", u"MySQLtest", u"MariaDB", u"10.11.000019"),
         Flags({&DbmsKindFlags::m_bMySql}), u"MySql odbc source\n"},
        {"MySQL", Items(u"libmyodbc8w.so", u"08.00.0033", u"shop", u"MySQL", u"8.0.33"),
         Flags({&DbmsKindFlags::m_bMySql}), u"MySql odbc source\n"},
        {"SQL Server by its driver file alone",
         Items(u"SQLSRV32.DLL", u"10.00", u"master", u"MSSQL", u"10.50"),
         Flags({&DbmsKindFlags::m_bSqlServer}), u"SQL Server odbc source\n"},
        {"SQL Server by name",
         Items(u"msodbcsql18.so", u"18.1", u"master", u"Microsoft SQL Server", u"16.00"),
         Flags({&DbmsKindFlags::m_bSqlServer}), u"SQL Server odbc source\n"},
        {"sql server in lower case", Items(u"x.so", u"1", u"db", u"sql server", u"1"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"ACCESS", Items(u"ACEODBC.DLL", u"16.00", u"shop.accdb", u"ACCESS", u"16.00.0000"),
         Flags({&DbmsKindFlags::m_bAccess}), u"Access odbc source\n"},
        {"access in lower case", Items(u"x.so", u"1", u"access_log", u"SQLite", u"3"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"text in lower case", Items(u"sqlite3odbc.so", u"0.9998", u"textdb", u"SQLite", u"3"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"Oracle's driver, Text database",
         Items(u"SQORA32.DLL", u"19.00.0000", u"Text", u"Oracle", u"19.0.0.0"),
         Flags({&DbmsKindFlags::m_bOracle, &DbmsKindFlags::m_bText, &DbmsKindFlags::m_bOracleDriver}),
         u"Oracle odbc source\nText odbc source\nOracle supplied odbc driver\n"},
        {"Oracle through SQOCI", Items(u"SQOCI32.DLL", u"2.0", u"ORCL", u"Oracle", u"8.1"),
         Flags({&DbmsKindFlags::m_bOracle, &DbmsKindFlags::m_bOracleDriver}),
         u"Oracle odbc source\nOracle supplied odbc driver\n"},
        {"SQORA in the DBMS name only", Items(u"oraodbc.so", u"1.0", u"ORCL", u"Oracle SQORA", u"19"),
         Flags({&DbmsKindFlags::m_bOracle}), u"Oracle odbc source\n"},
        {"SQORA driver without Oracle", Items(u"SQORA32.DLL", u"19", u"ORCL", u"ORCL", u"19"),
         Flags({&DbmsKindFlags::m_bUnknownDbms}), u"Unknown odbc source\n"},
        {"Red Brick across items", Items(u"BRICK.DLL", u"6.2", u"redwood", u"Warehouse", u"6.2"),
         Flags({&DbmsKindFlags::m_bRedBrick}), u"Red Brick odbc source\n"},
        {"red alone", Items(u"x.so", u"1", u"db", u"Redis", u"7"), Flags({&DbmsKindFlags::m_bUnknownDbms}),
         u"Unknown odbc source\n"},
        {"AS/400 mentioning DB2", Items(u"CWBODBC.DLL", u"07.01", u"S1234", u"DB2/400 SQL", u"07.01.0000"),
         Flags({&DbmsKindFlags::m_bIbm}), u"IBM odbc source\n"},
        {"DB2", Items(u"libdb2o.so", u"11.05", u"SAMPLE", u"DB2/LINUXX8664", u"11.05.0800"),
         Flags({&DbmsKindFlags::m_bDb2}), u"DB2 odbc source\n"},
        {"Progress", Items(u"pgoe27.so", u"5.0", u"sports", u"OpenEdge Progress", u"11.7"),
         Flags({&DbmsKindFlags::m_bProgress}), u"Progress odbc source\n"},
        {"Ingres", Items(u"libiiodbcdriver.so", u"3.0", u"demodb", u"INGRES", u"II 10.2"),
         Flags({&DbmsKindFlags::m_bIngres}), u"Ingres odbc source\n"},
        {"Teradata", Items(u"tdata.so", u"16.20", u"dbc", u"Teradata", u"16.20"),
         Flags({&DbmsKindFlags::m_bTeradata}), u"Teradata odbc source\n"},
        {"Informix", Items(u"iclit09b.so", u"4.10", u"stores", u"Informix Dynamic Server", u"12.10"),
         Flags({&DbmsKindFlags::m_bInformix}), u"Informix odbc source\n"},
        {"FoxPro in any case", Items(u"vfpodbc.dll", u"6.01", u"data", u"Visual FOXPRO", u"6.0"),
         Flags({&DbmsKindFlags::m_bFoxpro}), u"Foxpro odbc source\n"},
        {"Sunbelt", Items(u"SunBelt.dll", u"1.0", u"data", u"PLB", u"9"), Flags({&DbmsKindFlags::m_bSunbelt}),
         u"Sunbelt odbc source\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DbmsRecognition recognition = RecognizeDbms(c.items);
        EXPECT_EQ(recognition.flags, c.flags);
        // DbmsKindLines writes one line ending in "\n" for each raised flag. The combined Oracle
        // case shows the order: Oracle, then Text, then the Oracle driver.
        EXPECT_EQ(DbmsKindLines(recognition.flags), c.lines);
    }
}

TEST(DbmsRecognition, FailedItemKeepsThePreviousText)
{
    // The failed driver version copies the driver name. The failed DBMS name copies the database
    // name, and the failed DBMS version copies that copied text, so the chain carries "Oracle.db"
    // along. Recognition then reads those texts and finds Oracle.
    DbmsInfoItems items = Items(u"sqlite3odbc.so", u"lost", u"Oracle.db", u"lost", u"lost");
    items.driverVersion.succeeded = false;
    items.dbmsName.succeeded = false;
    items.dbmsVersion.succeeded = false;
    const DbmsRecognition recognition = RecognizeDbms(items);
    EXPECT_EQ(recognition.texts, (DbmsInfoTexts{u"sqlite3odbc.so", u"sqlite3odbc.so", u"Oracle.db",
                                                u"Oracle.db", u"Oracle.db"}));
    EXPECT_EQ(recognition.flags, Flags({&DbmsKindFlags::m_bOracle}));

    // A failing first item has nothing before it, so its text is empty and the SQL Server driver
    // file is never seen.
    DbmsInfoItems firstFails = Items(u"SQLSRV32.DLL", u"1.0", u"db", u"x", u"1");
    firstFails.driverName.succeeded = false;
    EXPECT_EQ(RecognizeDbms(firstFails).texts.driverName, u"");
    EXPECT_EQ(RecognizeDbms(firstFails).flags, Flags({&DbmsKindFlags::m_bUnknownDbms}));
}

// The quotes a statement is read with follow the DBMS name alone, not the database's name.
TEST(DbmsRecognition, QuotingFollowsTheDbmsName)
{
    // Default-constructed quoting, with every feature off, as Oracle gets.
    const SqlQuoting none;
    const SqlQuoting sqlite{.backticks = true, .bracketNames = true};
    const SqlQuoting mySql{.backticks = true,
                           .backslashEscapes = true,
                           .hashComments = true,
                           .executableComments = true,
                           .spacedDashComments = true};
    const SqlQuoting postgres{.dollarQuotes = true, .escapeStrings = true, .nestedComments = true};
    const SqlQuoting sqlServer{.nestedComments = true, .bracketNames = true, .doubledBrackets = true};
    const SqlQuoting sybase{.bracketNames = true, .doubledBrackets = true};
    const struct
    {
        std::u16string database;
        std::u16string dbms;
        SqlQuoting quoting;
    } cases[] = {
        {u"/data/PostgreSQL.db", u"SQLite", sqlite},
        {u"shop", u"MariaDB", mySql},
        {u"shop", u"MySQL", mySql},
        {u"postgres", u"PostgreSQL", postgres},
        {u"MySQLtest", u"Microsoft SQL Server", sqlServer},
        {u"pubs2", u"Adaptive Server Enterprise", sybase},
        {u"iqdemo", u"Sybase IQ", sybase},
        {u"demo", u"SQL Anywhere", sybase},
        {u"C:\\db\\shop.mdb", u"ACCESS", SqlQuoting{.bracketNames = true}},
        {u"orcl", u"Oracle", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dbms.begin(), c.dbms.end()));
        // Only the database and DBMS names vary. The last two cases show that SQL Server keeps its
        // own quoting with "MySQLtest" as the database, and that the Sybase family gets doubled
        // brackets but not nested comments.
        EXPECT_EQ(RecognizeDbms(Items(u"x.so", u"1", c.database, c.dbms, u"1")).quoting, c.quoting);
    }
}

TEST(DbmsRecognition, TextsAreCutToTheBuffer)
{
    // 60 characters plus "Oracle" make 66, and cutting to 63 leaves only "Ora" at the end.
    // Recognition reads the cut text, so the kind is unknown.
    const std::u16string database = std::u16string(60, u'a') + u"Oracle";
    const DbmsRecognition recognition = RecognizeDbms(Items(u"x.so", u"1", database, u"y", u"1"));
    EXPECT_EQ(recognition.texts.databaseName, database.substr(0, 63));
    EXPECT_EQ(recognition.flags, Flags({&DbmsKindFlags::m_bUnknownDbms}));

    // A surrogate pair that does not fit is dropped whole.
    const std::u16string emoji = std::u16string(62, u'a') + u"\U0001F600";
    EXPECT_EQ(RecognizeDbms(Items(emoji, u"1", u"d", u"y", u"1")).texts.driverName, std::u16string(62, u'a'));
}

TEST(DbmsRecognition, ConnectionDetailsText)
{
    const DbmsRecognition recognition =
        RecognizeDbms(Items(u"SQORA32.DLL", u"19.00.0000", u"ORCL", u"Oracle", u"19.0.0.0"));
    // The detail text lists the DBMS name and version before the database name, which is not the
    // order of the items. A blank line then separates it from the kind lines.
    EXPECT_EQ(ConnectionDetailsText(recognition), u"ODBC Driver Name : SQORA32.DLL\n"
                                                  u"ODBC Driver Version : 19.00.0000\n"
                                                  u"ODBC Rdbms Name : Oracle\n"
                                                  u"ODBC Rdbms Version : 19.0.0.0\n"
                                                  u"ODBC Database Name : ORCL\n\n"
                                                  u"Oracle odbc source\n"
                                                  u"Oracle supplied odbc driver\n");
}

} // namespace
