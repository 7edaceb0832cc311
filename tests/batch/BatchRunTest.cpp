/*
 * Runs the program as a child process in batch mode against a SQLite ODBC data source and checks
 * the bytes of its output file, its log, its standard error and its exit code. The Batch fixture
 * fills the data source once per suite, and each test gets its own temp dir for scripts, output
 * and logs. Run adds the data source, the architecture and the batch switch ahead of a test's own
 * arguments. Some tests read the database directly afterwards to prove that a refused run changed
 * nothing. Other tests start the child with DorvexChild and inspect it under /proc while it still
 * runs.
 */
#include "tests/batch/DorvexProcess.h"
#include "tests/support/OdbcConfig.h"
#include "tests/support/RawOdbc.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace Dorvex::Test;
using namespace std::string_literals;

namespace {

// Name of the SQLite data source that every test but the "no connection" and FIFO-include cases
// connects to.
constexpr const char* kDsn = "BatchLite";

// A SQLite data source with three people, and a temp dir for the scripts, output files and
// logs of a test.
class Batch : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so every test sees the same three rows; tests that add tables
    // drop them again themselves.
    static void SetUpTestSuite()
    {
        OdbcConfig& config = OdbcConfig::Instance();
        const auto database = config.DataDirectory() / "batchlite.db";
        // Removing the old file first means the create table below always starts from an empty
        // database.
        std::filesystem::remove(database);
        config.AddSqliteDsn(kDsn, database);
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table people (id integer primary key, name varchar(20))");
        odbc.Execute("insert into people values (1, 'Ann')");
        odbc.Execute("insert into people values (2, 'Bob')");
        odbc.Execute("insert into people values (3, 'Cid')");
    }

    // Full path of a name inside this test's temp dir; the file need not exist yet.
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    // Writes the text as raw bytes, so scripts may hold NULs, CR LF or UTF-16, and returns the
    // file's full path for -c.
    std::string Script(const std::string& name, const std::string& text) const
    {
        WriteBytes(m_dir / name, text);
        return Path(name);
    }

    // The fixed options come first, so a test's arguments follow "-b"; with extra, environment
    // variables can be set for the child.
    DorvexRun Run(std::vector<std::string> arguments, const std::map<std::string, std::string>& extra = {})
    {
        std::vector<std::string> all{"-o", kDsn, "-i", "64", "-b"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        DorvexRun run = RunDorvex(all, m_dir / "config", extra);
        // Flags any run that reports an exit code of -1, whatever the test then expects, with the
        // child's standard error in the message.
        EXPECT_NE(run.exitCode, -1) << run.errors;
        return run;
    }

    // Returned as text; tests compare it with "3" to show that no insert of a refused run took
    // effect.
    static std::string PeopleCount()
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        return odbc.Query("select count(*) from people").at(0).at(0);
    }

    // Each test object gets its own directory, named with this prefix.
    TempDir m_dir{"dorvex-batch"};
};

} // namespace

