// Scripts reach each data source as written: inside the quotes it reads nothing is a comment,
// a terminator or an include directive, in a command file (-c) or the SQL option (-s), on the
// direct road (-i 64) and through the bridge (-i 32).
#include "tests/batch/DorvexProcess.h"
#include "tests/support/DbServers.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace Dorvex::Test;

namespace {

// Data source name that SetUpTestSuite registers for a new SQLite file; the Postgres and MariaDB
// tests use their server's DSN in its place.
constexpr const char* kDsn = "BatchQuotes";

// One script and the exact bytes it must write to the output file. As the expected strings show, a
// row's values are joined by commas and each row ends in CRLF.
struct Case
{
    const char* name;
    std::string script;
    std::string output;
};

class BatchQuoting : public ::testing::Test
{
protected:
    // Runs once for the whole suite, before any test, so every case and every -i/-c/-s combination
    // works against the same data source.
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "batchquotes.db";
        // Deleting the file before registering it means no table from an earlier test run
        // survives. The cases also make their tables as temp tables, so their runs do not collide
        // with each other.
        std::filesystem::remove(database);
        config.AddSqliteDsn(kDsn, database);
    }

    // Absolute path inside this test's temporary directory, in the string form the command line
    // takes.
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    // Runs each case with -c and -s, on -i 64 and -i 32: each ends with exit 0 and writes the
    // case's output.
    void ExpectRunsAsWritten(const std::string& dsn, const std::vector<Case>& cases)
    {
        // Each case runs four times: -i 64 and -i 32, each with -c and with -s. The script file is
        // written once per case and read by both -c runs, while -s passes the same text directly.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            WriteBytes(m_dir / "script.sql", c.script);
            for (const std::string architecture : {"64", "32"}) {
                for (const bool commandFile : {true, false}) {
                    // Names the road and the option in any failure, so it is clear which of the
                    // four runs broke.
                    SCOPED_TRACE("-i " + architecture + (commandFile ? " -c" : " -s"));
                    const std::vector<std::string> arguments{"-o",
                                                             dsn,
                                                             "-i",
                                                             architecture,
                                                             "-b",
                                                             commandFile ? "-c" : "-s",
                                                             commandFile ? Path("script.sql") : c.script,
                                                             "-f",
                                                             Path("out.lst"),
                                                             "-l",
                                                             Path("run.log")};
                    // The -i 32 runs go through DORVEX_BRIDGED_EXECUTABLE, so every case is also
                    // checked through the bridge.
                    const DorvexRun run = RunDorvex(arguments, m_dir / "config", {}, 120,
                                                    architecture == "32" ? DORVEX_BRIDGED_EXECUTABLE : "");
                    // The run's log goes into the failure message, so a statement the driver
                    // rejected shows its diagnostics.
                    EXPECT_EQ(run.exitCode, 0) << run.errors << ReadBytes(m_dir / "run.log");
                    // The whole file must equal the expected bytes. A terminator, comment or
                    // directive found inside a quote would add, drop or change a row, and any of
                    // these fails the test.
                    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.output);
                }
            }
        }
    }

    TempDir m_dir{"dorvex-batchquotes"};
};

TEST_F(BatchQuoting, SqliteQuotesHideMarkersTerminatorsAndDirectives)
{
    // secret.sql exists so that a wrongly expanded $pmskiv inside the literal would really include
    // it. The expected 1 shows that instr still found the directive text inside the literal.
    WriteBytes(m_dir / "secret.sql", "not for the log");
    const std::string secret = Path("secret.sql");
    const std::vector<Case> cases = {
        {"/* in quoted names",
         "create temp table marks (v integer);\nselect 1 as \"x/*\", 2 as c;\ninsert into marks values(1);\n"
         "select 3 as \"*/\";\nselect count(*) from marks;\n",
         "1,2\r\n3\r\n1\r\n"},
        {"/* in backtick names",
         "create temp table marks (v integer);\nselect 1 as `x/*`, 2 as c;\ninsert into marks values(1);\n"
         "select 3 as `*/`;\nselect count(*) from marks;\n",
         "1,2\r\n3\r\n1\r\n"},
        {"-- in a quoted name", "select 1 as \"a--b\", 2;\nselect 3;\n", "1,2\r\n3\r\n"},
        {"' in a quoted name", "select 1 as \"it's\";\nselect 'x;y';\n", "1\r\nx;y\r\n"},
        {"directive in a literal", "select instr('x\n$pmskiv " + secret + "\n', '$pmskiv') > 0 as literal;\n",
         "1\r\n"},
        {"directive in a comment",
         "select 'main';\n/* old: $pmskiv " + Path("gone.sql") + " */\nselect 'after';\n",
         "main\r\nafter\r\n"},
        {"braces, call and ? in a literal", "select '{recall?}' as j;\n", "{recall?}\r\n"},
        {"-- and ; in bracketed names",
         "CREATE TEMP TABLE t ([a--b] INT, [c;d] INT);\ninsert into t values (1, 2);\n"
         "select [a--b] from t;\nselect * from t;\n",
         "1\r\n1,2\r\n"},
    };
    // These cases use only SQLite, so they need no server.
    ExpectRunsAsWritten(kDsn, cases);
}

