// The same batch runs of the real executable with architecture 32, which goes through the
// 32-bit bridge server and the i386 drivers, and with architecture 64, which calls the driver
// manager in process: the output bytes, the logs and the exit codes are the same.
#include "tests/batch/DorvexProcess.h"
#include "tests/support/BridgeServer.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace Dorvex::Test;

namespace {

constexpr const char* kDsn = "BatchBits";

std::filesystem::path Server32()
{
    return std::filesystem::path(DORVEX_EXECUTABLE).parent_path() / "ZnOdbcShmServer32.exe";
}

struct Outcome
{
    int exitCode = -1;
    std::string output;
    std::string log;
};

struct Case
{
    const char* name;
    std::string script;
    std::vector<std::string> options;
    int exitCode;
};

class BatchArchitectures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "batchbits.db";
        std::filesystem::remove(database);
        config.AddSqliteDsn(kDsn, database);
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table kinds (id integer primary key, name varchar(20), amount numeric(10,2), "
                     "ratio real, born date, note text)");
        odbc.Execute("insert into kinds values (1, 'Ann', 12.5, 0.25, '2024-02-29', null), "
                     "(2, 'caf\xc3\xa9', -3, 1e20, null, 'a;b'), (3, null, null, null, '1999-12-31', '')");
    }

    void SetUp() override
    {
        if (!DORVEX_HAVE_SERVER_32)
            GTEST_SKIP() << "the build has no ZnOdbcShmServer32.exe (see the CMake warning)";
        ASSERT_TRUE(IsElf32(Server32())) << Server32();
    }

    Outcome Run(const std::string& dsn, const std::string& architecture, const Case& c)
    {
        const auto output = m_dir / ("out" + architecture + ".lst");
        const auto log = m_dir / ("run" + architecture + ".log");
        std::vector<std::string> arguments{
            "-o", dsn, "-i", architecture, "-b", "-s", c.script, "-f", output.string(), "-l", log.string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const DorvexRun run = RunDorvex(arguments, m_dir / "config");
        EXPECT_NE(run.exitCode, -1) << run.errors;
        return {run.exitCode, ReadBytes(output), ReadBytes(log)};
    }

    void ExpectAlike(const std::string& dsn, const std::vector<Case>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome direct = Run(dsn, "64", c);
            const Outcome bridged = Run(dsn, "32", c);
            EXPECT_EQ(direct.exitCode, c.exitCode);
            EXPECT_EQ(bridged.exitCode, direct.exitCode);
            EXPECT_FALSE(direct.output.empty());
            EXPECT_FALSE(direct.log.empty());
            EXPECT_EQ(bridged.output, direct.output);
            EXPECT_EQ(bridged.log, direct.log);
        }
    }

    TempDir m_dir{"dorvex-batchbits"};
};

TEST_F(BatchArchitectures, SqliteRunsGiveTheSameBytesThroughTheBridge)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "libsqlite3odbc.so"))
        GTEST_SKIP() << "the i386 SQLite ODBC driver (libsqliteodbc:i386) is not installed";
    const std::string all = "select id, name, amount, ratio, born, note from kinds order by id;";
    const std::vector<Case> cases = {
        {"values of each kind", all, {}, 0},
        {"UTF-16 with byte-order mark, delimiter and row frame",
         all,
         {"-z", "-ZB", "-d", ";", "-r", ",", "-v", "[", "-w", "]"},
         0},
        {"row limit", all, {"-m", "2"}, 2},
        {"rows across several blocks",
         "with recursive c(n) as (select 1 union all select n + 1 from c where n < 5000) "
         "select n, printf('row %05d', n), n * 0.5 from c;",
         {},
         0},
        {"changes and several results",
         "create temp table t (a integer); insert into t values (1), (2); select count(*) from t; "
         "update t set a = a + 1; select a from t order by a; drop table t;",
         {},
         0},
        {"failed statement", "select 1; select * from no_such_table; select 2;", {}, 9},
        // The driver turns the statement's text into UTF-8 through the server's locale.
        {"non-ASCII text in the statement",
         "select 'Grüße € \xEF\xBF\xBD', hex('Grüße € \xEF\xBF\xBD');",
         {},
         0},
    };
    ExpectAlike(kDsn, cases);
}