// Two selects in one file write their rows one after the other into one file; the log counts all
// of them: 3 + 1 = 4 rows.
TEST_F(Batch, CommandFileRunsIntoTheOutputFileAndTheLog)
{
    const auto script = Script("script.sql", "-- two queries\n"
                                             "select id, name from people order by id;\n"
                                             "select name from people where id = 2;\n");
    const DorvexRun run = Run({"-c", script, "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "1,Ann\r\n2,Bob\r\n3,Cid\r\nBob\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "4 rows outputted\r\n");
}

TEST_F(Batch, SqlOptionWithTheRowFormat)
{
    // "\\t" reaches the program as backslash-t and comes out as a real tab; -v and -w put their
    // text before and after each row.
    const DorvexRun run = Run({"-s", "select id, name from people where id < 3 order by id;", "-f",
                               Path("out.lst"), "-d", "\\t", "-v", "<", "-w", ">", "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "<1\tAnn>\r\n<2\tBob>\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "2 rows outputted\r\n");
}

// Values reach the file byte for byte, and lines end with the line end asked for ("\r\n" by
// default in a narrow file, "\n" in a UTF-16 file).
TEST_F(Batch, LineEndsAsAsked)
{
    const std::string sql =
        "select 'cr' || char(13) || 'lf' || char(10) || 'end', name from people where id < 3 "
        "order by id;";
    // Each case runs the same query; the first column holds a bare CR and LF, and those must pass
    // through unchanged whatever the line end.
    const struct
    {
        const char* name;
        std::vector<std::string> options;
        std::string file;
    } cases[] = {
        {"default", {}, "cr\rlf\nend,Ann\r\ncr\rlf\nend,Bob\r\n"},
        {"tab and LF", {"-d", "\t", "-t", "\n"}, "cr\rlf\nend\tAnn\ncr\rlf\nend\tBob\n"},
        {"escaped LF", {"-t", "\\n"}, "cr\rlf\nend,Ann\ncr\rlf\nend,Bob\n"},
        {"UTF-16", {"-z"}, Utf16LeBytes(u"cr\rlf\nend,Ann\ncr\rlf\nend,Bob\n")},
    };
    // Each case writes out.lst again, and the expected text holds that case's rows alone, so a run
    // without -x replaces the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"-s", sql, "-f", Path("out.lst")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const DorvexRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.file);
    }
}

TEST_F(Batch, UnicodeOutputWithByteOrderMarkAndAppend)
{
    // -z writes UTF-16 and -ZB adds the byte order mark; the line end becomes a single LF.
    const DorvexRun created =
        Run({"-s", "select name from people where id = 1;", "-f", Path("out.lst"), "-z", "-ZB"});
    EXPECT_EQ(created.exitCode, 0) << created.errors;
    // The length is given because the literal holds NULs: 2 mark bytes plus 4 UTF-16 units of 2
    // bytes each give 10.
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), std::string("\xff\xfe"
                                                        "A\0n\0n\0\n\0",
                                                        10));

    // Appending writes no second mark.
    const DorvexRun appended =
        Run({"-s", "select name from people where id = 2;", "-f", Path("out.lst"), "-z", "-ZB", "-x"});
    // With -x the second run adds "Bob\n" as 8 bytes after the first 10, for 18 in all, with no
    // mark in between.
    EXPECT_EQ(appended.exitCode, 0) << appended.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), std::string("\xff\xfe"
                                                        "A\0n\0n\0\n\0B\0o\0b\0\n\0",
                                                        18));
}