// The "directive after a dollar quote" case expects It's, 2, 3. The apostrophe inside $$It's$$
// must not open a quote, or the $pmskiv line including g.sql (select 2) would be swallowed. In the
// last case, position returns 3: a space at 1, $ at 2, then 'pmskiv' at 3.
TEST_F(BatchQuoting, PostgresDollarQuotes)
{
    DORVEX_REQUIRE_POSTGRES(server);
    const std::vector<Case> cases = {
        {"/* in dollar quotes",
         "select $$/*$$ as a; create temp table marks (v int); insert into marks values(1);\n"
         "select $$*/$$ as b; select count(*) from marks;\n",
         "/*\r\n*/\r\n1\r\n"},
        {"tagged dollar quote", "select $t$it's; -- $$ x$t$ as c;\nselect 2;\n", "it's; -- $$ x\r\n2\r\n"},
        {"directive after a dollar quote",
         "select $$It's$$ as a;\n$pmskiv " + Path("g.sql") + "\nselect 3 as c;", "It's\r\n2\r\n3\r\n"},
        {"directive in a dollar quote",
         "select position('pmskiv' in $$ $pmskiv " + Path("g.sql") + "\n$$) as lit;", "3\r\n"},
    };
    // g.sql must exist before the runs. One case includes it, and another must keep its directive
    // as plain text.
    WriteBytes(m_dir / "g.sql", "select 2 as b;\n");
    ExpectRunsAsWritten(server->Dsn(), cases);
}

TEST_F(BatchQuoting, MariaDbBackticks)
{
    // The MariaDB cases use backtick names that contain a comment opener, a -- and an apostrophe,
    // none of which may end or start anything.
    DORVEX_REQUIRE_MARIADB(server);
    const std::vector<Case> cases = {
        {"/* in backtick names",
         "select 1 as `x/*`, 2 as c; create temporary table marks (v int); insert into marks values(1);\n"
         "select 3 as `*/`; select count(*) from marks;\n",
         "1,2\r\n3\r\n1\r\n"},
        {"-- and ' in backtick names", "select 1 as `a--b`, 2;\nselect 3 as `it's`;\n", "1,2\r\n3\r\n"},
    };
    ExpectRunsAsWritten(server->Dsn(), cases);
}

TEST_F(BatchQuoting, PostgresNestedCommentsAndEscapeStrings)
{
    DORVEX_REQUIRE_POSTGRES(server);
    const std::vector<Case> cases = {
        {"nested block comment",
         "create temp table victim (id int);\ninsert into victim values (1);\n/* disabled block:\n"
         "/* old note */\ndelete from victim;\n*/\nselect count(*) from victim;\n",
         "1\r\n"},
        {"escaped quote in an E string",
         "create temp table pe (v text);\ninsert into pe values (E'it\\'s'), ('x/*y*/z');\nselect v from "
         "pe;\n",
         "it's\r\nx/*y*/z\r\n"},
        {"# is an operator", "select 5 # 3 as x;\n", "6\r\n"},
    };
    ExpectRunsAsWritten(server->Dsn(), cases);
}

// The -- cases rely on MariaDB reading -- before a digit as two minus signs. credit --1 with
// credit 10 gives 11, and 5--2 gives 7. The executable comments must reach the server, and
// together they insert 1, 2 and 3.
TEST_F(BatchQuoting, MariaDbEscapesAndComments)
{
    DORVEX_REQUIRE_MARIADB(server);
    const std::vector<Case> cases = {
        {"escaped quote before a comment marker",
         "create temporary table t5 (v varchar(20));\ninsert into t5 values ('it\\'s'), ('x/*y*/z');\n"
         "select v from t5;\n",
         "it's\r\nx/*y*/z\r\n"},
        {"escaped quote before an open comment",
         "create temporary table t4 (v varchar(20));\ninsert into t4 values ('x\\''), ('/*');\n"
         "insert into t4 values ('vanish');\ninsert into t4 values ('*/');\nselect v from t4;\n",
         "x'\r\n/*\r\nvanish\r\n*/\r\n"},
        {"escaped quote before a terminator", "select 'it\\'s; fine' as a;", "it's; fine\r\n"},
        {"executable comments",
         "create temporary table ec (v int);\n/*!40000 insert into ec values (1) */;\n"
         "insert into ec values (2) /*! , (3) */;\nselect v from ec;\n",
         "1\r\n2\r\n3\r\n"},
        {"# comment with a quote",
         "create temporary table th (v varchar(5));\n# it's a note\ninsert into th values ('1');\n"
         "insert into th values ('x');\nselect v from th;\n",
         "1\r\nx\r\n"},
        {"-- before a digit is arithmetic",
         "create temporary table account (id int, credit int);\ninsert into account values (1, 10);\n"
         "UPDATE account SET credit = credit --1\nWHERE id = 1;\nselect credit from account;\n",
         "11\r\n"},
        {"-- before a digit on the last line", "select 5--2 as r;", "7\r\n"},
    };
    ExpectRunsAsWritten(server->Dsn(), cases);
}

} // namespace