// The list of n expressions made by the pattern, each with its number.
std::string Columns(int n, const std::string& before, const std::string& after)
{
    std::string list;
    for (int i = 0; i < n; ++i)
        list += (i ? ", " : "") + before + std::to_string(i) + after;
    return list;
}

// Each text column is bound with a buffer far longer than its value: rows travel with their
// data, so results wider than one bridge response come whole; a row whose data is longer
// than a response comes in parts.
TEST_F(BatchArchitectures, WideRowsGiveTheSameBytesThroughTheBridge)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "libsqlite3odbc.so"))
        GTEST_SKIP() << "the i386 SQLite ODBC driver (libsqliteodbc:i386) is not installed";
    RawOdbc odbc;
    odbc.Connect(kDsn);
    for (const int n : {84, 2000}) {
        const auto table = "wide" + std::to_string(n);
        odbc.Execute("drop table if exists " + table);
        odbc.Execute("create table " + table + " (" + Columns(n, "c", " text") + ")");
        odbc.Execute("insert into " + table + " values (" + Columns(n, "'v", "'") + "), (" +
                     Columns(n, "'w", "'") + ")");
    }
    // A row of 120 values of 175,000 characters: 21,000,000 bytes, between two short ones.
    odbc.Execute("drop table if exists heavy");
    odbc.Execute("create table heavy (" + Columns(120, "c", " text") + ")");
    odbc.Execute("insert into heavy values (" + Columns(120, "'s", "'") + ")");
    odbc.Execute("insert into heavy values (" + Columns(120, "printf('%03d%.*c', ", ", 174997, 'x')") + ")");
    odbc.Execute("insert into heavy values (" + Columns(120, "'t", "'") + ")");
    ExpectAlike(kDsn, {
                          {"84 text columns", "select * from wide84;", {}, 0},
                          // The first 999 columns are written; the run ends with code 4.
                          {"2,000 text columns", "select * from wide2000;", {}, 4},
                          {"a row of 21,000,000 bytes", "select * from heavy;", {}, 0},
                      });
}

// A data source whose database path is 200 characters long connects and runs on either road
// (the driver reports the path as the database name, longer than the buffers it is read into).
TEST_F(BatchArchitectures, LongDatabasePathConnectsOnEitherRoad)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "libsqlite3odbc.so"))
        GTEST_SKIP() << "the i386 SQLite ODBC driver (libsqliteodbc:i386) is not installed";
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn("BatchLongPath", config.DatabasePathOfLength(200));
    const Case c{"a query", "select 40 + 2;", {}, 0};
    const Outcome direct = Run("BatchLongPath", "64", c);
    const Outcome bridged = Run("BatchLongPath", "32", c);
    EXPECT_EQ(direct.exitCode, 0);
    EXPECT_EQ(bridged.exitCode, 0);
    EXPECT_EQ(direct.output, "42\r\n");
    EXPECT_EQ(bridged.output, direct.output);
}

// Under a plain C locale (a cron job's) the statement's text still reaches the driver as UTF-8,
// on either road.
TEST_F(BatchArchitectures, NonAsciiStatementTextSurvivesACLocale)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "libsqlite3odbc.so"))
        GTEST_SKIP() << "the i386 SQLite ODBC driver (libsqliteodbc:i386) is not installed";
    const char* const before = std::getenv("LC_ALL");
    const std::string kept = before ? before : "";
    ::setenv("LC_ALL", "C", 1);
    const Case c{"hex of non-ASCII text", "select hex('Grüße €');", {}, 0};
    const Outcome direct = Run(kDsn, "64", c);
    const Outcome bridged = Run(kDsn, "32", c);
    before ? ::setenv("LC_ALL", kept.c_str(), 1) : ::unsetenv("LC_ALL");
    const std::string expected = "4772C3BCC39F6520E282AC\r\n";
    EXPECT_EQ(direct.output, expected);
    EXPECT_EQ(bridged.output, expected);
}