TEST_F(Batch, RowLimitEndsWithCode2)
{
    // Three rows match, but -m 2 stops after two; exit code 2 tells a limited run from a full one.
    const DorvexRun run = Run({"-s", "select id from people order by id;", "-m", "2", "-f", Path("out.lst"),
                               "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    // The limit counts the data rows written.
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "1\r\n2\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "2 rows outputted\r\n");
}

TEST_F(Batch, OutputFileThatCannotOpenEndsWithCode5BeforeAnyStatement)
{
    // The directory "missing" does not exist, so the output file cannot be created.
    const DorvexRun run = Run({"-s", "insert into people values (9, 'Zed');", "-f", Path("missing/out.lst"),
                               "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 5) << run.errors;
    EXPECT_NE(run.errors.find("Output File Open Failed!"), std::string::npos) << run.errors;
    // The insert never ran: the output file is opened before any statement is sent.
    EXPECT_EQ(PeopleCount(), "3");
}

TEST_F(Batch, NoConnectionEndsWithCode7)
{
    // RunDorvex is called directly because Run would pass the BatchLite data source.
    const DorvexRun run = RunDorvex(
        {"-o", "NoSuchDsn", "-i", "64", "-b", "-s", "select 1;", "-l", Path("run.log")}, m_dir / "config");
    EXPECT_EQ(run.exitCode, 7) << run.errors;
    EXPECT_NE(run.errors.find("Connect Error IM002"), std::string::npos) << run.errors;
    // The log holds the connect failure, the driver manager's diagnostic and the return code, each
    // line ending in CR LF.
    EXPECT_EQ(
        ReadBytes(m_dir / "run.log"),
        "ODBC Connection Failed\r\nConnect Error IM002 [unixODBC][Driver Manager]Data source name not found "
        "and no default driver specified\r\nReturn Code -1\r\n");
}

TEST_F(Batch, FailedStatementEndsWithCode9)
{
    // The middle statement fails, so the third one must never run.
    const auto script = Script("script.sql", "select name from people where id = 3;\n"
                                             "select * from nope;\n"
                                             "select name from people where id = 1;\n");
    const DorvexRun run = Run({"-c", script, "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 9) << run.errors;
    // The failure's diagnostic reaches the file with no further row: the file holds the rows
    // before it.
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "Cid\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "Statement Failed: [SQLite]no such table: nope (1). SQL State "
                                            "S1000\r\nSQL: select * from nope\r\n");
}

TEST_F(Batch, ScriptThatCannotRunEndsWithANonZeroCode)
{
    const auto unreadable = Script("secret.sql", "select 1;\n");
    ::chmod(unreadable.c_str(), 0);
    // Mode 0 does not stop root from reading, so the unreadable case is checked only for other
    // users.
    const bool rootReadsAnything = ::geteuid() == 0;
    // Every case here ends with code 8 without a statement reaching the database: nothing to run,
    // or a file that cannot be read.
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {"line comments only", {"-c", Script("comments.sql", "-- nothing to run;\n-- select 1;\n")}, 8},
        {"empty command file", {"-c", Script("empty.sql", "")}, 8},
        {"missing command file", {"-c", Path("missing.sql")}, 8},
        {"command file is a directory", {"-c", m_dir.Path().string()}, 8},
        {"no SQL at all", {}, 8},
        // The ";" the run appends after a closing block comment leaves an empty statement,
        // which is not sent.
        {"block comment last", {"-c", Script("block.sql", "-- nothing\n/* select 1; */\n")}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = c.arguments;
        // An output file is added to every case, so a failure cannot come from a missing -f.
        arguments.insert(arguments.end(), {"-f", Path("out.lst")});
        const DorvexRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    }
    if (!rootReadsAnything) {
        SCOPED_TRACE("unreadable command file");
        // No -f here; the file's read failure must end the run on its own.
        EXPECT_EQ(Run({"-c", unreadable}).exitCode, 8);
    }
}

// A file named like the driver manager's library is found first through LD_LIBRARY_PATH, so
// loading it fails.
TEST_F(Batch, DriverManagerThatCannotLoadEndsTheProgram)
{
    // A library of the driver manager's name that is no library at all.
    WriteBytes(m_dir / "libodbc.so.2", "not a library");
    const DorvexRun run = Run({"-s", "select 1;"}, {{"LD_LIBRARY_PATH", m_dir.Path().string()}});
    // Any non-zero code passes; only the message naming the library is checked exactly.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("Error loading libodbc.so.2: "), std::string::npos) << run.errors;
}

TEST_F(Batch, StatementHoldingNulIsRefusedWithCode9)
{
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        // A table of its own keeps this test's delete away from the people table that other tests
        // count.
        odbc.Execute("create table victims (id integer)");
        odbc.Execute("insert into victims values (4)");
        odbc.Execute("insert into victims values (5)");
    }
    const auto script = Script("nul.sql", "select name from people where id = 1;\n"
                                          "delete from victims\0 where id = 5;\n"s);
    const DorvexRun run = Run({"-c", script, "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 9) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "Ann\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"),
              "Statement Failed: The statement holds a NUL character and was not executed.\r\n"
              "SQL: delete from victims\\0 where id = 5\r\n");
    RawOdbc odbc;
    odbc.Connect(kDsn);
    // Both rows remain: the NUL did not cut the statement down to "delete from victims".
    EXPECT_EQ(odbc.Query("select count(*) from victims").at(0).at(0), "2");
    odbc.Execute("drop table victims");
}

TEST_F(Batch, ScriptsRunAsWritten)
{
    // The included file; the third case reaches it through "$pmskiv" followed by its path as the
    // script's last line, with no newline after it.
    const auto lastLine = Script("last.sql", "select name from people where id = 3;\n");
    const struct
    {
        const char* name;
        std::string script;
        std::string output;
    } cases[] = {
        {"comment markers inside literals",
         "select 'a--b', '/tmp/*' from people where id = 1 /* x */;\n"
         "select name from people where name like '%--%' or id = 2; -- done\n",
         "a--b,/tmp/*\r\nBob\r\n"},
        {"empty statements skipped",
         "select name from people where id = 1;;\n; ;select name from people where id = 2;;",
         "Ann\r\nBob\r\n"},
        {"include on the last line", "select name from people where id = 1;\n$pmskiv " + lastLine,
         "Ann\r\nCid\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice, once as a command file and once as the -s text, and both must give
        // the same file and log.
        for (const bool commandFile : {true, false}) {
            SCOPED_TRACE(commandFile ? "command file" : "sql option");
            const DorvexRun run =
                Run({commandFile ? "-c" : "-s", commandFile ? Script("script.sql", c.script) : c.script, "-f",
                     Path("out.lst"), "-l", Path("run.log")});
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            EXPECT_EQ(ReadBytes(m_dir / "out.lst"), c.output);
            EXPECT_EQ(ReadBytes(m_dir / "run.log"), "2 rows outputted\r\n");
        }
    }
}

TEST_F(Batch, ScriptTextReachesTheDatabaseAsTheFileHoldsIt)
{
    {
        RawOdbc odbc;
        odbc.Connect(kDsn);
        odbc.Execute("create table lit (id integer, v varchar(20))");
    }
    // The trailing spaces and the newline inside the quoted value must reach the table unchanged;
    // comment lines and blank lines around it must not break the insert.
    const std::string lf = "-- a comment line\ninsert into lit values(1, 'a   \nb');\n\n-- the end\n";
    // In the CR LF file the value keeps its CR LF, as the case below expects.
    const std::string crLf = "-- a comment line\r\ninsert into lit values(1, 'a   \r\nb');  \r\n\r\n";
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string value;
    } cases[] = {
        {"command file with LF", {"-c", Script("lf.sql", lf)}, "a   \nb"},
        {"command file with CR LF", {"-c", Script("crlf.sql", crLf)}, "a   \r\nb"},
        {"UTF-16 command file with LF",
         {"-c", Script("lf16.sql", Utf16LeBytes(u"insert into lit values(1, 'a   \nb');\n"))},
         "a   \nb"},
        {"sql option", {"-s", lf}, "a   \nb"},
    };
    // After each case the row is deleted, so each check sees exactly one row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"-l", Path("run.log")});
        const DorvexRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        RawOdbc odbc;
        odbc.Connect(kDsn);
        EXPECT_EQ(odbc.Query("select v from lit"), std::vector<std::vector<std::string>>{{c.value}});
        odbc.Execute("delete from lit");
    }
    RawOdbc odbc;
    odbc.Connect(kDsn);
    odbc.Execute("drop table lit");
}

TEST_F(Batch, CommandFileThatIsNotUtf8IsRefusedWithCode8)
{
    // The byte 0xE9 stands at offset 32: "insert into people values(9,'caf" is 32 characters,
    // counted from 0.
    const std::string file = Script("latin1.sql", "insert into people values(9,'caf\xe9');\n");
    const DorvexRun run = Run({"-c", file, "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 8) << run.errors;
    // Standard error uses LF and the log uses CR LF for the same three lines.
    const std::string message = "The file\n" + file + "\nis not UTF-8 text: invalid byte at offset 32.";
    EXPECT_NE(
        run.errors.find(message + "\nDorvex batch run: exit code 8, the command file is not UTF-8 text\n"),
        std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "run.log"),
              "The file\r\n" + file + "\r\nis not UTF-8 text: invalid byte at offset 32.\r\n");
    // The file was refused as a whole, so even the part before the bad byte did not run.
    EXPECT_EQ(PeopleCount(), "3");
}

TEST_F(Batch, FailedIncludeRunsNothingAndEndsWithCode8)
{
    const std::string self = Path("self.sql");
    // self.sql includes itself after an insert; the insert must not run either.
    Script("self.sql", "insert into people values (7, 'Sal');\n$pmskiv " + self + "\n");
    const std::string missing = Path("missing.sql");
    const std::string latin1 = Script("latin1.sql", "insert into people values(9,'caf\xe9');\n");
    const std::string fifo = Path("include.fifo");
    // A FIFO with no writer; a reader that opened it would block, so the case shows the include is
    // refused without opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string file;
        std::string message;
    } cases[] = {
        {"missing include",
         {"-s", "insert into people values (8, 'Max');\n$pmskiv " + missing + "\n"},
         missing,
         "An attempt to open the include file\n" + missing + "\nHas Failed.!!"},
        {"command file that includes itself",
         {"-c", self},
         self,
         "The include file\n" + self + "\nincludes itself and was not read again."},
        {"include that is not UTF-8",
         {"-s", "insert into people values (8, 'Max');\n$pmskiv " + latin1 + "\n"},
         latin1,
         "The file\n" + latin1 + "\nis not UTF-8 text: invalid byte at offset 32."},
        {"include that is a FIFO, not waited for",
         {"-s", "insert into people values (8, 'Max');\n$pmskiv " + fifo + "\n"},
         fifo,
         "The include file\n" + fifo + "\nis not a regular file and was not read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"-f", Path("out.lst"), "-l", Path("run.log")});
        const DorvexRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 8) << run.errors;
        // One message for the failed include, then the run's end.
        EXPECT_EQ(run.errors.rfind(c.message + "\nDorvex batch run: exit code 8, ", 0), 0u) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "");
        // The log names the failed file once, whichever of the four causes it was.
        EXPECT_EQ(ReadBytes(m_dir / "run.log"), "Include Failed: " + c.file + "\r\n");
        // In every case the insert before the include is not run.
        EXPECT_EQ(PeopleCount(), "3");
    }
}

// Four files that include the next four times, 1.1 MB at the bottom, would make 70.4 MB of
// script: past a command file's limit nothing runs.
TEST_F(Batch, IncludesPastTheLimitRunNothingAndEndWithCode8)
{
    // The bottom file is a bit over 1.1 MB; three levels of four includes each repeat it 4 × 4 × 4
    // = 64 times, about 70.4 MB, above 67108864 bytes.
    Script("level3.sql", "insert into people values (9, 'Ivy');\n" + std::string(1100000, ' ') + "\n");
    // Builds level2, then level1, then level0, each naming the next level four times.
    for (int level = 2; level >= 0; --level) {
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += "$pmskiv " + Path("level" + std::to_string(level + 1) + ".sql") + "\n";
        Script("level" + std::to_string(level) + ".sql", text);
    }
    const std::string tooLarge =
        "The script with its include files is larger than 67108864 bytes and was not run.";
    const DorvexRun run = Run({"-c", Path("level0.sql"), "-f", Path("out.lst"), "-l", Path("run.log")});
    EXPECT_EQ(run.exitCode, 8) << run.errors;
    EXPECT_NE(run.errors.find(tooLarge), std::string::npos) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "run.log"),
              "Include Failed: " + Path("level3.sql") + "\r\n" + tooLarge + "\r\n");
    EXPECT_EQ(PeopleCount(), "3");
}

TEST_F(Batch, ByteOrderMarkAtTheHeadOfTheCommandFileIsDropped)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBFselect name from people where id = 2;\n"},
        {"UTF-16", Utf16LeBytes(u"\uFEFFselect name from people where id = 2;\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DorvexRun run =
            Run({"-c", Script("bom.sql", c.bytes), "-f", Path("out.lst"), "-l", Path("run.log")});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "Bob\r\n");
        EXPECT_EQ(ReadBytes(m_dir / "run.log"), "1 rows outputted\r\n");
    }
}

TEST_F(Batch, CommandLineThatDoesNotParseEndsWithCode3)
{
    // Each of these fails in the parser: an unknown option, a missing value, a value that is not a
    // number or too large, a repeated option, a byte that can never be UTF-8, or a value given to
    // the batch switch.
    const std::vector<std::string> cases[] = {
        {"--nope"},
        {"-s", "select 1;", "-f"},
        {"-m", "ten"},
        {"-m", "99999999999"},
        {"-s", "select 1;", "-s", "select 2;"},
        {"-s", "select '\xFF';"},
        {"--batch-mode=1"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Each case runs with an empty DISPLAY and with one that points at no server; a failed
        // parse ends with code 3 either way.
        for (const char* display : {"", ":99"}) {
            SCOPED_TRACE(std::string("DISPLAY=") + display);
            const DorvexRun run = Run(arguments, {{"DISPLAY", display}});
            EXPECT_EQ(run.exitCode, 3) << run.errors;
            EXPECT_EQ(run.errors.rfind("The command line cannot be parsed: ", 0), 0u) << run.errors;
            EXPECT_NE(run.errors.find("\nDorvex batch run: exit code 3, the command line does not parse\n"),
                      std::string::npos)
                << run.errors;
        }
    }
}

// An option whose value is missing (an empty shell variable) before -b: the parser refuses
// -b as its value, so the command line asks for batch mode and does not parse.
TEST_F(Batch, MissingValueBeforeTheBatchSwitchEndsWithCode3)
{
    // These cases are passed as they stand, without Run's prefix, so that -b or -B comes right
    // after an option that needs a value.
    const std::vector<std::string> cases[] = {
        {"-o", kDsn, "-u", "x", "-p", "-b", "-s", "select 1;", "-f", Path("out.lst")},
        {"-o", kDsn, "-f", "-b", "-s", "select 1;"},
        {"-o", kDsn, "-s", "select 1;", "-u", "-B"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const DorvexRun run = RunDorvex(arguments, m_dir / "config");
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_EQ(
            run.errors.rfind("The command line cannot be parsed: the required argument for option '--", 0),
            0u)
            << run.errors;
    }
    // None of the runs reached the point of opening the output file.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "out.lst"));
}

TEST_F(Batch, ArchitectureOtherThan32Or64EndsWithCode3)
{
    // Besides a wrong number, text after a valid one and an empty value are refused too.
    for (const char* architecture : {"99", "64x", ""}) {
        SCOPED_TRACE(std::string("-i \"") + architecture + "\"");
        const DorvexRun run =
            RunDorvex({"-o", kDsn, "-i", architecture, "-b", "-s", "insert into people values (9, 'Zed');"},
                      m_dir / "config");
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_EQ(run.errors.rfind("The command line cannot be parsed: ", 0), 0u) << run.errors;
    }
    // The insert in each case never ran.
    EXPECT_EQ(PeopleCount(), "3");
}

TEST_F(Batch, UnusableDisplayDoesNotStopABatchRun)
{
    // A display that cannot be reached and the X11 platform plugin are given; a batch run must
    // still finish normally.
    const DorvexRun run = Run({"-s", "select name from people where id = 3;", "-f", Path("out.lst")},
                              {{"DISPLAY", ":99"}, {"QT_QPA_PLATFORM", "xcb"}});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "Cid\r\n");
}

TEST_F(Batch, CommandFileFromAPipeIsReadOnce)
{
    const auto fifo = m_dir / "script.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DorvexChild child(
        {"-o", kDsn, "-i", "64", "-b", "-c", fifo.string(), "-f", Path("out.lst"), "-l", Path("run.log")},
        m_dir / "config");
    {
        // Opening a FIFO to write waits until the program opens it to read; leaving the scope
        // closes the writer, which ends the file for the reader.
        std::ofstream writer(fifo); // waits for the reader
        writer << "select name from people where id = 1;\nselect name from people where id = 3;\n";
    }
    // Wait is given 60; the same value is used for every other child in these tests.
    const DorvexRun run = child.Wait(60);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(m_dir / "out.lst"), "Ann\r\nCid\r\n");
    EXPECT_EQ(ReadBytes(m_dir / "run.log"), "2 rows outputted\r\n");
}