// The SQLite driver has no wide entry points: a script's text outside the BMP reaches it as
// written, on either road, and reads back byte for byte.
TEST_F(BatchArchitectures, TextOutsideTheBmpIsStoredWholeOnEitherRoad)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "libsqlite3odbc.so"))
        GTEST_SKIP() << "the i386 SQLite ODBC driver (libsqliteodbc:i386) is not installed";
    const std::vector<std::string> values = {
        "clef \xF0\x9D\x84\x9E end",
        "smile \xF0\x9F\x98\x80",
        "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9D\x84\x9E\xF0\x9F\x98\x80 end",
    };
    for (const std::string architecture : {"64", "32"}) {
        SCOPED_TRACE(architecture);
        const std::string table = "clef" + architecture;
        std::string script =
            "drop table if exists " + table + ";\ncreate table " + table + " (id integer, v text);\n";
        for (std::size_t i = 0; i < values.size(); ++i)
            script += "insert into " + table + " values (" + std::to_string(i) + ", '" + values[i] + "');\n";
        const auto file = m_dir / (table + ".sql");
        const auto log = m_dir / (table + ".log");
        WriteBytes(file, script);
        const DorvexRun run = RunDorvex({"-o", kDsn, "-i", architecture, "-b", "-c", file.string(), "-f",
                                         (m_dir / (table + ".lst")).string(), "-l", log.string()},
                                        m_dir / "config");
        EXPECT_EQ(run.exitCode, 0) << run.errors << ReadBytes(log);
        RawOdbc odbc;
        odbc.Connect(kDsn);
        std::vector<std::vector<std::string>> expected;
        for (const auto& value : values)
            expected.push_back({SqliteHex(value)});
        EXPECT_EQ(odbc.Query("select hex(v) from " + table + " order by id"), expected);
    }
}

// A data source whose name is not ASCII opens on either road, as isql opens it.
TEST_F(BatchArchitectures, ADataSourceWithANonAsciiNameOpensOnEitherRoad)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "libsqlite3odbc.so"))
        GTEST_SKIP() << "the i386 SQLite ODBC driver (libsqliteodbc:i386) is not installed";
    const std::string dsn = "lit\xC3\xA9\xE2\x82\xAC";
    OdbcConfig& config = OdbcConfig::Instance();
    config.AddSqliteDsn(dsn, config.DataDirectory() / "lite-euro.db");
    const Case c{"a query", "select 40 + 2;", {}, 0};
    for (const std::string architecture : {"64", "32"}) {
        SCOPED_TRACE(architecture);
        const Outcome outcome = Run(dsn, architecture, c);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.log;
        EXPECT_EQ(outcome.output, "42\r\n");
    }
}

TEST_F(BatchArchitectures, PostgresRunsGiveTheSameBytesThroughTheBridge)
{
    if (!std::filesystem::exists(OdbcDriverDirectory32() / "psqlodbcw.so"))
        GTEST_SKIP() << "the i386 PostgreSQL ODBC driver (odbc-postgresql:i386) is not installed";
    DORVEX_REQUIRE_POSTGRES(server);
    server->Execute("create table if not exists bits (id integer primary key, txt varchar(40), "
                    "amount numeric(12,3), at timestamp)");
    server->Execute("delete from bits; insert into bits values (1, "
                    "'\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac', 1234.5, "
                    "'2024-05-06 07:08:09'), (2, null, -0.001, null)");
    const std::string all = "select id, txt, amount, at from bits order by id;";
    const std::vector<Case> cases = {
        {"values of each kind", all, {}, 0},
        {"UTF-16 output", all, {"-z"}, 0},
        {"failed statement", "select 1; select * from no_such_table;", {}, 9},
        {"600 text columns", "select " + Columns(600, "'v' || ", "") + ";", {}, 0},
    };
    ExpectAlike(server->Dsn(), cases);
}

} // namespace