TEST_F(Batch, CommandFileOverTheLimitIsRefusedWithCode8)
{
    const auto big = m_dir / "big.sql";
    WriteBytes(big, "select 1;\n");
    // The file is made one byte past 64 × 1024 × 1024 = 67108864, so the size alone decides the
    // refusal.
    std::filesystem::resize_file(big, 64 * 1024 * 1024 + 1);
    // /dev/zero never ends, so the limit must also stop a read that has no end, and it is reported
    // in the same words.
    for (const std::string& file : {big.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(file);
        const DorvexRun run = Run({"-c", file, "-f", Path("out.lst"), "-l", Path("run.log")});
        EXPECT_EQ(run.exitCode, 8) << run.errors;
        const std::string message =
            "The command file\n" + file + "\nis larger than 67108864 bytes and was not read.";
        EXPECT_NE(
            run.errors.find(message + "\nDorvex batch run: exit code 8, the command file is too large\n"),
            std::string::npos)
            << run.errors;
        EXPECT_EQ(ReadBytes(m_dir / "run.log"),
                  "The command file\r\n" + file + "\r\nis larger than 67108864 bytes and was not read.\r\n");
    }
}

TEST_F(Batch, PasswordIsNotInTheProcessList)
{
    const auto output = m_dir / "out.lst";
    // The recursive count runs long enough for the process's command line to be read while it
    // still runs.
    DorvexChild child({"-o", kDsn, "-i", "64", "-b", "-u", "me", "-p", "s3cret!", "-s",
                       "with recursive c(x) as (select 1 union all select x + 1 from c where x < 500000000) "
                       "select count(*) from c;",
                       "-f", output.string()},
                      m_dir / "config");
    // The output file opens when the run starts, after the command line was read.
    for (int i = 0; i < 3000 && !std::filesystem::exists(output); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(output));
    const std::string commandLine = ReadBytes("/proc/" + std::to_string(child.Pid()) + "/cmdline");
    EXPECT_EQ(commandLine.find("s3cret"), std::string::npos) << commandLine;
    // The seven-character password is replaced in place by seven "x", between "-p" and "-s"; the
    // length 15 keeps the NULs that separate the arguments.
    EXPECT_NE(commandLine.find(std::string("\0-p\0xxxxxxx\0-s\0", 15)), std::string::npos) << commandLine;
}

// A command line that does not parse starts the window; the password the user meant is
// hidden all the same, for the whole session.
TEST_F(Batch, PasswordOfACommandLineThatDoesNotParseIsNotInTheProcessList)
{
    // None of these parse, the first because -u takes "-p" as its value; the password must still
    // be hidden in each.
    const std::vector<std::string> cases[] = {
        {"-o", kDsn, "-i", "64", "-u", "-p", "S3cret"},
        {"-o", kDsn, "-i", "64", "--password", "S3cret"},
        {"-o", kDsn, "-i", "64", "-pS3cret", "/P", "S3cret"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // The offscreen platform lets the window start with no display.
        DorvexChild child(arguments, m_dir / "config", {{"QT_QPA_PLATFORM", "offscreen"}});
        const std::string proc = "/proc/" + std::to_string(child.Pid());
        // The application loads the driver manager as it starts, after main took its arguments.
        ASSERT_TRUE(
            Eventually([&] { return ReadBytes(proc + "/maps").find("/libodbc.so.2") != std::string::npos; },
                       std::chrono::seconds(60)));
        const std::string commandLine = ReadBytes(proc + "/cmdline");
        // The data source name is still on the command line, so the check reads the real
        // arguments, not an empty or blanked list.
        EXPECT_NE(commandLine.find(std::string("\0-o\0", 4) + kDsn), std::string::npos) << commandLine;
        EXPECT_EQ(commandLine.find("S3cret"), std::string::npos) << commandLine;
        // The process still runs, so the hidden password is checked while the session lasts, not
        // after it ended.
        EXPECT_FALSE(ProcessEnded(child.Pid()));
    }
}

TEST_F(Batch, ParseErrorNamesNoPassword)
{
    // Each case fails in the parser, but the password must not appear in the message: after -p, in
    // an option of the form --name=value, and as the value given to -m.
    const std::vector<std::string> cases[] = {
        {"-p", "S3cret\xFF", "-s", "select 1;"},
        {"-u", "me", "--meta-password=S3cret\xFF", "-s", "select 1;"},
        {"--password=S3cret", "-s", "select 1;"},
        {"-m", "-pS3cret", "-s", "select 1;"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const DorvexRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 3) << run.errors;
        EXPECT_EQ(run.errors.rfind("The command line cannot be parsed: ", 0), 0u) << run.errors;
        EXPECT_EQ(run.errors.find("S3cret"), std::string::npos) << run.errors;
    }
}
